/*
 * Plays sound effects and tracker songs through the platform's mixer, keeping all its data in one
 * State object that St() creates on first use. Init attaches that state to the mixer as a stream
 * and sizes the channel table; the loaders then hand out nonzero handles, which the play and
 * control calls look up again. Samples are decoded once into mixer buffers and played as
 * duplicates held by channels, while songs are rendered on the fly in Render. Close detaches the
 * stream before it frees anything, and Init may follow it again.
 */
#include "platform/ArcadeSound.h"

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace platform::arcadesound {

namespace {

// Decoded data of one load may not pass this: a hostile stream that claims hours of sound
// is refused instead of filling memory.
constexpr std::size_t kMaxDecodedBytes = 64u << 20;

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};

struct Sample {
    AudioBufferId buffer = 0;  // the mixer's static buffer, owned
    bool loop = false;
    std::size_t bytes = 0;  // counted in MemoryUsed
};

// A voice stays here after its sound has ended, until the channel is reused or its sample freed,
// so a nonzero voice alone does not mean that something is playing.
struct Channel {
    AudioBufferId voice = 0;  // a duplicate of the sample's buffer, owned
    SampleHandle sample = 0;
};

struct Song {
    std::unique_ptr<openmpt_module, ModuleDeleter> mod;
    // Size of the file data the song was loaded from, not of the module in memory; SongFree
    // subtracts the same number from used.
    std::size_t bytes = 0;
    int volume = kSongVolumeMax;
    bool playing = false;
    bool paused = false;
};

// Songs render on the mixer's thread under the mixer's lock and take songLock there; so
// nothing may call the mixer while holding songLock. lock (samples, channels) may be held
// while calling the mixer.
class State : public AudioStream {
public:
    std::mutex lock;
    bool running = false;
    int rate = 0;
    // PCM bytes of the samples plus file bytes of the songs, guarded by lock.
    std::size_t used = 0;
    int sfxVolume = kSfxVolumeMax;
    // How many of the next otherwise acceptable Init calls are to fail.
    int refusals = 0;
    std::uint32_t nextHandle = 1;
    std::map<SampleHandle, Sample> samples;
    std::vector<Channel> channels;

    std::mutex songLock;
    std::map<SongHandle, Song> songs;
    // Used only by Render under songLock; kept as a member so that its capacity carries over from
    // call to call.
    std::vector<float> scratch;

    State();
    ~State() override;

    // Adds the songs to what the buffer already holds instead of overwriting it. The song lock is
    // held throughout, so a song cannot be erased while it is being read.
    void Render(std::span<float> stereo) override {
        std::lock_guard guard(songLock);
        const std::size_t frames = stereo.size() / 2;
        for (auto& [h, s] : songs) {
            if (!s.playing || s.paused)
                continue;
            // Zeroed for each song, so nothing of the previous one is left in it.
            scratch.assign(frames * 2, 0.0f);
            const std::size_t got = openmpt_module_read_interleaved_float_stereo(
                s.mod.get(), kMixRate, frames, scratch.data());
            const float gain = static_cast<float>(s.volume) / kSongVolumeMax;
            for (std::size_t i = 0; i < got * 2; ++i) stereo[i] += scratch[i] * gain;
            // A short read means the module has ended or failed; the frames it did deliver have
            // been mixed in, and the song then counts as stopped.
            if (got < frames)
                s.playing = false;
        }
    }

    // Samples and songs draw from the same counter. Zero stands for failure, so the counter goes
    // from 0xFFFFFFFF to 1. Close does not reset it, which keeps handles from before a Close from
    // matching newly loaded sounds.
    std::uint32_t NewHandle() {
        const std::uint32_t h = nextHandle++;
        if (nextHandle == 0)
            nextHandle = 1;
        return h;
    }
    // The caller holds lock. Clearing the whole entry also drops the sample handle, so SampleFree
    // no longer matches this channel.
    void StopChannel(Channel& c) {
        if (c.voice)
            Mixer().ReleaseBuffer(c.voice);
        c = Channel{};
    }
    // The caller holds lock and has already removed the stream. Voices go before the buffers they
    // duplicate, and songLock is taken only after the last mixer call, as the class's locking rule
    // demands.
    void FreeEverything() {
        for (Channel& c : channels) StopChannel(c);
        for (auto& [h, s] : samples) Mixer().ReleaseBuffer(s.buffer);
        samples.clear();
        std::lock_guard guard(songLock);
        songs.clear();
        used = 0;
    }
};

// False once the state is gone at program exit; callers released later find nothing.
constinit bool g_alive = false;

State::State() {
    g_alive = true;
}

State::~State() {
    g_alive = false;
    // The stream leaves the mixer before the members are destroyed, since Render would otherwise
    // run on songs that are gone.
    Mixer().RemoveStream(this);
    for (auto& [h, s] : samples) Mixer().ReleaseBuffer(s.buffer);
    for (Channel& c : channels)
        if (c.voice)
            Mixer().ReleaseBuffer(c.voice);
}

State& St() {
    Mixer();  // constructed first, so it outlives the state that leaves it
    static State state;
    return state;
}

// Turns a linear volume into hundredths of a decibel: full volume gives 0, half gives 2000 *
// log10(0.5), about -602. Zero is handled first because its logarithm is minus infinity.
int HundredthsDb(int sfxVolume) {
    if (sfxVolume <= 0)
        return kVolumeMin;
    const double db = 2000.0 * std::log10(static_cast<double>(sfxVolume) / kSfxVolumeMax);
    return std::max(kVolumeMin, static_cast<int>(std::lround(db)));
}

// ---- decoders: interleaved 16-bit PCM, its channel count and rate ----

struct Pcm {
    std::vector<std::int16_t> samples;
    int channels = 0;
    int rate = 0;
};

// Built byte by byte, so neither the alignment of p nor the host's byte order matters; 10 27 00 00
// gives 10000.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// RIFF WAVE with 8- or 16-bit PCM ("fmt " tag 1, or the extensible tag with the PCM
// sub-format). Chunk sizes are checked against the file; a "data" chunk that claims more
// than the file holds is cut to what is there.
bool DecodeWave(std::span<const std::uint8_t> data, std::size_t budget, Pcm& out) {
    constexpr std::uint16_t kPcm = 1, kExtensible = 0xFFFE;
    int channels = 0, rate = 0, bits = 0;
    std::span<const std::uint8_t> samples;
    bool haveFormat = false, haveData = false;
    // Skips "RIFF", the file size and "WAVE", which Decode has already checked to be present.
    std::size_t at = 12;
    while (at + 8 <= data.size() && !haveData) {
        const std::uint8_t* chunk = data.data() + at;
        const std::size_t size = Le32(chunk + 4);
        // Cannot wrap below zero, as the loop condition guarantees eight bytes for the chunk
        // header.
        const std::size_t room = data.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below reach 16 bytes into the chunk body, so a shorter or cut format
            // chunk is refused.
            if (size < 16 || size > room)
                return false;
            std::uint16_t tag = Le16(chunk + 8);
            if (tag == kExtensible && size >= 40)
                tag = Le16(chunk + 8 + 24);  // the sub-format's first two bytes
            if (tag != kPcm)
                return false;
            channels = Le16(chunk + 10);
            // Capped so that the conversion to int cannot turn a huge rate negative.
            rate = static_cast<int>(std::min<std::uint32_t>(Le32(chunk + 12), 1u << 30));
            bits = Le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            samples = data.subspan(at + 8, std::min(size, room));
            haveData = true;
        }
        // The walk ends at a chunk that runs past the file. If it was the "data" chunk, its
        // available part has been taken already.
        if (size > room)
            break;
        // A chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);  // chunks are padded to an even length
    }
    if (!haveData || channels < 1 || channels > 8 || rate <= 0 || (bits != 8 && bits != 16))
        return false;
    const std::size_t frameBytes = static_cast<std::size_t>(channels * bits / 8);
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames, thus 4
    // samples.
    const std::size_t frames = samples.size() / frameBytes;
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    // The budget counts output bytes, so 8-bit input weighs twice its size in the file.
    if (count == 0 || count * 2 > budget)
        return false;
    out.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // 8-bit WAVE data is unsigned with its middle at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        out.samples[i] = bits == 8 ? static_cast<std::int16_t>((samples[i] - 128) * 256)
                                   : static_cast<std::int16_t>(Le16(samples.data() + 2 * i));
    }
    out.channels = channels;
    out.rate = rate;
    return true;
}

