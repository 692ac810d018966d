/*
 * Keeps one process-wide player that is a stream of the mixer: the mixer calls Render, which adds
 * every playing module to the output. The public functions change the same state from other
 * threads, so both sides take the player's lock. ModMusicInit must come before loading, and sound
 * needs ModMusicStart as well as ModMusicPlay. Calls that go through Find, and those that test the
 * initialised flag themselves, leave their outcome in the shared error code.
 */
#include "platform/ModMusic.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace platform {

namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};

struct Module {
    std::unique_ptr<openmpt_module, ModuleDeleter> mod;
    int amplify = 50;
    bool playing = false;
    bool paused = false;
};

class ModPlayer : public AudioStream {
public:
    // Guards every field below; Render holds it for a whole block, so a control call waits until
    // that block is mixed.
    std::mutex lock;
    bool initialised = false;
    bool started = false;
    int error = kModOk;
    ModHandle nextHandle = 1;
    std::map<ModHandle, Module> modules;
    std::vector<float> scratch;

    // The output may still be pulling at program exit: leave the mix first.
    ~ModPlayer() override { Mixer().RemoveStream(this); }

    // The span holds interleaved left and right samples, so 1024 floats are 512 frames. Each
    // module decodes into scratch and is added to what is already in the span, so modules and
    // other streams sum instead of replacing each other.
    void Render(std::span<float> stereo) override {
        std::lock_guard guard(lock);
        if (!started)
            return;
        const std::size_t frames = stereo.size() / 2;
        for (auto& [h, m] : modules) {
            if (!m.playing || m.paused)
                continue;
            scratch.assign(frames * 2, 0.0f);
            const std::size_t got = openmpt_module_read_interleaved_float_stereo(
                m.mod.get(), kMixRate, frames, scratch.data());
            // The stored value is turned into a gain once per block, so a change is heard from the
            // next block on.
            const float gain = ModMusicAmplifyGain(m.amplify);
            for (std::size_t i = 0; i < got * 2; ++i) stereo[i] += scratch[i] * gain;
            if (got < frames)
                m.playing = false;  // a module without looping ended
        }
    }

    // With the lock held: the module or none, setting the error code.
    Module* Find(ModHandle handle) {
        if (!initialised) {
            error = kModErrorInit;
            return nullptr;
        }
        auto it = modules.find(handle);
        if (it == modules.end()) {
            error = kModErrorHandle;
            return nullptr;
        }
        error = kModOk;
        return &it->second;
    }
};

ModPlayer& Player() {
    Mixer();  // constructed first, so it outlives the player that leaves it
    static ModPlayer player;
    return player;
}

}  // namespace

// Amplification 50 is the module's own level: gain = amplify / 50 (100 gives +6 dB).
float ModMusicAmplifyGain(int amplify) {
    // For example 25 gives 0.5 and 100 gives 2.0; 200 is clamped to 100 and also gives 2.0.
    return static_cast<float>(std::clamp(amplify, 0, 100)) / 50.0f;
}

int ModMusicInit() {
    ModPlayer& p = Player();
    {
        std::lock_guard guard(p.lock);
        if (p.initialised) {
            p.error = kModErrorAlready;
            return 0;
        }
    }
    // The player's lock is not held across the calls into the mixer: the mixer calls Render, which
    // takes that lock, and holding it here could deadlock if the mixer guards its streams with a
    // lock of its own.
    AudioOpen();
    Mixer().AddStream(&p);
    std::lock_guard guard(p.lock);
    p.initialised = true;
    p.started = false;
    p.error = kModOk;
    return 1;
}

int ModMusicStart() {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    if (!p.initialised) {
        p.error = kModErrorInit;
        return 0;
    }
    p.started = true;
    p.error = kModOk;
    return 1;
}

int ModMusicStop() {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    if (!p.initialised) {
        p.error = kModErrorInit;
        return 0;
    }
    p.started = false;
    p.error = kModOk;
    return 1;
}

int ModMusicFree() {
    ModPlayer& p = Player();
    {
        std::lock_guard guard(p.lock);
        if (!p.initialised) {
            p.error = kModErrorInit;
            return 0;
        }
    }
    // Leaves the mix before the modules are destroyed, again without holding the player's lock.
    Mixer().RemoveStream(&p);
    std::lock_guard guard(p.lock);
    p.modules.clear();
    p.initialised = false;
    p.started = false;
    p.error = kModOk;
    return 1;
}

ModHandle ModMusicLoad(const void* data, std::size_t size, std::uint32_t flags) {
    ModPlayer& p = Player();
    {
        std::lock_guard guard(p.lock);
        if (!p.initialised) {
            p.error = kModErrorInit;
            return 0;
        }
        if (!data || size == 0) {
            p.error = kModErrorParam;
            return 0;
        }
    }
    // Decoding takes a while: done outside the lock so the mix keeps running.
    int err = 0;
    openmpt_module* raw = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_ignore,
                                                             nullptr, &err, nullptr, nullptr);
    std::lock_guard guard(p.lock);
    if (!raw) {
        // Only running out of memory is told apart; any other decoding failure counts as a format
        // error.
        p.error = err == OPENMPT_ERROR_OUT_OF_MEMORY ? kModErrorMemory : kModErrorFormat;
        return 0;
    }
    Module m;
    // Ownership passes to m at once, so the early return below also destroys the decoded module.
    m.mod.reset(raw);
    openmpt_module_set_repeat_count(raw, (flags & kModLoop) ? -1 : 0);
    // Checked a second time because ModMusicFree may have run while the lock was released for
    // decoding.
    if (!p.initialised) {
        p.error = kModErrorInit;
        return 0;
    }
    // Handle 0 means none, so the counter skips it on wrapping: after 4294967295 is given out the
    // next one is 1.
    const ModHandle h = p.nextHandle++;
    if (p.nextHandle == 0)
        p.nextHandle = 1;
    p.modules[h] = std::move(m);
    p.error = kModOk;
    return h;
}

int ModMusicPlay(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    Module* m = p.Find(handle);
    if (!m)
        return 0;
    // Neither flag moves the decoder, so playing a paused module continues where it stopped.
    m->playing = true;
    m->paused = false;
    return 1;
}

int ModMusicFreeModule(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    if (!p.Find(handle))
        return 0;
    // Erasing the entry destroys the libopenmpt module; the lock keeps Render from decoding it
    // meanwhile.
    p.modules.erase(handle);
    return 1;
}

int ModMusicSetAmplify(ModHandle handle, int amplify) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    Module* m = p.Find(handle);
    if (!m)
        return 0;
    m->amplify = std::clamp(amplify, 0, 100);
    return 1;
}

int ModMusicPause(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    Module* m = p.Find(handle);
    if (!m)
        return 0;
    m->paused = true;
    return 1;
}

int ModMusicResume(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    Module* m = p.Find(handle);
    if (!m)
        return 0;
    // Playing is set too, so resuming a module that was never played starts it.
    m->paused = false;
    m->playing = true;
    return 1;
}

int ModMusicErrorCode() {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    // Reading does not clear the code.
    return p.error;
}

bool ModMusicIsPlaying(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    // Looks in the map directly instead of through Find, so a query leaves the error code as it
    // was.
    auto it = p.modules.find(handle);
    return p.started && it != p.modules.end() && it->second.playing && !it->second.paused;
}

int ModMusicGetAmplify(ModHandle handle) {
    ModPlayer& p = Player();
    std::lock_guard guard(p.lock);
    auto it = p.modules.find(handle);
    return it == p.modules.end() ? -1 : it->second.amplify;
}

}  // namespace platform
