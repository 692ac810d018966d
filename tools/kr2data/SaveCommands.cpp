// Save games: say whether a "game%d.sav" is valid as the game judges it, and print its values.
#include <cstdio>
#include <string>

#include "game/Episodes.h"
#include "game/SaveGames.h"
#include "platform/FileIO.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

// Exit status separates results only coarsely: an unreadable file and an invalid one both return
// kFailed. The text tells them apart, since the first writes an error to stderr and the second
// writes "valid 0" to stdout.
int Save(std::span<char* const> args) {
    const auto bytes = platform::ReadWholeFile(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "kr2data save: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    // The tool sees no episode list: any of the table's places counts as an episode.
    const auto values = ParseSaveFile(*bytes, kMaxEpisodes);
    // An empty result from ParseSaveFile is the whole verdict of invalid, so nothing below may
    // touch the values before this test.
    if (!values) {
        std::printf("valid 0\n");
        return kFailed;
    }
    const SaveFileValues& v = *values;
    std::printf("valid 1\n");
    // The rows fix both the key names and their order in the output. A new counter needs only
    // another row here, because the loop below prints whatever the table holds.
    const struct {
        const char* key;
        int value;
    } counters[] = {{"episode", v.episode},    {"hero", v.hero},    {"level_x", v.levelX},
                    {"level_y", v.levelY},     {"hero_x", v.heroX}, {"hero_y", v.heroY},
                    {"score", v.score},        {"lives", v.lives},  {"hp", v.hp},
                    {"defhp", v.defhp},        {"keys", v.keys},    {"compass", v.compass},
                    {"pendant", v.pendant},    {"map", v.map},      {"money_bet", v.moneyBet},
                    {"money_won", v.moneyWon}, {"items", v.items},  {"secret_items", v.secretItems},
                    {"cheater", v.cheater}};
    for (const auto& c : counters) std::printf("%s %d\n", c.key, c.value);
    // Slots print under their own index and absent ones are skipped, so with slots 0 and 2 filled
    // the output has belt_0 and belt_2 and no belt_1. An empty name becomes "-", which keeps the
    // field from vanishing between two blanks.
    for (int i = 0; i < kSaveBeltSlots; ++i) {
        const SavedBeltSlot& slot = v.belt[static_cast<std::size_t>(i)];
        if (!slot.present)
            continue;
        std::printf("belt_%d %s item=%d mana=%d level=%d\n", i,
                    slot.name.empty() ? "-" : slot.name.c_str(), slot.isItem, slot.ammo,
                    slot.level);
    }
    for (const std::string& level : v.visited) std::printf("visited %s\n", level.c_str());
    // An unset key slot prints no line, and n stays the table index rather than a running count of
    // the keys found.
    for (int n = 0; n < kSaveKeySlots; ++n) {
        if (const auto& key = v.keyTable[static_cast<std::size_t>(n)])
            std::printf("key_%d %d,%d,%d,%d\n", n, key->column, key->row, key->x, key->y);
    }
    for (const std::string& item : v.taken) std::printf("taken %s\n", item.c_str());
    return kOk;
}

// Save reads args[0] without checking the count; the 1 matches its single FILE operand.
const Registration saveCommand(
    {"save", "FILE",
     "say whether a save game (game%d.sav) is valid as the game judges it (\"valid 1\" or "
     "\"valid 0\", status 1 when invalid) and print its values as the game loads them, one "
     "\"key value\" line each; any episode number of the 16-entry table counts",
     1, Save});

}  // namespace
}  // namespace kr2data
