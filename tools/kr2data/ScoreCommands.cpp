// The high-score table: print a "kr2.hsc" as the score screen reads it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/HighScores.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

// A stored name for a terminal: Latin-1 bytes as UTF-8, control bytes as \xNN.
std::string Printable(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int Scores(std::span<char* const> args) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(args[0], error)) {
        std::fprintf(stderr, "kr2data scores: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    HighScoreTable table;
    LoadHighScoresFrom(args[0], table);  // a damaged file logs its line on stderr
    for (int i = 0; i < kHighScoreRanks; ++i)
        std::printf("%d\t%s\t%d\n", i + 1, Printable(table.records[i].name).c_str(),
                    static_cast<int>(table.records[i].score));
    return kOk;
}

const Registration scoresCommand({"scores", "FILE",
                                  "print a high-score table (kr2.hsc) as the score screen reads "
                                  "it: rank, name and score, tab-separated, one line each",
                                  1, Scores});

}  // namespace
}  // namespace kr2data
