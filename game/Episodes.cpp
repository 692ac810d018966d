/*
 * Builds the list of episodes, starts a chosen one and releases its data at the end of a session.
 * LoadEpisodeList and AddEpisode fill EpisodeTable and EpisodeImages, which share one index.
 * StartEpisode loads step by step behind the loading screen; when required data is missing it
 * leaves through AbandonStart, which uses the same ReleaseSessionData as EndSession. The number of
 * files counted during a start is recorded with WriteProgressFile, and ParseFileCount turns such a
 * record into the loading screen's expected total.
 */
#include "game/Episodes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <span>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/CreatureTypes.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Panel.h"
#include "game/Weapons.h"
#include "game/screens/GameScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TitleScreen.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

EpisodeEntry EpisodeTable[kMaxEpisodes] = {};
int EpisodeCount = 0;
Bitmap EpisodeImages[kMaxEpisodes];
Bitmap GameMapImage;
Bitmap MessageImage;
bool EpisodeEverStarted = false;

namespace {

// Read in this order, which is also the order of the table. When two lists name the same folder,
// the earlier one wins.
constexpr const char* kEpisodeLists[] = {"Levels\\Levels.txt", "Levels\\Levels01.txt",
                                         "Levels\\Levels02.txt", "Levels\\Levels03.txt",
                                         "Levels\\Levels04.txt"};

// A picture converted to 16 bits per pixel at its own size; 0 when it cannot be loaded
// (target then empty).
int LoadPicture16(const char* path, Bitmap& target) {
    target.Free();
    Bitmap picture;
    if (!picture.Load(path))
        return 0;
    target.Allocate(picture.width, picture.height, 16);
    target.Convert(picture);
    // A picture that was read but got no pixel buffer counts as a failure too.
    return target.pixels ? 1 : 0;
}

// The episode's AddonType text and Path, as its episode.ini gave them, name the folder its
// file count is recorded in.
void EpisodeDataFolder(std::string& addonText, std::string& path) {
    addonText = EpisodeSettings.addonText;
    path = EpisodeSettings.path;
}

// Everything a session loads besides its screens: the creature sets and the creatures, the
// weapons with their projectiles, the map pictures, the HUD surfaces and the episode.
void ReleaseSessionData() {
    // Also runs after a start that stopped halfway, so every call here has to cope with data that
    // was never loaded. The creatures go before UnloadEpisode frees the levels.
    ReleaseCreatureAnimations();
    FreeHeroCreature();
    FreeAllLevelCreatures();
    ReleaseWeapons();
    GameMapImage.Free();
    MessageImage.Free();
    ReleaseHudSurfaces();
    UnloadEpisode();
}

// A failed start: the load callback goes, what was loaded so far is released as the end of
// a session releases it, and the player is back on the title screen, which reloads the
// episode list and the backgrounds.
int AbandonStart(const char* folder, const char* what) {
    // The result is always 0, so StartEpisode can return this call directly.
    LogPrint("Episode %s not started: %s\n", folder, what);
    SetLoadCallback(nullptr);
    ReleaseSessionData();
    ResetToRootScreen();
    return 0;
}

// ReadEpisodeIni limits the border but not the world start, so StartEpisode checks it here before
// using it as a level position. Column 79 is the last one allowed, row 39 the last row.
bool OnTheMap(int column, int row) {
    return column >= 0 && column < kMapColumns && row >= 0 && row < kMapRows;
}

}  // namespace

void LoadEpisodeList() {
    // Count, entries and previews are reset together, so the list can be loaded again after
    // StartEpisode has freed the previews.
    EpisodeCount = 0;
    for (EpisodeEntry& e : EpisodeTable) e = EpisodeEntry{};
    for (Bitmap& b : EpisodeImages) b.Free();
    for (const char* list : kEpisodeLists) {
        const DataFilePtr text(LoadDataFile(list));
        if (!text)
            continue;
        for (const char* p = blocktext::FindKey("EPISODE", text.get(), nullptr); p;
             p = blocktext::FindKey("EPISODE", p, nullptr)) {
            // AddEpisode gets the position of the record; FindBlock then moves past its block, and
            // the search goes on from there. If it finds no block, the rest of this list is
            // skipped, but the next list is still read.
            AddEpisode(p);
            p = blocktext::FindBlock(p);
            if (!p)
                break;
        }
    }
}

