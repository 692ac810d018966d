// The packer against the reader: whatever the packer writes must unpack to its input.
// Two input bytes choose the window.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "render3d/PackedBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Input in(data, size);
    const std::uint32_t window = 1024u + in.U16() * 16u;
    const auto input = in.Rest();
    std::vector<std::uint8_t> packed;
    const std::size_t n = PackBlock(input, packed, window, nullptr, false);
    if (n == 0 || n != packed.size())
        __builtin_trap();
    std::vector<std::uint8_t> out(PackedBlockBufferSize(static_cast<std::uint32_t>(input.size())));
    const UnpackResult r = UnpackBlockChecked(packed, std::span(out).first(input.size()));
    if (!r.complete || r.written != input.size() ||
        !std::equal(input.begin(), input.end(), out.begin()))
        __builtin_trap();
    return 0;
}