struct MemoryFile {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

// Works like fread for vorbisfile: it copies whole items only and returns their number, 0 at the
// end. Dividing the rest by size, instead of multiplying count, avoids an overflow; the
// subtraction holds because MemSeek keeps the position within the data.
std::size_t MemRead(void* dst, std::size_t size, std::size_t count, void* src) {
    auto* f = static_cast<MemoryFile*>(src);
    if (size == 0)
        return 0;
    const std::size_t n = std::min(count, (f->data.size() - f->at) / size);
    std::memcpy(dst, f->data.data() + f->at, n * size);
    f->at += n * size;
    return n;
}

// The position just behind the last byte is allowed, which lets vorbisfile find the length by
// seeking to the end. A refused seek leaves the position unchanged.
int MemSeek(void* src, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(src);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(f->at);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(f->data.size());
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(f->data.size()))
        return -1;
    f->at = static_cast<std::size_t>(to);
    return 0;
}

long MemTell(void* src) {
    return static_cast<long>(static_cast<MemoryFile*>(src)->at);
}

bool DecodeVorbis(std::span<const std::uint8_t> data, std::size_t budget, Pcm& out) {
    MemoryFile file{data};
    OggVorbis_File vf;
    // There is no close callback, as the data belongs to the caller and the MemoryFile is a local.
    const ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return false;
    // Set up only after a successful open; from here on every return clears the decoder, and it
    // does so while file still exists.
    std::unique_ptr<OggVorbis_File, decltype(&ov_clear)> owned(&vf, &ov_clear);
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0)
        return false;
    const int channels = info->channels;
    std::vector<std::uint8_t> bytes;
    char chunk[4096];
    int section = 0;
    for (;;) {
        // Asks for signed 16-bit samples in the host's byte order, so the bytes can be copied into
        // int16 values unchanged. One call may return less than a full chunk.
        const long got = ov_read(&vf, chunk, sizeof chunk, std::endian::native == std::endian::big,
                                 2, 1, &section);
        if (got == 0)
            break;
        if (got < 0)
            return false;  // a damaged stream is refused, not played in part
        // The stream may change its layout between sections: only one layout is kept.
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != channels)
            return false;
        // Checked before the insert, so the collected bytes never exceed the budget.
        if (bytes.size() + static_cast<std::size_t>(got) > budget)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const std::size_t frameBytes = 2u * static_cast<std::size_t>(channels);
    // Rounded down to whole frames, then counted in single samples: 4096 stereo bytes are 1024
    // frames and 2048 samples.
    out.samples.resize(bytes.size() / frameBytes * static_cast<std::size_t>(channels));
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * 2);
    out.channels = channels;
    out.rate = static_cast<int>(info->rate);
    return !out.samples.empty();
}

