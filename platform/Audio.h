#pragma once
// Sound output: one device at 44100 Hz, signed 16-bit, interleaved stereo, fed by a
// software mixer of voices in the manner of DirectSound's static buffers.
//
// A buffer holds PCM converted once, at creation, to the mix format. Duplicating a buffer
// gives a new voice that shares those samples and has its own position, volume, pan and
// play state, so one sample can overlap itself. Volume is in hundredths of a decibel,
// -10000 (silent) to 0 (full level; higher values are clamped to 0). Pan is in hundredths
// of a decibel too, -10000 (left) to 10000 (right): only the opposite channel is
// attenuated, by |pan|. Streams (module music) render into the same mix.
//
// The mixer runs even when nothing can be heard: with no usable SDL audio device a
// background thread pulls the mix at the real-time rate into a scratch buffer, and tests
// may open the output in manual mode and pull the mix themselves.
//
// Every call may come from any thread; voice state and mixing are serialised by one lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

namespace platform {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
constexpr int kVolumeMin = -10000;  // hundredths of a dB: silence
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;

using AudioBufferId = std::uint32_t;  // 0 = none

// Something that adds itself to the mix, such as a module player. Render adds (does not
// overwrite) frames x 2 interleaved samples, scaled to +-1.0 full level. It is called with
// the mixer's lock held and must not call back into the mixer.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void Render(std::span<float> stereo) = 0;
};

class AudioMixer {
public:
    // A static buffer from interleaved 16-bit PCM of 1..8 channels at 1000..384000 Hz,
    // converted to the mix format (the first two channels; mono is spread to both).
    // 0 when the format is unusable.
    AudioBufferId CreateBuffer(std::span<const std::int16_t> pcm, int channels, int rate);
    // A new voice on the same samples, stopped at position 0 with the source's volume and
    // pan; 0 when source does not exist.
    AudioBufferId DuplicateBuffer(AudioBufferId source);
    // Stops and forgets a buffer or voice; the samples live while any voice uses them.
    void ReleaseBuffer(AudioBufferId id);

    // false when the id does not exist.
    bool SetVolume(AudioBufferId id, int hundredthsDb);
    bool SetPan(AudioBufferId id, int hundredthsDb);
    // Plays from the current position; a voice that played to its end starts again from 0.
    bool Play(AudioBufferId id, bool looping);
    // Stops, keeping the position.
    bool Stop(AudioBufferId id);
    bool IsPlaying(AudioBufferId id);
    int GetVolume(AudioBufferId id);
    int GetPan(AudioBufferId id);
    // Frames in the buffer (0 when it does not exist).
    std::size_t FrameCount(AudioBufferId id);

    void AddStream(AudioStream* stream);
    void RemoveStream(AudioStream* stream);

    // Mixes out.size() / 2 frames of every playing voice and stream into out.
    void Mix(std::span<std::int16_t> out);

    // Stops and forgets every buffer and voice.
    void Reset();
    int BufferCount();

    // The laws above: gain for a volume, and the two channel gains for a pan.
    static float VolumeGain(int hundredthsDb);
    static void PanGains(int hundredthsDb, float& left, float& right);

private:
    struct Voice {
        std::shared_ptr<const std::vector<std::int16_t>> pcm;  // mix format
        std::size_t position = 0;                              // in frames
        int volume = 0;
        int pan = 0;
        bool playing = false;
        bool looping = false;
    };
    Voice* Find(AudioBufferId id);

    std::mutex lock_;
    std::unordered_map<AudioBufferId, Voice> voices_;
    std::vector<AudioStream*> streams_;
    std::vector<float> scratch_;
    AudioBufferId nextId_ = 1;
};

// The program's one mixer.
AudioMixer& Mixer();

enum class AudioOutput {
    Closed,
    Device,  // an SDL audio device (any driver: a sound card, "dummy", "disk")
    Null,    // no device: a thread pulls the mix in real time
    Manual,  // tests: the mix advances only through AudioPump
};

// Opens the output: an SDL audio device when one opens, otherwise the null output. Returns
// 0 (also when already open); the mixer then runs.
int AudioOpen();
// Opens the manual output (closing another output first).
void AudioOpenManual();
// Stops the output (the device is closed and SDL's audio subsystem ended); the mixer's
// buffers stay until Mixer().Reset().
void AudioClose();
AudioOutput AudioCurrentOutput();
// Manual output: mixes frames into a scratch buffer and returns them (interleaved stereo).
std::vector<std::int16_t> AudioPump(int frames);

}  // namespace platform
