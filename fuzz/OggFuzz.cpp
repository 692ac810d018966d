// The Ogg Vorbis sample decoder: the input is one sound file.
#include <cstdint>
#include <cstring>

#include "Engine/SoundBank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20)
        return 0;
    ByteBuffer out;
    if (FXDecodeOgg(data, static_cast<int>(size), out)) {
        if (out.Size() < 12 || out.Size() > out.Capacity() ||
            std::memcmp(out.Data(), "RIFF", 4) != 0)
            __builtin_trap();
    }
    return 0;
}
