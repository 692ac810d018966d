// Output of the mix: an SDL audio device, or the null output's thread when no device opens.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/Audio.h"

namespace platform {

namespace {

struct OutputState;
void CloseLocked(OutputState& s, std::unique_lock<std::mutex>& lk);

struct OutputState {
    std::mutex lock;  // guards the fields below (not the mixer, which has its own lock)
    AudioOutput output = AudioOutput::Closed;
    SDL_AudioDeviceID device = 0;
    std::thread nullThread;
    std::condition_variable wake;
    bool stopNull = false;

    // A program that ends without closing the output stops it here, before the mixer
    // and the streams it pulls from are destroyed.
    ~OutputState() {
        std::unique_lock lk(lock);
        CloseLocked(*this, lk);
    }
};

OutputState& State() {
    Mixer();  // constructed first, so it outlives the output that pulls from it
    static OutputState state;
    return state;
}

void DeviceCallback(void*, Uint8* stream, int len) {
    Mixer().Mix(std::span(reinterpret_cast<std::int16_t*>(stream),
                          static_cast<std::size_t>(len) / sizeof(std::int16_t)));
}

// Pulls the mix at the real-time rate in 10 ms steps, as a device would.
void NullLoop() {
    OutputState& s = State();
    std::vector<std::int16_t> scratch;
    auto last = std::chrono::steady_clock::now();
    double owed = 0.0;
    std::unique_lock lk(s.lock);
    while (!s.stopNull) {
        s.wake.wait_for(lk, std::chrono::milliseconds(10));
        if (s.stopNull)
            break;
        const auto now = std::chrono::steady_clock::now();
        owed += std::chrono::duration<double>(now - last).count() * kMixRate;
        last = now;
        const auto frames = static_cast<std::size_t>(std::min(owed, kMixRate * 0.25));
        owed -= static_cast<double>(frames);
        if (owed > kMixRate)
            owed = 0.0;
        scratch.resize(frames * 2);
        lk.unlock();
        Mixer().Mix(scratch);
        lk.lock();
    }
}

void CloseLocked(OutputState& s, std::unique_lock<std::mutex>& lk) {
    if (s.output == AudioOutput::Device) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (s.output == AudioOutput::Null) {
        s.stopNull = true;
        s.wake.notify_all();
        std::thread t = std::move(s.nullThread);
        lk.unlock();
        t.join();
        lk.lock();
        s.stopNull = false;
    }
    s.output = AudioOutput::Closed;
}

}  // namespace

int AudioOpen() {
    OutputState& s = State();
    std::unique_lock lk(s.lock);
    if (s.output != AudioOutput::Closed)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = kMixChannels;
        want.samples = 1024;
        want.callback = DeviceCallback;
        SDL_AudioSpec have{};
        s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (s.device != 0) {
            s.output = AudioOutput::Device;
            SDL_PauseAudioDevice(s.device, 0);
            return 0;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.output = AudioOutput::Null;
    s.nullThread = std::thread(NullLoop);
    return 0;
}

void AudioOpenManual() {
    OutputState& s = State();
    std::unique_lock lk(s.lock);
    CloseLocked(s, lk);
    s.output = AudioOutput::Manual;
}

void AudioClose() {
    OutputState& s = State();
    std::unique_lock lk(s.lock);
    CloseLocked(s, lk);
}

AudioOutput AudioCurrentOutput() {
    OutputState& s = State();
    std::lock_guard lk(s.lock);
    return s.output;
}

std::vector<std::int16_t> AudioPump(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames > 0 ? frames : 0) * 2);
    Mixer().Mix(out);
    return out;
}

}  // namespace platform
