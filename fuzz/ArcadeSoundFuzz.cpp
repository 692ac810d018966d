// Pelliwhirl's sound library: the input is one sample file (WAVE or Ogg Vorbis) or, when
// its first byte is odd, one module song after that byte. Ogg page checksums are set before
// loading, so mutated pages reach the Vorbis decoder instead of being dropped.
#include <cstdint>
#include <vector>

#include "OggPageChecksums.h"
#include "platform/ArcadeSound.h"
#include "platform/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace as = platform::arcadesound;
    if (size == 0 || size > 1 << 20)
        return 0;
    static const bool started = [] {
        platform::AudioOpenManual();
        return as::Init(44100, 4, 0) == 1;
    }();
    if (!started)
        __builtin_trap();
    if (data[0] & 1) {
        const as::SongHandle song = as::SongLoad({data + 1, size - 1});
        if (song) {
            as::SongPlay(song);
            platform::AudioPump(256);
            as::SongFree(song);
        }
    } else {
        std::vector<unsigned char> bytes(data, data + size);
        fuzzsupport::SetPageChecksums(bytes);
        const as::SampleHandle sample = as::SampleLoad(bytes);
        if (sample) {
            if (as::PlaySample(as::kFreeChannel, sample) < 0)
                __builtin_trap();
            platform::AudioPump(256);
            as::SampleFree(sample);
        }
    }
    if (as::MemoryUsed() != 0)
        __builtin_trap();
    return 0;
}
