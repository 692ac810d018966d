/*
 * Turns the running game into save text and puts a saved game back into the live globals. Saving
 * gathers GameState, the hero, the loaded levels and EpisodeKeyTable into INI text, prefixes its
 * MD5 and hands the result to an atomic file write. Reading goes the other way through
 * ParseSaveFile, which checks the digest and ranges before LoadGame or the slot list sees a value.
 * LoadGame then works in a fixed order: session, hero and level, counters, items, keys, belt,
 * monsters. The writer and the reader must agree on section names and on keys built from map cells
 * and truncated positions.
 */
#include "game/SaveGames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "game/Creature.h"
#include "game/CreatureTypes.h"
#include "game/EpisodeData.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/HexEncode.h"
#include "game/Items.h"
#include "game/Level.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

namespace {

constexpr std::size_t kDigestLength = 32;
constexpr int kMaxBeltLevel = 3;
constexpr float kLoadKillDamage = 10000.0f;

// A float truncated towards zero, held inside the int range.
int Truncate(float v) {
    // NaN fails both comparisons below, and casting it to int is undefined, so it is caught first.
    if (std::isnan(v))
        return 0;
    // 2147483520 is the largest float below 2^31; the next one, 2147483648, no longer fits an int.
    // From this value on the result is 2147483647.
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    // -2^31 is exactly representable as a float, so this bound returns the same number the cast
    // would give, and anything lower is held there.
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void AppendF(std::string& out, const char* format, auto... args) {
    // One call can add at most 159 characters; longer output is cut, not split. Lines built from
    // outside text therefore need a bounded argument, as BeltName provides for names.
    char line[160];
    const int n = std::snprintf(line, sizeof line, format, args...);
    // snprintf returns the length the full text would have had, which can exceed the buffer, so
    // the count is capped at the 159 characters really stored. A negative result, a formatting
    // error, adds nothing.
    if (n > 0)
        out.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

// The episode's border rectangle, held on the map.
struct Border {
    // Both corners are inclusive, which is why the loops over a border use <=. If a first corner
    // lies beyond the second, those loops run zero times.
    int x0, y0, x1, y1;
};
Border EpisodeBorder() {
    // With 80 columns, a border column of 85 becomes 79 and -1 becomes 0, so border cells are
    // valid indexes into LevelTable.
    const auto column = [](int v) { return std::clamp(v, 0, kMapColumns - 1); };
    const auto row = [](int v) { return std::clamp(v, 0, kMapRows - 1); };
    return {column(EpisodeSettings.borderX0), row(EpisodeSettings.borderY0),
            column(EpisodeSettings.borderX1), row(EpisodeSettings.borderY1)};
}

// Gives a borrowed pointer; LevelTable keeps ownership. Null means either a cell off the map or a
// level that is not loaded, and callers treat both alike by skipping the cell. The table is row by
// row: column 3, row 2 is entry 163.
Level* LoadedLevel(int column, int row) {
    if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows)
        return nullptr;
    return LevelTable[static_cast<std::size_t>(column + row * kMapColumns)].get();
}

// Keys of this kind are saved through EpisodeKeyTable under "[keys]", so both the "[taken items]"
// writer and the item restore in LoadGame use this test to keep them apart from ordinary items. An
// unknown definition counts as not a key.
bool IsKeyMain(int definition) {
    const ItemDef* def = GetItemDef(definition);
    return def && std::strcmp(def->name, "KeyMain") == 0;
}

// The keys of one section that carry a value, read by the INI rules: the section opens at
// the first line whose text after its first character starts with the name, and ends at
// the next line starting with '['; a key is the text before '=' with trailing blanks cut.
std::vector<std::string> SectionKeys(std::string_view text, std::string_view section) {
    std::vector<std::string> keys;
    bool inside = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line feed; the remaining text then becomes empty, which ends
        // the loop after this line is handled.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!inside) {
            // The size test guarantees at least one character before the name, so substr(1) stays
            // in range. For "[keys]" the four characters after the bracket are compared with
            // "keys".
            inside = line.size() > section.size() && line.substr(1, section.size()) == section;
            continue;
        }
        if (!line.empty() && line[0] == '[')
            break;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // "3_4=1" yields the key "3_4", while "3_4=" yields nothing. The value itself is not kept,
        // since the presence of the key is the information.
        if (!value.empty())
            keys.emplace_back(key);
    }
    return keys;
}

