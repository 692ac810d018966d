#pragma once
// The playable episodes and the start and end of a game session. An episode is a folder
// under "Levels" named by the episode lists ("Levels\Levels.txt" and "Levels\Levels01.txt"
// to "Levels\Levels04.txt", block text: one *EPISODE block per episode, its *PATH the
// folder). StartEpisode loads an episode behind the loading screen and begins the session;
// EndSession ends it. Window thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "Engine/Bitmap.h"

constexpr int kMaxEpisodes = 16;

struct EpisodeEntry {
    char16_t displayName[32];  // text of "Episode_<folder>", 31 characters at most
    char folder[36];           // folder name under "Levels"
};

extern EpisodeEntry EpisodeTable[kMaxEpisodes];
extern int EpisodeCount;                    // 0..16
extern Bitmap EpisodeImages[kMaxEpisodes];  // each entry's "image.jpg" at 16 bits per pixel

// The map panel's and the message window's pictures, loaded by StartEpisode and freed by
// EndSession.
extern Bitmap GameMapImage;  // "map\gamemap.bmp"
extern Bitmap MessageImage;  // "map\message.bmp"

// Set by the first StartEpisode of this program run that succeeds; until then the main menu
// marks the game state's episode index as -1.
extern bool EpisodeEverStarted;

// Empties the table and reads the five list files in order; missing ones are skipped.
void LoadEpisodeList();
// Adds the episode whose *EPISODE record's value starts at block: the first *PATH inside
// its braces names the folder (empty without one). A folder already listed (in any case)
// is skipped; so is every episode beyond the sixteenth (logged).
void AddEpisode(const char* block);

// Loads the episode in Levels\<folder> with the loading screen showing its progress, and
// begins the game session. 1 when the session runs; 0 when a part of the episode could
// not be loaded or its world start lies outside the map, after the load callback was
// removed, what was loaded released and the title screen made current.
int StartEpisode(const char* folder, const char16_t* displayName, int heroType);
// Ends the game session; finished non-zero marks the episode completed (its progress flag
// is set and the music stops). The game state keeps its values for the screens after it.
void EndSession(int finished);

// The file "DATA<addon>\<path>\progress_files.ini" that records an episode's file count:
// the game path, or an empty string when path could leave the data folder (absolute, a
// drive, a ".." component) or the name would pass 255 characters.
std::string ProgressFilePath(std::string_view addonText, std::string_view path);
// Writes count as "%d." to that file; 0 (logged) when the path is refused or the file cannot
// be written.
int WriteProgressFile(std::string_view addonText, std::string_view path, int count);
// The leading decimal number of a progress file's text (blanks before it allowed), 0 when
// there is none or it is negative; at most INT32_MAX.
int ParseFileCount(std::string_view text);
