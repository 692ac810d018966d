// The packed block reader: the input is a block, unpacked into a buffer of its claimed
// size, through UnpackBuffer, and once more as a scrambled ".lev" file is read (descrambled,
// then unpacked).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "render3d/PackedBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    const std::uint32_t claimed = GetPackedBlockSize(data, size);
    // Room for the claimed size, bounded so that a huge claim stays cheap; the guard bytes
    // behind it must stay untouched.
    const std::size_t room = std::min<std::size_t>(claimed, 1u << 20);
    std::vector<std::uint8_t> output(room + 16, 0xEE);
    const UnpackResult r = UnpackBlockChecked(block, std::span(output).first(room));
    if (r.written > room || (r.complete && r.written != claimed))
        __builtin_trap();
    for (std::size_t i = room; i < output.size(); ++i) {
        if (output[i] != 0xEE)
            __builtin_trap();
    }

    std::size_t length = 0;
    std::vector<std::uint8_t> unpacked = UnpackBuffer({block.begin(), block.end()}, &length);
    if (unpacked.size() != length + 4)
        __builtin_trap();
    if (length > 0 && r.complete &&
        !std::equal(unpacked.begin(), unpacked.begin() + static_cast<std::ptrdiff_t>(length),
                    output.begin()))
        __builtin_trap();  // both readers agree

    std::vector<std::uint8_t> lev(block.begin(), block.end());
    ScrambleLevBytes(lev);
    ScrambleLevBytes(lev);
    if (!std::equal(lev.begin(), lev.end(), block.begin()))
        __builtin_trap();
    // The input as a ".lev" file: descrambled, then unpacked.
    ScrambleLevBytes(lev);
    std::size_t levLength = 0;
    UnpackBuffer(std::move(lev), &levLength);
    return 0;
}