void AddEpisode(const char* block) {
    // As large as the table's field and filled with zeros, so the memcpy below can copy the whole
    // array, terminator included.
    char folder[sizeof EpisodeEntry::folder] = {};
    if (const char* end = blocktext::FindBlock(block)) {
        char key[blocktext::kMaxKeyword + 1];
        for (const char* p = blocktext::NextKey(block, end, key); p;
             p = blocktext::NextKey(p, end, key)) {
            if (strcasecmp(key, "PATH") == 0) {
                blocktext::ReadLineValue(p, folder, 1);
                break;
            }
        }
    }
    // Compared without regard to case. This comes before the check for a full table, so a repeated
    // folder is passed over silently and not logged as dropped.
    for (int i = 0; i < EpisodeCount; ++i)
        if (strcasecmp(EpisodeTable[i].folder, folder) == 0)
            return;
    // The table has sixteen entries; a longer list would run past it.
    if (EpisodeCount >= kMaxEpisodes) {
        LogPrint("Episode list full, episode %s dropped\n", folder);
        return;
    }
    EpisodeEntry& entry = EpisodeTable[EpisodeCount];
    std::memcpy(entry.folder, folder, sizeof entry.folder);
    char key[96];
    // Folder "Castle" gives the key "Episode_Castle", under which GameTexts holds the name to
    // display.
    std::snprintf(key, sizeof key, "Episode_%s", folder);
    char16_t wideKey[96];
    WidenString(key, wideKey);
    const char16_t* name = GameTexts.Get(wideKey);
    std::span<char16_t> out(entry.displayName);
    // One place is kept for the terminator, so a longer name is cut. If no text was found, n stays
    // 0 and the name is empty.
    std::size_t n = 0;
    for (; name && name[n] && n + 1 < out.size(); ++n) out[n] = name[n];
    out[n] = 0;
    char image[96];
    std::snprintf(image, sizeof image, "Levels\\%s\\image.jpg", folder);
    // The result is not needed: an episode without a preview stays in the list with an empty
    // picture. The count goes up only afterwards, so entry and picture land at the same index.
    LoadPicture16(image, EpisodeImages[EpisodeCount]);
    ++EpisodeCount;
}

// Returns an empty string for a path that is refused. Add-on text "2" and path "Levels\Castle"
// give "DATA2\Levels\Castle\progress_files.ini"; an empty add-on text gives the folder "DATA".
std::string ProgressFilePath(std::string_view addonText, std::string_view path) {
    // The add-on text is the decimal number of the add-on type.
    for (char c : addonText)
        if (!(c >= '0' && c <= '9') && c != '-')
            return {};
    if (!path.empty() && (path.front() == '\\' || path.front() == '/'))
        return {};
    // Each component of the path must stay inside the data folder: no "..", no drive.
    std::size_t start = 0;
    // With <= an empty last component is still looked at, and the loop ends because start then
    // becomes size + 1. "Levels\..\x" is refused at its second component, while "a..b" passes,
    // since only a whole component of ".." counts.
    while (start <= path.size()) {
        std::size_t stop = path.find_first_of("\\/", start);
        if (stop == std::string_view::npos)
            stop = path.size();
        const std::string_view part = path.substr(start, stop - start);
        if (part == ".." || part.find(':') != std::string_view::npos)
            return {};
        start = stop + 1;
    }
    std::string name = "DATA";
    name.append(addonText).append("\\").append(path).append("\\progress_files.ini");
    // Too long a name is refused, not cut, because a cut name would mean a different file.
    if (name.size() > 255)
        return {};
    return name;
}

