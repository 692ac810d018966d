// The Ogg Vorbis sample decoder: the input is one sound file. Every page's checksum is set
// before decoding, so mutated pages reach the Vorbis decoder instead of being dropped.
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/SoundBank.h"

namespace {

// Sets the checksum of every whole page found at an "OggS" capture pattern.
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
    if (size > 1 << 20)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    SetPageChecksums(bytes);
    ByteBuffer out;
    if (FXDecodeOgg(bytes.data(), static_cast<int>(bytes.size()), out)) {
        if (out.Size() < 12 || out.Size() > out.Capacity() ||
            std::memcmp(out.Data(), "RIFF", 4) != 0)
            __builtin_trap();
    }
    return 0;
}
