/*
 * Reads an episode's settings, loads its data in a fixed order and works out which sides of each
 * level lead to a neighbour. LoadEpisode calls ReadEpisodeIni first, because the border rectangle
 * and the playlist folder come from EpisodeSettings; elements, levels, map, lifts and teleports
 * follow. GenerateEpisodeMap then compares the levels held in LevelTable and leaves its result in
 * EpisodeMapFlags. UnloadEpisode takes elements, levels and key positions down again.
 */
#include "game/EpisodeData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "game/BoundedText.h"
#include "game/DefinitionText.h"
#include "game/Elements.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Teleports.h"
#include "platform/Clock.h"

// Used whenever no path is given; each successful ReadEpisodeIni replaces it.
char LastEpisodeIniPath[256] = "Levels\\Castle\\episode.ini";
EpisodeSettingsRecord EpisodeSettings;
std::int32_t EpisodeMapFlags[kMapColumns * kMapRows];
int EpisodeLoaded = 0;
int LevelsLoading = 0;

namespace {

// Up to `count` decimal numbers split at blanks, commas and tabs, held to the int range;
// missing ones stay.
void ReadNumbers(const char* text, std::int32_t* const* out, int count) {
    // strtok_r writes into its text, so it works on a copy. It also skips empty fields: ",7"
    // stores 7 as the first number, and "5" leaves the second as the caller set it.
    char buffer[64];
    BoundedFormat(buffer, sizeof buffer, "%s", text);
    char* save = nullptr;
    char* token = strtok_r(buffer, " ,\t", &save);
    for (int i = 0; i < count && token; ++i, token = strtok_r(nullptr, " ,\t", &save))
        *out[i] = deftext::ParseInt(token);
}

// N comes from the array itself, so the size handed to GetString always matches the buffer.
template <std::size_t N>
void ReadString(IniFile& ini, const char* key, const char* def, char (&out)[N]) {
    ini.GetString("Kestrunde", key, def, out, static_cast<int>(N));
}

// Scans a grid side for an opening: `step` gives cell (row, column) of position i.
template <typename CellAt>
bool SideOpenByRun(int length, CellAt cellAt) {
    // Counts free cells in a row and starts again at each solid one. Four are needed: free, free,
    // free, solid gives a run of 3 and the side stays closed.
    int run = 0;
    for (int i = 0; i < length; ++i) {
        if (cellAt(i).flags & kCellSolid)
            run = 0;
        else if (++run >= 4)
            return true;
    }
    return false;
}

// A single ladder cell on the side is enough; whether cells are solid plays no part here.
template <typename CellAt>
bool SideOpenByLadder(int length, CellAt cellAt) {
    for (int i = 0; i < length; ++i) {
        if (cellAt(i).flags & kCellLadder)
            return true;
    }
    return false;
}

// Null for a place off the map as well as for an empty slot, so callers may ask for x + 1 or y + 1
// at the edge. Without the column check, column 80 of row 0 would give index 80, which is column 0
// of row 1. The table keeps ownership.
Level* LevelAt(int column, int row) {
    if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows)
        return nullptr;
    return LevelTable[column + row * kMapColumns].get();
}

}  // namespace

bool ReadEpisodeIni(const char* path) {
    // Cleared before the file is opened, so after a failure no settings or gates of the previous
    // episode remain, while the last path is unchanged.
    EpisodeSettings = EpisodeSettingsRecord{};
    GateList = GateListRecord{};
    IniFile ini;
    if (!ini.Open(path ? path : LastEpisodeIniPath))
        return false;
    EpisodeSettingsRecord& s = EpisodeSettings;
    s.addonType = ini.GetInt("Kestrunde", "AddonType", 0);
    if (s.addonType != 0)
        BoundedFormat(s.addonText, sizeof s.addonText, "%d", s.addonType);
    char pair[64];
    ReadString(ini, "World start", "0,0", pair);
    // The pointer array is a temporary that lasts until the end of this statement, so ReadNumbers
    // must not keep it.
    ReadNumbers(pair, std::array<std::int32_t*, 2>{&s.worldStartColumn, &s.worldStartRow}.data(),
                2);
    ReadString(ini, "Player start", "100,100", pair);
    ReadNumbers(pair, std::array<std::int32_t*, 2>{&s.playerStartX, &s.playerStartY}.data(), 2);
    ReadString(ini, "Name", "noname", s.name);
    ReadString(ini, "Border", "0,0,50,50", pair);
    ReadNumbers(
        pair,
        std::array<std::int32_t*, 4>{&s.borderX0, &s.borderY0, &s.borderX1, &s.borderY1}.data(), 4);
    // The map has 80 x 40 levels; a border beyond it (the default reaches row 49) would
    // address levels that do not exist.
    s.borderX0 = std::clamp(s.borderX0, 0, kMapColumns);
    s.borderX1 = std::clamp(s.borderX1, 0, kMapColumns);
    s.borderY0 = std::clamp(s.borderY0, 0, kMapRows);
    s.borderY1 = std::clamp(s.borderY1, 0, kMapRows);
    // Turns a reversed border into an empty one: columns 60 to 20 become 60 to 60, and the level
    // loops do nothing.
    s.borderX1 = std::max(s.borderX1, s.borderX0);
    s.borderY1 = std::max(s.borderY1, s.borderY0);
    ReadString(ini, "Path", "", s.path);
    ReadString(ini, "Lift name", "", s.liftName);
    if (!s.liftName[0])
        BoundedFormat(s.liftName, sizeof s.liftName, "Lift1");
    ReadString(ini, "Door name", "", s.doorName);
    ReadString(ini, "Default background", "", s.defaultBackground);
    s.checkHead = ini.GetInt("Kestrunde", "Check head", 1);
    // The key table holds 64 keys: more could never all be found.
    s.mainKeys = std::clamp(ini.GetInt("Kestrunde", "Main keys", 1), 0, kMaxKeyPositions);
    ReadString(ini, "Gate Opened", "", s.gateOpened);
    ReadString(ini, "Gate Closed", "", s.gateClosed);
    BoundedFormat(LastEpisodeIniPath, sizeof LastEpisodeIniPath, "%s\\episode.ini", s.path);
    return true;
}