// Numbers of a key's value split at blanks, commas, dots and underscores; at most four.
int SplitNumbers(const char* value, int (&out)[4]) {
    // Returns how many numbers were found and leaves the rest of the array untouched.
    // "12,5,340,96,0" gives 12, 5, 340, 96 and a count of 4; the fifth number that BuildSaveText
    // writes is never reached.
    int count = 0;
    const char* p = value;
    while (*p && *p != '\n' && *p != '\r' && count < 4) {
        while (*p == ' ' || *p == ',' || *p == '.' || *p == '_') ++p;
        if (!*p || *p == '\n' || *p == '\r')
            break;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No digits here means strtol did not advance; without this exit the loop would spin on
        // the same character.
        if (end == p)
            break;
        // Where long is wider than int, a huge number is pinned to the int limits instead of being
        // wrapped by the cast.
        out[count++] = static_cast<int>(
            std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        p = end;
    }
    return count;
}

std::optional<std::vector<std::uint8_t>> ReadSlotFile(int slot) {
    const std::string path = platform::ResolveExisting(SaveFileName(slot));
    if (path.empty())
        return std::nullopt;
    return platform::ReadWholeFile(path);
}

// A belt name as one line of text: cut at the first control byte and at 31 bytes.
std::string BeltName(const char* name) {
    std::string out;
    for (const char* p = name; *p && out.size() < 31; ++p) {
        // A line feed inside a name would otherwise start a new INI line and could be read back as
        // a key or section of its own.
        if (static_cast<unsigned char>(*p) < 0x20)
            break;
        out += *p;
    }
    return out;
}

}  // namespace

std::string SaveFileName(int slot) {
    return "game" + std::to_string(slot) + ".sav";
}

// Works because neither the hex digest nor kSaveBanner contains '[': the first one found is the
// start of "[save game]", exactly where the hashed text began. A '[' added to the banner would
// make every new save fail this check.
bool SaveDigestValid(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= kDigestLength)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t open = text.find('[');
    if (open == std::string_view::npos || open < kDigestLength)
        return false;
    const std::string digest = Md5Hex(text.substr(open));
    // The loop below indexes the digest up to 31, so a result of any other length is refused
    // first.
    if (digest.size() != kDigestLength)
        return false;
    for (std::size_t i = 0; i < kDigestLength; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != digest[i])
            return false;
    }
    return true;
}

std::optional<SaveFileValues> ParseSaveFile(std::span<const std::uint8_t> bytes, int episodeCount) {
    if (!SaveDigestValid(bytes))
        return std::nullopt;
    IniFile ini;
    ini.OpenText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    SaveFileValues v;
    const char* s = "save game";
    v.episode = ini.GetInt(s, "episode", 1);
    v.hero = ini.GetInt(s, "hero", 1);
    v.levelX = ini.GetInt(s, "level_x", 0);
    v.levelY = ini.GetInt(s, "level_y", 0);
    // These values later index EpisodeTable and LevelTable or choose the hero, so a bad one
    // rejects the whole file. The remaining counters are taken as they are.
    if (v.episode < 0 || v.episode >= episodeCount || (v.hero != 1 && v.hero != 2) ||
        v.levelX < 0 || v.levelX >= kMapColumns || v.levelY < 0 || v.levelY >= kMapRows)
        return std::nullopt;
    v.heroX = ini.GetInt(s, "hero_x", 0);
    v.heroY = ini.GetInt(s, "hero_y", 0);
    v.hp = ini.GetInt(s, "hp", 0);
    v.defhp = ini.GetInt(s, "defhp", 0);
    v.score = ini.GetInt(s, "score", 0);
    v.lives = ini.GetInt(s, "lives", 0);
    v.keys = ini.GetInt(s, "keys", 0);
    v.compass = ini.GetInt(s, "compass", 0);
    v.pendant = ini.GetInt(s, "pendant", 0);
    v.map = ini.GetInt(s, "map", 0);
    v.moneyBet = ini.GetInt(s, "money bet", 0);
    v.moneyWon = ini.GetInt(s, "money won", 0);
    v.items = ini.GetInt(s, "items", 0);
    v.secretItems = ini.GetInt(s, "secret items", 0);
    v.cheater = ini.GetInt(s, "cheater", 0);

    for (int i = 0; i < kSaveBeltSlots; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "belt_slot_%d", i);
        SavedBeltSlot& slot = v.belt[static_cast<std::size_t>(i)];
        // A missing section leaves present false, and LoadGame then does not touch that belt slot.
        if (!ini.SelectSection(section))
            continue;
        slot.present = true;
        char name[32];
        ini.GetString(section, "name", "", name, sizeof name);
        slot.name = name;
        slot.isItem = ini.GetInt(section, "item", 0);
        slot.ammo = ini.GetInt(section, "mana", 0);
        slot.level = std::clamp(ini.GetInt(section, "level", 1), 0, kMaxBeltLevel);
    }

    for (int n = 0; n < kSaveKeySlots; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "key %d", n);
        const char* value = ini.FindKey("keys", key);
        int numbers[4] = {};
        // Slot n stays empty when "key n" is missing, has fewer than four numbers or names a cell
        // off the map; later keys keep their own numbers.
        if (!value || SplitNumbers(value, numbers) < 4)
            continue;
        if (numbers[0] < 0 || numbers[0] >= kMapColumns || numbers[1] < 0 || numbers[1] >= kMapRows)
            continue;
        v.keyTable[static_cast<std::size_t>(n)] =
            SavedKey{numbers[0], numbers[1], numbers[2], numbers[3]};
    }

    // The names in these two sections are not known in advance, so they are listed from the raw
    // text rather than asked for one by one.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    v.visited = SectionKeys(text, "visited screens");
    v.taken = SectionKeys(text, "taken items");
    return v;
}