// Chooses the decoder by the signature in the data, not by a file name. Anything else is refused;
// tracker modules go through SongLoad instead.
bool Decode(std::span<const std::uint8_t> data, std::size_t budget, Pcm& out) {
    if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 &&
        std::memcmp(data.data() + 8, "WAVE", 4) == 0)
        return DecodeWave(data, budget, out);
    if (data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0)
        return DecodeVorbis(data, budget, out);
    return false;
}

}  // namespace

// Accepts only a request for zero hardware channels and stores nothing.
int SetMaxHardwareChannels(int count) {
    return count == 0 ? 1 : 0;
}

// Fails when already running or when an argument is out of range. Such calls do not use up a
// pending refusal, because the arguments are checked first.
int Init(int rate, int channels, unsigned /*flags*/) {
    State& s = St();
    {
        std::lock_guard guard(s.lock);
        if (s.running || rate < kMinRate || rate > kMaxRate || channels < 1 ||
            channels > kMaxChannels)
            return 0;
        if (s.refusals > 0) {
            --s.refusals;
            return 0;
        }
    }
    AudioOpen();
    // Removing first keeps the state from being registered twice.
    Mixer().RemoveStream(&s);
    Mixer().AddStream(&s);
    std::lock_guard guard(s.lock);
    s.running = true;
    // Only remembered for InitRate; Render works at kMixRate whatever was asked for here.
    s.rate = rate;
    s.channels.assign(static_cast<std::size_t>(channels), Channel{});
    s.sfxVolume = kSfxVolumeMax;
    s.used = 0;
    return 1;
}

void Close() {
    if (!g_alive)
        return;
    State& s = St();
    // Must come before the songs are freed, and before lock is taken the mixer has already let go
    // of the stream.
    Mixer().RemoveStream(&s);
    std::lock_guard guard(s.lock);
    s.FreeEverything();
    s.channels.clear();
    s.running = false;
    s.rate = 0;
}

bool Running() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return s.running;
}