void LoadEpisode(const char* path) {
    // Stays 0 on the early return below, which is how StartEpisode learns that the episode is
    // missing.
    EpisodeLoaded = 0;
    // The lifts and teleports come from the same file; reading it changes the last path.
    char iniPath[sizeof LastEpisodeIniPath];
    BoundedFormat(iniPath, sizeof iniPath, "%s", path ? path : LastEpisodeIniPath);
    if (!ReadEpisodeIni(path))
        return;
    LoadGlobalSounds();

    std::uint32_t start = platform::TimeMs();
    LoadGroups();
    LogPrint("Elements loaded %d\n\n", static_cast<int>(platform::TimeMs() - start));

    FreeAllLevels();
    start = platform::TimeMs();
    const EpisodeSettingsRecord& s = EpisodeSettings;
    LevelsLoading = 1;
    for (int y = s.borderY0; y < s.borderY1; ++y) {
        for (int x = s.borderX0; x < s.borderX1; ++x) {
            // The border may contain places without a level file; they are passed over and stay
            // empty on the map.
            if (LevelFileExists(x, y))
                GetOrLoadLevel(x, y);
        }
    }
    LevelsLoading = 0;
    CurrentLevel = nullptr;

    ShuffleKeys();
    // Needs every level in place: a neighbour not yet loaded would count as absent and its side
    // would stay closed.
    GenerateEpisodeMap();
    LogPrint("Level load time = %d sec\n", static_cast<int>(platform::TimeMs() - start));

    LoadLifts(iniPath);
    LoadTeleports(iniPath);

    char playlist[128];
    BoundedFormat(playlist, sizeof playlist, "%s\\music_list.ini", s.path);
    FXLoadPlaylist(playlist);
    EpisodeLoaded = 1;
}

void UnloadEpisode() {
    // Nothing of the episode is left for window activation to bring back.
    EpisodeLoaded = 0;
    FreeElements();
    // Cleared before the levels are freed, so it cannot be left pointing at one of them.
    CurrentLevel = nullptr;
    FreeAllLevels();
    // FreeAllLevels has cleared the key table; the key positions go with the levels.
    KeyPositions = KeyPositionList{};
}

void GenerateEpisodeMap() {
    const std::uint32_t start = platform::TimeMs();
    // Clears the whole map, not just the border, so that a smaller episode keeps no flags of a
    // larger one.
    std::fill(std::begin(EpisodeMapFlags), std::end(EpisodeMapFlags), 0);
    const EpisodeSettingsRecord& s = EpisodeSettings;
    for (int y = s.borderY0; y < s.borderY1; ++y) {
        for (int x = s.borderX0; x < s.borderX1; ++x) {
            Level* level = LevelAt(x, y);
            if (!level)
                continue;
            // The side tests read cells of this grid, so it is built before them and freed after
            // them, one level at a time.
            level->BuildCollisionGrid();
            std::int32_t& flags = EpisodeMapFlags[x + y * kMapColumns];
            // Each side starts closed and opens only if a neighbour exists and the edge cells
            // allow it. No opening gives 1 + 2 + 4 + 8 + 16 = 31; an open right side alone gives
            // 27.
            flags |= kMapLevelExists | kMapLeftClosed;
            if (x > 0 && LevelAt(x - 1, y) &&
                SideOpenByRun(kGridRows, [&](int i) { return level->GetCell(i, 0); }))
                flags &= ~kMapLeftClosed;
            flags |= kMapRightClosed;
            if (LevelAt(x + 1, y) && SideOpenByRun(kGridRows, [&](int i) {
                    return level->GetCell(i, kGridColumns - 1);
                }))
                flags &= ~kMapRightClosed;
            flags |= kMapTopClosed;
            if (y > 0 && LevelAt(x, y - 1) &&
                SideOpenByLadder(kGridColumns, [&](int i) { return level->GetCell(0, i); }))
                flags &= ~kMapTopClosed;
            flags |= kMapBottomClosed;
            if (LevelAt(x, y + 1) && SideOpenByLadder(kGridColumns, [&](int i) {
                    return level->GetCell(kGridRows - 1, i);
                }))
                flags &= ~kMapBottomClosed;
            level->FreeGrid();
        }
    }
    // A way up needs a way down from the level above.
    for (int y = s.borderY0; y < s.borderY1; ++y) {
        for (int x = s.borderX0; x < s.borderX1; ++x) {
            // Runs after the first pass because it needs the finished flags of the row above. If
            // level (3, 5) has a ladder in its top row but (3, 4) has none in its bottom row, the
            // top of (3, 5) is closed again. Bottom flags are only read here, so the order of the
            // levels does not matter.
            std::int32_t& flags = EpisodeMapFlags[x + y * kMapColumns];
            if ((flags & kMapLevelExists) && !(flags & kMapTopClosed) && y > 0 &&
                LevelAt(x, y - 1) &&
                (EpisodeMapFlags[x + (y - 1) * kMapColumns] & kMapBottomClosed))
                flags |= kMapTopClosed;
        }
    }
    LogPrint("Episode map has been generated. Time %2.1f sec\n\n",
             static_cast<double>(platform::TimeMs() - start) / 1000.0);
}