// Requires a live HeroCreature, which SaveGame checks beforehand. The sections are finished first
// because the digest is taken over the complete text; anything appended after that point would
// make the file invalid.
std::string BuildSaveText() {
    const Creature& hero = *HeroCreature;
    std::string text;
    AppendF(text, "[save game]\n");
    AppendF(text, "episode = %d\n", GameState.episodeIndex);
    AppendF(text, "hero    = %d\n", GameState.heroType);
    AppendF(text, "level_x = %d\n", CurrentMapColumn);
    AppendF(text, "level_y = %d\n", CurrentMapRow);
    AppendF(text, "hero_x  = %d\n", hero.x);
    AppendF(text, "hero_y  = %d\n", hero.y);
    AppendF(text, "score   = %d\n", GameState.score);
    AppendF(text, "lives   = %d\n", GameState.lives);
    // Health is stored as a whole number, so 37.8 is saved, and later restored, as 37.
    AppendF(text, "hp      = %d\n", Truncate(hero.hp));
    AppendF(text, "defhp   = %d\n", Truncate(hero.maxHp));
    AppendF(text, "keys    = %d\n", GameState.keysFound);
    AppendF(text, "compass = %d\n", GameState.hasCompass);
    AppendF(text, "pendant = %d\n", GameState.hasPendant);
    AppendF(text, "map     = %d\n", GameState.hasMap);
    AppendF(text, "money bet = %d\n", GameState.moneyBet);
    AppendF(text, "money won = %d\n", GameState.moneyWon);
    AppendF(text, "items = %d\n", GameState.itemsFound);
    AppendF(text, "secret items = %d\n", GameState.secretItemsFound);
    AppendF(text, "cheater = %d\n", GameState.cheaterCount);
    for (int i = 0; i < kSaveBeltSlots; ++i) {
        const BeltSlot& slot = hero.weapons.slots[static_cast<std::size_t>(i)];
        AppendF(text, "\n\n[belt_slot_%d]\n", i);
        AppendF(text, "name  = %s\n", BeltName(slot.name).c_str());
        AppendF(text, "item  = %d\n", slot.isItem ? 1 : 0);
        AppendF(text, "mana  = %d\n", slot.ammo);
        AppendF(text, "level = %d\n", slot.level);
    }
    const Border border = EpisodeBorder();
    AppendF(text, "\n[visited screens]\n");
    for (int row = border.y0; row <= border.y1; ++row)
        for (int column = border.x0; column <= border.x1; ++column)
            if (LevelVisited(column, row))
                AppendF(text, "%d_%d=1\n", column, row);
    AppendF(text, "\n[keys]\n");
    // Counts only the keys written, so gaps close: active keys in table slots 2 and 5 become "key
    // 0" and "key 1".
    int number = 0;
    for (const ItemInstance& key : EpisodeKeyTable) {
        if (key.definition == 0 || !key.active)
            continue;
        AppendF(text, "key %d = %d,%d,%d,%d,%d\n", number++, key.column, key.row, Truncate(key.x),
                Truncate(key.y), 0);
    }
    AppendF(text, "\n[taken items]\n");
    for (int row = border.y0; row <= border.y1; ++row) {
        for (int column = border.x0; column <= border.x1; ++column) {
            // Only loaded levels hold item state, so a cell without one adds no lines.
            const Level* level = LoadedLevel(column, row);
            if (!level)
                continue;
            for (const ItemInstance& item : level->items) {
                if (item.definition == 0 || item.active || IsKeyMain(item.definition))
                    continue;
                // The item is identified by its place alone: one at 120.7, 64.2 on level 3, 4 is
                // written as "3_4_120_64=1". LoadGame builds the same string, so format and
                // rounding have to change together.
                AppendF(text, "%d_%d_%d_%d=1\n", column, row, Truncate(item.x), Truncate(item.y));
            }
        }
    }
    // Added before the hash, so these blank lines are covered by the digest as well.
    text += "\n\n";
    return Md5Hex(text) + "\n" + std::string(kSaveBanner) + text;
}