int WriteProgressFile(std::string_view addonText, std::string_view path, int count) {
    const std::string name = ProgressFilePath(addonText, path);
    if (name.empty()) {
        LogPrint("File count not recorded: episode path '%.*s' leaves the data folder\n",
                 static_cast<int>(path.size()), path.data());
        return 0;
    }
    const std::string target = platform::ResolveForWrite(name);
    // The longest int takes 11 characters, so with the dot and the terminator the text fits and n
    // is its full length. A count of 412 is written as "412.", and ParseFileCount stops at the
    // dot.
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d.", count);
    if (target.empty() ||
        !platform::WriteFileAtomic(target, std::string_view(text, static_cast<std::size_t>(n)))) {
        LogPrint("Can't write file '%s'\n", name.c_str());
        return 0;
    }
    return 1;
}

int ParseFileCount(std::string_view text) {
    // std::from_chars does not skip leading blanks, so that is done here.
    std::size_t at = 0;
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    long long value = 0;
    const auto [rest, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // Only a number too large for long long gets here, and value is then still 0, so the sign is
    // taken from the text: twenty nines give INT_MAX, the same with a minus gives 0.
    if (error == std::errc::result_out_of_range)
        return text[at] == '-' ? 0 : INT_MAX;
    // Empty text, text without a number and negative numbers all mean that no count is known.
    if (error != std::errc{} || value < 0)
        return 0;
    // 3000000000 fits long long but not int, and becomes 2147483647.
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

int StartEpisode(const char* folder, const char16_t* displayName, int heroType) {
    if (!folder)
        folder = "";
    // 1. The previews and the shop picture are loaded again by the title screen.
    for (Bitmap& b : EpisodeImages) b.Free();
    ShopBackground.Free();
    // 2.
    ResetGameState();
    // 3.
    ResetLoadCounter();
    LogPrint("\n\n\nLoad game episode %s\n", folder);
    // 4. The file count the last start of this episode recorded.
    char path[128];
    std::snprintf(path, sizeof path, "Levels\\%s\\progress_files.ini", folder);
    // Stays 0 when no count was recorded. LastDataFileSize refers to the latest load, so no other
    // file may be loaded between the two calls.
    int expected = 0;
    if (const DataFilePtr count{LoadDataFile(path)})
        expected = ParseFileCount(
            std::string_view(count.get(), static_cast<std::size_t>(LastDataFileSize())));
    // 5.
    TheLoadScreen.filesLoaded = 0;
    TheLoadScreen.filesExpected = expected;
    SwitchToScreen(&TheLoadScreen, 0);
    // Set only after the counters and the screen are ready. It stays in place until step 12 or
    // AbandonStart removes it.
    SetLoadCallback(LoadScreenCallback);
    // 6.
    GameFrameCounter = 0;
    HeroTypeToLoad = heroType;
    // 7.
    {
        const std::uint32_t started = platform::TimeMs();
        char monstersPath[128];
        std::snprintf(monstersPath, sizeof monstersPath, "Levels\\%s\\Monsters.ini", folder);
        if (!LoadCreatures(monstersPath))
            return AbandonStart(folder, "the creatures are missing");
        LogPrint("Creatures loaded %d\n\n", static_cast<int>(platform::TimeMs() - started));
    }
    // 8.
    const std::uint32_t weaponsFrom = platform::TimeMs();
    if (!LoadWeapons())
        return AbandonStart(folder, "the weapons could not be loaded");
    LogPrint("Weapon loaded %d\n\n", int(platform::TimeMs() - weaponsFrom));
    // 9.
    if (folder[0]) {
        char iniPath[128];
        std::snprintf(iniPath, sizeof iniPath, "Levels\\%s\\episode.ini", folder);
        LoadEpisode(iniPath);
    } else {
        // Without a folder LoadEpisode falls back to LastEpisodeIniPath.
        LoadEpisode(nullptr);
    }
    // LoadEpisode returns nothing, so this flag is the only sign that it got to its end.
    if (!EpisodeLoaded)
        return AbandonStart(folder, "the episode data is missing");
    if (!OnTheMap(EpisodeSettings.worldStartColumn, EpisodeSettings.worldStartRow))
        return AbandonStart(folder, "the world start lies outside the map");
    // 10.
    if (!DigitsFrames.Init("fonts\\digits.frm") || !SpritesFrames.Init("sprites\\sprites.frm") ||
        !PanelFrames.Init("panel\\PanelSprites.frm"))
        return AbandonStart(folder, "a sprite table is missing");
    // 11.
    if (!LoadPicture16("map\\gamemap.bmp", GameMapImage) ||
        !LoadPicture16("map\\message.bmp", MessageImage))
        return AbandonStart(folder, "a map picture is missing");
    // 12.
    const int loaded = GetLoadCounter();
    LogPrint("Episode includes %d files\n\n", loaded);
    // The count has been read by now, so whatever the later steps load is not part of the recorded
    // number.
    SetLoadCallback(nullptr);
    // 13. Recorded for the next start of this episode.
    std::string addonText;
    std::string dataPath;
    EpisodeDataFolder(addonText, dataPath);
    // Must follow LoadEpisode, whose settings supply both texts. A failed write is only logged and
    // the game starts all the same.
    WriteProgressFile(addonText, dataPath, loaded);
    // 14. The hero faces right at the start.
    SwitchLevel(EpisodeSettings.worldStartColumn, EpisodeSettings.worldStartRow,
                EpisodeSettings.playerStartX, EpisodeSettings.playerStartY);
    if (!CreateCreature(EpisodeSettings.worldStartColumn, EpisodeSettings.worldStartRow,
                        EpisodeSettings.playerStartX, EpisodeSettings.playerStartY, heroType, 1))
        LogPrint("The hero (type %d) cannot be created at the world start\n", heroType);
    // 15.
    std::snprintf(GameState.folder, sizeof GameState.folder, "Levels\\%s", folder);
    // Copies as AddEpisode does: a null name gives an empty one, a long one is cut with room for
    // the terminator.
    std::size_t n = 0;
    for (; displayName && displayName[n] && n + 1 < std::size(GameState.displayName); ++n)
        GameState.displayName[n] = displayName[n];
    GameState.displayName[n] = 0;
    GameState.lives = 1;
    GameState.heroType = heroType;
    GameState.startTime = platform::TimeMs();
    GameSubState = SubStatePlaying;
    // 16.
    SwitchToScreen(&TheGameScreen, 0);
    LoadHudSurfaces();
    // Set only once level, screen and HUD are in place; an abandoned start returns long before
    // this.
    SessionRunning = true;
    EpisodeEverStarted = true;
    // 17.
    LogPrint("\n");
    LogPrint("-----------------------------\n");
    LogPrint("Game started\n");
    ReportVideoMemory(0);
    LogPrint("-----------------------------\n");
    return 1;
}

void EndSession(int finished) {
    // 1.
    SessionRunning = false;
    GameState.endTime = platform::TimeMs();
    // 2.-4. The creatures go with their levels; the weapons with their descriptions and
    //       projectiles.
    ReleaseSessionData();
    // 5. An index outside the table (-1 before any episode was chosen) marks nothing.
    if (finished) {
        const int index = GameState.episodeIndex;
        // The limit is the fixed kEpisodeCount, not EpisodeCount, which is the length of the list
        // just now.
        if (index >= 0 && index < kEpisodeCount)
            Settings.EpisodeProgress[index] = 1;
        else
            LogPrint("Episode index %d has no progress flag\n", index);
        // Only a finished episode stops the music here; after an unfinished one it is left alone.
        FXStopMusic(0);
    }
}
