// The block-text functions: the first input line is a record name to look for, a byte sets
// the size of the caller's buffers, and the rest is the text, walked the way the loaders
// walk it (records, their values and the blocks they own, nested).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/BlockText.h"
#include "FuzzSupport.h"

namespace {

void Walk(const char* from, const char* bound, std::size_t bufferSize, int depth) {
    std::vector<char> key(bufferSize);
    std::vector<char> value(bufferSize);
    const char* p = from;
    for (int n = 0; n < 512 && p; ++n) {
        const char* behind = blocktext::NextKey(p, bound, key);
        if (!behind)
            return;
        const int len = blocktext::ReadLineValue(behind, value, n & 1);
        if (!value.empty() && (len < 0 || static_cast<std::size_t>(len) >= value.size()))
            __builtin_trap();
        blocktext::ReadIdentifier(behind, value);
        const char* end = blocktext::FindBlock(behind);
        if (end && end <= behind)
            __builtin_trap();  // the walk must move on
        if (end && depth < 8)
            Walk(behind, end, bufferSize, depth + 1);
        p = end ? end : behind;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Input in(data, size);
    const std::string name(in.Line());
    const std::size_t bufferSize = in.Byte() % 80;
    // Texts come zero-terminated, as the data loader gives them.
    std::string text(reinterpret_cast<const char*>(in.Rest().data()), in.Rest().size());
    const char* t = text.c_str();
    const char* end = t + text.size();

    Walk(t, nullptr, bufferSize, 0);
    if (const char* found = blocktext::FindKey(name.c_str(), t, nullptr)) {
        if (found < t || found > end)
            __builtin_trap();
        const char* block = blocktext::FindBlock(found);
        if (block) {
            Walk(found, block, bufferSize, 0);
            blocktext::FindKey(name.c_str(), found, block);
        }
    }
    blocktext::FindKey(name.c_str(), t, t + text.size() / 2);
    return 0;
}
