/*
 * Converts PCM to 44100 Hz stereo once, when a buffer is created, so mixing only has to scale and
 * add. The control calls edit voices under lock_, which Mix holds for its whole block, so a change
 * takes effect between two blocks. Mix sums the playing voices, lets the streams add their part
 * and converts the total to 16 bits. Streams are held as plain pointers, so each must be removed
 * before it is destroyed.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Linear interpolation of the first two channels to kMixRate stereo.
std::vector<std::int16_t> ToMixFormat(std::span<const std::int16_t> pcm, int channels, int rate) {
    const std::size_t inFrames = pcm.size() / static_cast<std::size_t>(channels);
    auto sampleAt = [&](std::size_t frame, int ch) -> float {
        const int c = channels == 1 ? 0 : ch;
        return pcm[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    };
    std::vector<std::int16_t> out;
    if (inFrames == 0)
        return out;
    if (rate == kMixRate) {
        out.resize(inFrames * 2);
        for (std::size_t f = 0; f < inFrames; ++f) {
            out[2 * f] = static_cast<std::int16_t>(sampleAt(f, 0));
            out[2 * f + 1] = static_cast<std::int16_t>(sampleAt(f, 1));
        }
        return out;
    }
    // Rounds up so a partial last frame is kept: 100 frames at 48000 Hz give 91.875, so 92. The
    // product is 64-bit because inFrames * kMixRate can exceed 32 bits.
    const auto outFrames = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(inFrames) * kMixRate + static_cast<std::uint64_t>(rate) - 1) /
        static_cast<std::uint64_t>(rate));
    out.resize(outFrames * 2);
    const double step = static_cast<double>(rate) / kMixRate;
    for (std::size_t f = 0; f < outFrames; ++f) {
        const double src = static_cast<double>(f) * step;
        // Both indexes stop at the last source frame, so the tail holds its value instead of
        // reading past the end. With 3 frames at 22050 Hz the step is 0.5: output frame 3 lies
        // halfway between 1 and 2, while frame 5 (2.5) uses frame 2 twice.
        const auto i = std::min(static_cast<std::size_t>(src), inFrames - 1);
        const std::size_t j = std::min(i + 1, inFrames - 1);
        const auto t = static_cast<float>(src - static_cast<double>(i));
        for (int ch = 0; ch < 2; ++ch) {
            const float v = sampleAt(i, ch) + (sampleAt(j, ch) - sampleAt(i, ch)) * t;
            out[2 * f + static_cast<std::size_t>(ch)] =
                static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
        }
    }
    return out;
}

}  // namespace

// Dividing by 2000 turns hundredths of a decibel into the exponent of an amplitude gain: -600
// gives 10^-0.3, about 0.5. The lower limit returns exactly 0, where the formula would still leave
// 0.00001.
float AudioMixer::VolumeGain(int hundredthsDb) {
    if (hundredthsDb <= kVolumeMin)
        return 0.0f;
    if (hundredthsDb >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Pan reuses the volume law: 600 leaves the right at 1 and lowers the left to about 0.5. At either
// limit the opposite channel is fully silent.
void AudioMixer::PanGains(int hundredthsDb, float& left, float& right) {
    const int pan = std::clamp(hundredthsDb, kPanLeft, kPanRight);
    left = pan > 0 ? VolumeGain(-pan) : 1.0f;
    right = pan < 0 ? VolumeGain(pan) : 1.0f;
}

// The caller must hold lock_ and use the pointer only while holding it, since another thread may
// erase the voice afterwards.
AudioMixer::Voice* AudioMixer::Find(AudioBufferId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

AudioBufferId AudioMixer::CreateBuffer(std::span<const std::int16_t> pcm, int channels, int rate) {
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return 0;
    // Converted before the lock is taken, so a long sample doesn't hold up Mix.
    auto samples =
        std::make_shared<const std::vector<std::int16_t>>(ToMixFormat(pcm, channels, rate));
    std::lock_guard guard(lock_);
    const AudioBufferId id = nextId_++;
    voices_[id].pcm = std::move(samples);
    return id;
}

AudioBufferId AudioMixer::DuplicateBuffer(AudioBufferId source) {
    std::lock_guard guard(lock_);
    Voice* src = Find(source);
    if (!src)
        return 0;
    Voice copy;
    copy.pcm = src->pcm;
    copy.volume = src->volume;
    copy.pan = src->pan;
    const AudioBufferId id = nextId_++;
    voices_[id] = std::move(copy);
    return id;
}

void AudioMixer::ReleaseBuffer(AudioBufferId id) {
    std::lock_guard guard(lock_);
    voices_.erase(id);
}

bool AudioMixer::SetVolume(AudioBufferId id, int hundredthsDb) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    if (v)
        v->volume = std::clamp(hundredthsDb, kVolumeMin, 0);
    return v != nullptr;
}

bool AudioMixer::SetPan(AudioBufferId id, int hundredthsDb) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    if (v)
        v->pan = std::clamp(hundredthsDb, kPanLeft, kPanRight);
    return v != nullptr;
}

bool AudioMixer::Play(AudioBufferId id, bool looping) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    if (!v)
        return false;
    // The position counts frames and the vector counts samples, hence the factor 2. A voice that
    // is still playing keeps its position and only takes the new looping flag. An empty buffer
    // returns true but never starts.
    if (v->position * 2 >= v->pcm->size())
        v->position = 0;
    v->looping = looping;
    v->playing = !v->pcm->empty();
    return true;
}

bool AudioMixer::Stop(AudioBufferId id) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    if (v)
        v->playing = false;
    return v != nullptr;
}

bool AudioMixer::IsPlaying(AudioBufferId id) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    return v && v->playing;
}

int AudioMixer::GetVolume(AudioBufferId id) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    return v ? v->volume : kVolumeMin;
}

int AudioMixer::GetPan(AudioBufferId id) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    return v ? v->pan : 0;
}

std::size_t AudioMixer::FrameCount(AudioBufferId id) {
    std::lock_guard guard(lock_);
    Voice* v = Find(id);
    return v ? v->pcm->size() / 2 : 0;
}

void AudioMixer::AddStream(AudioStream* stream) {
    std::lock_guard guard(lock_);
    // A stream listed twice would be rendered twice per block.
    if (stream && std::find(streams_.begin(), streams_.end(), stream) == streams_.end())
        streams_.push_back(stream);
}

void AudioMixer::RemoveStream(AudioStream* stream) {
    // Waits for a running Mix, so once this returns the mixer no longer calls the stream.
    std::lock_guard guard(lock_);
    std::erase(streams_, stream);
}

void AudioMixer::Reset() {
    std::lock_guard guard(lock_);
    // Streams stay attached, and nextId_ keeps counting so an old id doesn't name a new voice.
    voices_.clear();
}

int AudioMixer::BufferCount() {
    std::lock_guard guard(lock_);
    return static_cast<int>(voices_.size());
}

void AudioMixer::Mix(std::span<std::int16_t> out) {
    std::lock_guard guard(lock_);
    const std::size_t frames = out.size() / 2;
    // Must start at zero because voices and streams only add to it.
    scratch_.assign(frames * 2, 0.0f);
    for (auto& [id, v] : voices_) {
        if (!v.playing)
            continue;
        // Scales 16-bit samples to +-1.0, the level streams render at.
        const float gain = VolumeGain(v.volume) / 32768.0f;
        float left, right;
        PanGains(v.pan, left, right);
        left *= gain;
        right *= gain;
        const std::vector<std::int16_t>& pcm = *v.pcm;
        const std::size_t total = pcm.size() / 2;
        for (std::size_t f = 0; f < frames && v.playing; ++f) {
            // Checked before each read, so a looping voice wraps in mid-block without a gap.
            if (v.position >= total) {
                if (!v.looping) {
                    v.playing = false;
                    v.position = 0;
                    break;
                }
                v.position = 0;
            }
            scratch_[2 * f] += pcm[2 * v.position] * left;
            scratch_[2 * f + 1] += pcm[2 * v.position + 1] * right;
            ++v.position;
        }
        // Catches a voice that ends exactly with the block: 100 frames mixed into a 100-frame
        // block leave the loop at position 100, and IsPlaying would otherwise report true until
        // the next Mix.
        if (v.playing && !v.looping && v.position >= total) {
            v.playing = false;
            v.position = 0;
        }
    }
    for (AudioStream* s : streams_) s->Render(scratch_);
    for (std::size_t i = 0; i < frames * 2; ++i) {
        // Clipping waits until everything is summed, so loud parts can cancel first. A sum of 1.0
        // becomes 32768, which doesn't fit 16 bits, and is held at 32767.
        const float s = std::clamp(scratch_[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(s);
    }
    if (out.size() % 2)
        out.back() = 0;
}

AudioMixer& Mixer() {
    // Built on the first call, so a static object that uses the mixer while being destroyed must
    // call this before its own construction ends.
    static AudioMixer mixer;
    return mixer;
}

}  // namespace platform