int SaveGame(int slot) {
    // Tested before the session check, so during game over the caller gets 1 even though the slot
    // is left as it was.
    if (GameState.gameOver)
        return 1;
    if (!SessionRunning || !HeroCreature) {
        LogPrint("No game to save\n");
        return 0;
    }
    const std::string name = SaveFileName(slot);
    const std::string path = platform::ResolveForWrite(name);
    if (path.empty() || !platform::WriteFileAtomic(path, BuildSaveText())) {
        LogPrint("Can't write %s\n", name.c_str());
        return 0;
    }
    return 1;
}

int ReadSaveSummary(int slot, std::span<char16_t> outName) {
    if (outName.empty())
        return 0;
    // Cleared before anything can fail, so each later return of 0 leaves an empty string behind.
    outName[0] = u'\0';
    const auto bytes = ReadSlotFile(slot);
    if (!bytes)
        return 0;
    const auto values = ParseSaveFile(*bytes, EpisodeCount);
    if (!values)
        return 0;
    const auto& name = EpisodeTable[static_cast<std::size_t>(values->episode)].displayName;
    // The search stops one short of the array's end, so it stays in bounds even without a
    // terminator, and the second limit reserves room for the one written below. A 10-character
    // name in an 8-element buffer is cut to 7.
    const std::size_t length = std::min<std::size_t>(
        std::find(name, name + std::size(name) - 1, u'\0') - name, outName.size() - 1);
    std::copy_n(name, length, outName.begin());
    outName[length] = u'\0';
    return 1;
}

std::u16string SaveSlotName(int slot) {
    char16_t name[64];
    return ReadSaveSummary(slot, name) ? std::u16string(name) : std::u16string(u".....");
}