// Returns 0 for empty or undecodable data, when not running, or when the mixer gives no buffer.
// Nothing is recorded until the buffer exists, so a failed load leaves the count and the memory
// figure as they were.
SampleHandle SampleLoad(std::span<const std::uint8_t> data) {
    State& s = St();
    std::lock_guard guard(s.lock);
    if (!s.running || data.empty())
        return 0;
    Pcm pcm;
    if (!Decode(data, kMaxDecodedBytes, pcm))
        return 0;
    // The decoded size, which can differ much from the size of the data passed in.
    const std::size_t bytes = pcm.samples.size() * 2;
    const AudioBufferId buffer = Mixer().CreateBuffer(pcm.samples, pcm.channels, pcm.rate);
    if (!buffer)
        return 0;
    const SampleHandle h = s.NewHandle();
    s.samples[h] = Sample{buffer, false, bytes};
    s.used += bytes;
    return h;
}

namespace {

// Runs f on the library's state and the sample's entry under the lock; 0 when the library
// is not running or the sample is unknown.
template <typename F>
int WithSampleEntry(SampleHandle handle, F&& f) {
    // Tested before St(), because after program exit has destroyed the state its mutex may no
    // longer be touched.
    if (!g_alive)
        return 0;
    State& s = St();
    std::lock_guard guard(s.lock);
    auto it = s.samples.find(handle);
    if (!s.running || it == s.samples.end())
        return 0;
    f(s, it);
    return 1;
}

}  // namespace

// Takes effect at the next PlaySample; voices already playing keep the mode they were started
// with.
int SampleSetLoop(SampleHandle sample, bool loop) {
    return WithSampleEntry(sample, [loop](State&, auto it) { it->second.loop = loop; });
}

int SampleFree(SampleHandle sample) {
    return WithSampleEntry(sample, [sample](State& s, auto it) {
        // Every channel that still refers to the sample is emptied, finished ones included, before
        // the buffer they duplicate is released.
        for (Channel& c : s.channels)
            if (c.sample == sample)
                s.StopChannel(c);
        Mixer().ReleaseBuffer(it->second.buffer);
        s.used -= it->second.bytes;
        s.samples.erase(it);
    });
}

// Returns the channel used, or -1. With kFreeChannel the lowest channel without a sounding voice
// is taken; a channel named explicitly is used even if busy, and its old sound is cut off.
int PlaySample(int channel, SampleHandle sample) {
    State& s = St();
    std::lock_guard guard(s.lock);
    auto it = s.samples.find(sample);
    if (!s.running || it == s.samples.end())
        return -1;
    const int count = static_cast<int>(s.channels.size());
    int use = channel;
    if (channel == kFreeChannel) {
        use = -1;
        for (int i = 0; i < count && use < 0; ++i)
            if (!s.channels[i].voice || !Mixer().IsPlaying(s.channels[i].voice))
                use = i;
        if (use < 0)
            return -1;  // every channel plays: the new sound is dropped
    } else if (channel < 0 || channel >= count) {
        return -1;
    }
    Channel& c = s.channels[static_cast<std::size_t>(use)];
    // Also releases a voice that has already finished. If the duplication below fails, the channel
    // is left empty.
    s.StopChannel(c);
    c.voice = Mixer().DuplicateBuffer(it->second.buffer);
    if (!c.voice)
        return -1;
    c.sample = sample;
    // Set before Play, so the sound does not start at another volume.
    Mixer().SetVolume(c.voice, HundredthsDb(s.sfxVolume));
    Mixer().Play(c.voice, it->second.loop);
    return use;
}

int SetSfxMasterVolume(int volume) {
    State& s = St();
    std::lock_guard guard(s.lock);
    if (!s.running)
        return 0;
    s.sfxVolume = std::clamp(volume, 0, kSfxVolumeMax);
    // Voices carry their own volume, so those already made are updated here; later ones take
    // sfxVolume in PlaySample.
    for (Channel& c : s.channels)
        if (c.voice)
            Mixer().SetVolume(c.voice, HundredthsDb(s.sfxVolume));
    return 1;
}

