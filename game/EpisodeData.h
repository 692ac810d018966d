#pragma once
// The episode's data: the "episode.ini" settings, the load and unload order of an episode
// and the episode map (which levels exist and which of their sides lead on). Window thread
// only.
#include <cstdint>

// The episode.ini read last; start-up may take it from the level editor's settings.
extern char LastEpisodeIniPath[256];

struct EpisodeSettingsRecord {
    std::int32_t worldStartColumn = 0;
    std::int32_t worldStartRow = 0;
    std::int32_t playerStartX = 0;
    std::int32_t playerStartY = 0;
    std::int32_t mainKeys = 0;
    // The map rectangle whose levels are loaded: columns x0..x1-1, rows y0..y1-1.
    std::int32_t borderX0 = 0;
    std::int32_t borderY0 = 0;
    std::int32_t borderX1 = 0;
    std::int32_t borderY1 = 0;
    std::int32_t checkHead = 0;
    char path[64] = {};
    char liftName[64] = {};
    char gateOpened[32] = {};
    char gateClosed[32] = {};
    std::int32_t addonType = 0;
    char addonText[28] = {};          // "%d" of addonType, empty when 0
    char name[64] = {};               // read, not used
    char doorName[64] = {};           // read, not used
    char defaultBackground[64] = {};  // read, not used
};
extern EpisodeSettingsRecord EpisodeSettings;

inline constexpr int kMapColumns = 80;
inline constexpr int kMapRows = 40;
// A level's size in pixels: one map cell.
inline constexpr int kLevelWidth = 800;
inline constexpr int kLevelHeight = 544;

// Bits of EpisodeMapFlags.
inline constexpr int kMapLevelExists = 1;
inline constexpr int kMapLeftClosed = 2;
inline constexpr int kMapRightClosed = 4;
inline constexpr int kMapTopClosed = 8;
inline constexpr int kMapBottomClosed = 16;
// Index column + row x 80.
extern std::int32_t EpisodeMapFlags[kMapColumns * kMapRows];

extern int EpisodeLoaded;  // 0 while LoadEpisode runs, 1 once it has finished
extern int LevelsLoading;  // 1 while LoadEpisode loads the levels of the border rectangle

// Zero-fills EpisodeSettings and reads section "Kestrunde" of an episode.ini (none: the
// last path). Stores "<Path>\episode.ini" as the last path. false when the file is missing.
bool ReadEpisodeIni(const char* path);
// Loads everything of an episode from its episode.ini (none: LastEpisodeIniPath).
void LoadEpisode(const char* path);
// Frees the elements, every level and the key table.
void UnloadEpisode();
void GenerateEpisodeMap();
