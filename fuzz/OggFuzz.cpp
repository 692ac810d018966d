// The Ogg Vorbis sample decoder: the input is one sound file. Every page's checksum is set
// before decoding, so mutated pages reach the Vorbis decoder instead of being dropped.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/SoundBank.h"
#include "OggPageChecksums.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    fuzzsupport::SetPageChecksums(bytes);
    ByteBuffer out;
    if (FXDecodeOgg(bytes.data(), static_cast<int>(bytes.size()), out)) {
        if (out.Size() < 12 || out.Size() > out.Capacity() ||
            std::memcmp(out.Data(), "RIFF", 4) != 0)
            __builtin_trap();
    }
    return 0;
}