SongHandle SongLoad(std::span<const std::uint8_t> data) {
    State& s = St();
    std::lock_guard guard(s.lock);
    if (!s.running || data.empty())
        return 0;
    // The module is parsed under lock alone. Holding songLock here would make Render, and with it
    // the mixer's thread, wait for the parsing.
    openmpt_module* raw = openmpt_module_create_from_memory2(
        data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (!raw)
        return 0;
    Song song;
    song.mod.reset(raw);
    song.bytes = data.size();
    // -1 repeats the module endlessly, so a song normally goes on until it is stopped or freed.
    openmpt_module_set_repeat_count(raw, -1);
    const SongHandle h = s.NewHandle();
    s.used += song.bytes;
    // Taken after lock, the same order as in WithSongEntry and FreeEverything; the reverse order
    // somewhere could deadlock.
    std::lock_guard songGuard(s.songLock);
    s.songs[h] = std::move(song);
    return h;
}

namespace {

// Runs f on the library's state and the song's entry under both locks; 0 when the library
// is not running or the song is unknown.
template <typename F>
int WithSongEntry(SongHandle handle, F&& f) {
    if (!g_alive)
        return 0;
    State& s = St();
    std::lock_guard guard(s.lock);
    if (!s.running)
        return 0;
    // Held while f runs, so f must not call the mixer.
    std::lock_guard songGuard(s.songLock);
    auto it = s.songs.find(handle);
    if (it == s.songs.end())
        return 0;
    f(s, it);
    return 1;
}

// Runs f on the song under the song lock, as WithSongEntry.
template <typename F>
int WithSong(SongHandle handle, F&& f) {
    return WithSongEntry(handle, [&f](State&, auto it) { f(it->second); });
}

}  // namespace

// Starts from the beginning even if the song is playing or paused.
int SongPlay(SongHandle song) {
    return WithSong(song, [](Song& s) {
        openmpt_module_set_position_seconds(s.mod.get(), 0.0);
        s.playing = true;
        s.paused = false;
    });
}

// Leaves playing and the position alone. Render skips a paused song without reading it, so it
// resumes where it stood; pausing a stopped song does not start it.
int SongSetPaused(SongHandle song, bool paused) {
    return WithSong(song, [paused](Song& s) { s.paused = paused; });
}

int SongStop(SongHandle song) {
    return WithSong(song, [](Song& s) {
        s.playing = false;
        s.paused = false;
        openmpt_module_set_position_seconds(s.mod.get(), 0.0);
    });
}

int SongFree(SongHandle song) {
    return WithSongEntry(song, [](State& s, auto it) {
        s.used -= it->second.bytes;
        // Destroys the module too, under songLock, so Render cannot be reading it.
        s.songs.erase(it);
    });
}

int SongSetMasterVolume(SongHandle song, int volume) {
    return WithSong(song, [volume](Song& s) { s.volume = std::clamp(volume, 0, kSongVolumeMax); });
}

int SfxMasterVolume() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return s.sfxVolume;
}

int SongMasterVolume(SongHandle song) {
    // Stays -1 for an unknown song, which 0 could not express, being a valid volume.
    int volume = -1;
    WithSong(song, [&volume](Song& s) { volume = s.volume; });
    return volume;
}

bool SongIsPlaying(SongHandle song) {
    bool playing = false;
    WithSong(song, [&playing](Song& s) { playing = s.playing && !s.paused; });
    return playing;
}

bool SongIsPaused(SongHandle song) {
    bool paused = false;
    WithSong(song, [&paused](Song& s) { paused = s.paused; });
    return paused;
}

// Closing empties the table, so any channel number then yields false.
bool ChannelIsPlaying(int channel) {
    State& s = St();
    std::lock_guard guard(s.lock);
    if (channel < 0 || channel >= static_cast<int>(s.channels.size()))
        return false;
    const AudioBufferId voice = s.channels[static_cast<std::size_t>(channel)].voice;
    return voice && Mixer().IsPlaying(voice);
}

SampleHandle ChannelSample(int channel) {
    State& s = St();
    std::lock_guard guard(s.lock);
    if (channel < 0 || channel >= static_cast<int>(s.channels.size()))
        return 0;
    const Channel& c = s.channels[static_cast<std::size_t>(channel)];
    // The handle outlives the sound in the channel, hence the check that the voice still plays.
    return c.voice && Mixer().IsPlaying(c.voice) ? c.sample : 0;
}

bool SampleIsLooping(SampleHandle sample) {
    State& s = St();
    std::lock_guard guard(s.lock);
    auto it = s.samples.find(sample);
    return it != s.samples.end() && it->second.loop;
}

int ChannelCount() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return static_cast<int>(s.channels.size());
}

int SampleCount() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return static_cast<int>(s.samples.size());
}

int SongCount() {
    State& s = St();
    std::lock_guard guard(s.lock);
    std::lock_guard songGuard(s.songLock);
    return static_cast<int>(s.songs.size());
}

std::size_t MemoryUsed() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return s.used;
}

// The rate given to the last successful Init; 0 before it and after Close.
int InitRate() {
    State& s = St();
    std::lock_guard guard(s.lock);
    return s.rate;
}

// Replaces the pending number instead of adding to it; a negative count clears it.
void _RefuseNextInits(int count) {
    State& s = St();
    std::lock_guard guard(s.lock);
    s.refusals = std::max(count, 0);
}

}  // namespace platform::arcadesound
