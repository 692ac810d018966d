// Text subcommands: look up an INI value, dump a block-text file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/IniFile.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

int Ini(std::span<char* const> args) {
    IniFile ini;
    if (!ini.Open(args[0])) {
        std::fprintf(stderr, "kr2data ini: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    // Asking FindKey first lets a missing key fail with status 1 instead of printing an empty line
    // that would look like a value. It also explains the null default passed to GetString below.
    if (!ini.FindKey(args[1], args[2])) {
        std::fprintf(stderr, "kr2data ini: no value for '%s' in section '%s'\n", args[2], args[1]);
        return kFailed;
    }
    char value[256];
    ini.GetString(args[1], args[2], nullptr, value, sizeof value);
    std::printf("%s\n", value);
    return kOk;
}

// Two cursors walk the text: pos moves from record to record, while scanned trails behind it
// counting braces, so each character is counted at most once.
int Block(std::span<char* const> args) {
    DataFilePtr text(LoadDataFile(args[0]));
    if (!text) {
        std::fprintf(stderr, "kr2data block: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    // One byte more than the whole file, so that any single value fits with its terminator. The
    // size belongs to the most recent load, so it has to be read before another data file is
    // loaded.
    std::vector<char> value(static_cast<std::size_t>(LastDataFileSize()) + 1);
    char key[blocktext::kMaxKeyword + 1];
    int depth = 0;
    const char* scanned = text.get();  // braces before this point are counted
    for (const char* pos = text.get();;) {
        const char* star = std::strchr(pos, '*');
        const char* valueAt = blocktext::NextKey(pos, nullptr, key);
        if (!star || !valueAt)
            break;
        // Nesting as FindBlock counts it: every brace before the record's asterisk.
        for (; scanned < star; ++scanned) {
            if (*scanned == '{')
                ++depth;
            // A closing brace without an opening one leaves the depth at 0, which keeps the indent
            // width from going negative.
            if (*scanned == '}' && depth > 0)
                --depth;
        }
        blocktext::ReadLineValue(valueAt, value, 1);
        // The empty string padded to 4 * depth makes the indent: at depth 2 the key starts after 8
        // blanks.
        std::printf("%*s%s\t%s\n", 4 * depth, "", key, value.data());
        // Resuming at the value, not after it, is enough, because the next round searches for the
        // next asterisk from there.
        pos = valueAt;
    }
    return kOk;
}

const Registration iniCommand({"ini", "FILE SECTION KEY",
                               "print the value of KEY in SECTION as the game reads it "
                               "(status 1 when it counts as missing)",
                               3, Ini});
const Registration blockCommand({"block", "FILE",
                                 "print every record as its key, a tab and its value, "
                                 "indented by four blanks per nesting level",
                                 1, Block});

}  // namespace
}  // namespace kr2data
