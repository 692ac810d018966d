// Pelliwhirl's sound library: the input is one sample file (WAVE or Ogg Vorbis) or, when
// its first byte is odd, one module song after that byte. Ogg page checksums are set before
// loading, so mutated pages reach the Vorbis decoder instead of being dropped.
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ArcadeSound.h"
#include "platform/Audio.h"

namespace {

void SetPageChecksums(std::vector<unsigned char>& bytes) {
    std::size_t at = 0;
    while (at + 27 <= bytes.size()) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const std::size_t segments = bytes[at + 26];
        const std::size_t headerLen = 27 + segments;
        if (at + headerLen > bytes.size())
            break;
        std::size_t bodyLen = 0;
        for (std::size_t i = 0; i < segments; ++i) bodyLen += bytes[at + 27 + i];
        if (at + headerLen + bodyLen > bytes.size())
            break;
        ogg_page page{bytes.data() + at, static_cast<long>(headerLen),
                      bytes.data() + at + headerLen, static_cast<long>(bodyLen)};
        ogg_page_checksum_set(&page);
        at += headerLen + bodyLen;
    }
}

}  // namespace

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
        SetPageChecksums(bytes);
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