// Nothing in the running game changes until the file has been read and validated. Once the session
// has been ended or restarted below, a return of 0 does not bring the earlier one back.
int LoadGame(int slot) {
    const auto bytes = ReadSlotFile(slot);
    if (!bytes)
        return 0;
    const auto saved = ParseSaveFile(*bytes, EpisodeCount);
    if (!saved) {
        LogPrint("%s is not a valid save game\n", SaveFileName(slot).c_str());
        return 0;
    }
    const SaveFileValues& v = *saved;

    // A finished session keeps its episode and hero in the game state, but its levels are
    // gone: it is started again like another episode.
    if (!SessionRunning || v.episode != GameState.episodeIndex || v.hero != GameState.heroType) {
        // A save of the same episode and hero skips this block and is restored over the running
        // session, so the steps below must also undo what happened since the save.
        if (SessionRunning)
            EndSession(0);
        const EpisodeEntry& entry = EpisodeTable[static_cast<std::size_t>(v.episode)];
        if (!StartEpisode(entry.folder, entry.displayName, v.hero))
            return 0;
    }
    const Border border = EpisodeBorder();
    // ParseSaveFile only checked the whole map; the episode's narrower rectangle is available once
    // that episode has been started.
    if (v.levelX < border.x0 || v.levelX > border.x1 || v.levelY < border.y0 ||
        v.levelY > border.y1) {
        LogPrint("%s places the hero outside the episode\n", SaveFileName(slot).c_str());
        return 0;
    }

    // 3. The hero, then the level switch that moves it there.
    // A level not loaded yet is loaded by the switch; the hero is created there after it.
    const bool created = CreateCreature(v.levelX, v.levelY, v.heroX, v.heroY, v.hero, 1) != nullptr;
    SwitchLevel(v.levelX, v.levelY, v.heroX, v.heroY);
    // Covers the case where the first attempt failed because the target level was loaded only by
    // the switch.
    if (!created)
        CreateCreature(v.levelX, v.levelY, v.heroX, v.heroY, v.hero, 1);
    // Everything below dereferences both pointers, so this check has to stay ahead of it.
    if (!HeroCreature || !CurrentLevel) {
        LogPrint("%s: the hero cannot be placed\n", SaveFileName(slot).c_str());
        return 0;
    }
    // Set after the hero has been created, so the saved health replaces whatever creation gave it.
    HeroCreature->hp = static_cast<float>(v.hp);
    HeroCreature->maxHp = static_cast<float>(v.defhp);
    PrerenderNeeded = 1;
    GameState.episodeIndex = v.episode;

    // 4.
    GameState.score = v.score;
    GameState.lives = v.lives;
    GameState.keysFound = v.keys;
    GameState.hasCompass = v.compass;
    GameState.hasPendant = v.pendant;
    GameState.hasMap = v.map;
    GameState.moneyBet = v.moneyBet;
    GameState.moneyWon = v.moneyWon;
    GameState.itemsFound = v.items;
    GameState.secretItemsFound = v.secretItems;
    GameState.cheaterCount = v.cheater;

    // 5. and 6.
    const std::unordered_set<std::string> taken(v.taken.begin(), v.taken.end());
    const std::unordered_set<std::string> visited(v.visited.begin(), v.visited.end());
    for (int row = border.y0; row <= border.y1; ++row) {
        for (int column = border.x0; column <= border.x1; ++column) {
            Level* level = LoadedLevel(column, row);
            if (!level)
                continue;
            for (ItemInstance& item : level->items) {
                if (item.definition == 0)
                    continue;
                char key[64];
                std::snprintf(key, sizeof key, "%d_%d_%d_%d", column, row, Truncate(item.x),
                              Truncate(item.y));
                const bool wasTaken = taken.contains(key) || IsKeyMain(item.definition);
                // Written both ways: in a session that was not restarted, an item picked up after
                // the save is absent from the list and becomes active again. KeyMain items are
                // always switched off here, because the key table filled below stands for them.
                item.active = wasTaken ? 0 : 1;
                if (wasTaken)
                    item.respawnTime = 0;
            }
            char key[32];
            std::snprintf(key, sizeof key, "%d_%d", column, row);
            if (visited.contains(key))
                level->visited = 1;
        }
    }

    // 7. Keys are renumbered from 0 in the file; slot n takes key n.
    EpisodeKeyTable.fill(ItemInstance{});
    const ItemDef* keyDef = FindItemDef("KeyMain");
    for (int n = 0; n < kSaveKeySlots; ++n) {
        const auto& key = v.keyTable[static_cast<std::size_t>(n)];
        // A key whose level is not loaded leaves its slot blank, and without a "KeyMain"
        // definition no key is restored at all.
        if (!key || !keyDef || !LoadedLevel(key->column, key->row))
            continue;
        LogPrint("Load key %d at %d,%d\n", n, key->column, key->row);
        ItemInstance& instance = EpisodeKeyTable[static_cast<std::size_t>(n)];
        instance.definition = keyDef->index;
        // The file holds only cell and position; the value comes from the current item definition.
        instance.value = keyDef->score;
        instance.x = static_cast<float>(key->x);
        instance.y = static_cast<float>(key->y);
        instance.column = key->column;
        instance.row = key->row;
        instance.active = 1;
    }

    // 8.
    HeroCreature->weapons.currentSlot = 0;
    for (int i = 0; i < kSaveBeltSlots; ++i) {
        // Hides the outer variable of the same name: inside this loop it is one belt slot, while v
        // still refers to the whole file.
        const SavedBeltSlot& saved = v.belt[static_cast<std::size_t>(i)];
        if (!saved.present)
            continue;
        BeltSlot& slot = HeroCreature->weapons.slots[static_cast<std::size_t>(i)];
        std::snprintf(slot.name, sizeof slot.name, "%s", saved.name.c_str());
        slot.isItem = saved.isItem;
        slot.ammo = saved.ammo;
        slot.level = saved.level;
    }

    // 9. The monsters of the level the hero stands in die, paying no gold.
    GameState.loadingSave = 1;
    for (std::unique_ptr<Creature>& creature : LevelCreatures(*CurrentLevel)) {
        // Hero types are 1 and 2, so the test spares the hero, who is in the same level by now.
        // Empty entries in the list are skipped.
        if (creature && creature->type > 2)
            creature->Hurt(kLoadKillDamage);
    }
    // Must be reset once the loop is done, or later kills in normal play would still count as part
    // of loading.
    GameState.loadingSave = 0;
    return 1;
}
