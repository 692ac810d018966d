// The episode list, the start and end of a game session and the loading screen.
#include <climits>

#include "Engine/FramesHolder.h"
#include "EpisodeStartFixture.h"
#include "engine/FakeMusicBackend.h"
#include "game/Level.h"
#include "game/screens/GameScreen.h"
#include "game/screens/LoadingScreen.h"
#include "platform/Audio.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

// The three colours differ, so one pixel read from the back buffer tells which of the loading
// screen's pictures was drawn there.
constexpr std::uint32_t kEmptyBarColour = 0x102030;
constexpr std::uint32_t kFullBarColour = 0xE0C040;
constexpr std::uint32_t kLoadingColour = 0x305070;

// Each test writes its data files first, then walks to the menu and calls the start or end of a
// session directly. Globals the base fixture does not reset, such as EpisodeEverStarted, keep
// their value from test to test, so a test that depends on one sets it itself.
class EpisodesTest : public EpisodeStartFixture {
protected:
    void SetUp() override {
        // Castle and Forest have a display name here; Mines has none, which the list test uses for
        // the fallback name "###".
        SetUpWithTexts(
            "Loading =Loading:>Episode_Castle =The Castle:>Episode_Forest =The Forest:>");
        // The sub-state is a variable of its own, so clearing GameState in SetUpWithTexts does not
        // reset it.
        GameSubState = SubStatePlaying;
    }

    static void WriteList(const std::string& name, const std::string& text) {
        fs::create_directories("Levels");
        testsupport::WriteFile("Levels/" + name, text);
    }

    // Everything StartEpisode loads for the episode "Castle", with the loading screen's
    // pictures.
    static void WriteEpisodeFiles() {
        // This overload hides the base's function of the same name, so the base one must be called
        // with its class name.
        EpisodeStartFixture::WriteEpisodeFiles("Castle");
        // The files hold BMP data under .jpg names. The bar pictures are 800 wide, the full width
        // of the bar, so a bar width in pixels is also a column on the screen.
        testsupport::WriteFile("Pics/Loading.jpg", SolidBmp(800, 600, kLoadingColour));
        testsupport::WriteFile("Pics/ProgressBar1.jpg", SolidBmp(800, 80, kEmptyBarColour));
        testsupport::WriteFile("Pics/ProgressBar2.jpg", SolidBmp(800, 80, kFullBarColour));
    }

    // The episode's settings; its Path names the folder the file count is recorded in.
    static void WriteEpisodeIni(const std::string& path) {
        // Overwrites the episode.ini that WriteEpisodeFiles wrote, so it has to be called after
        // it.
        testsupport::WriteFile("Levels/Castle/episode.ini",
                               "[Kestrunde]\nPath = " + path + "\nBorder = 0,0,1,1\n");
    }

    // Title, menu, as the program gets to the episode start.
    void StartFromMenu() {
        // The way to the menu reads the episode list, so a test that needs one writes it before
        // this call. The log is cleared afterwards, so that later searches find just what the
        // start itself logged.
        StartAtMenu();
        folder.ClearLog();
    }
};

TEST_F(EpisodesTest, ListsAreReadInOrderAndAFolderIsListedOnce) {
    // Castle alone gets a preview picture; the other entries cover the case without one.
    fs::create_directories("Levels/Castle");
    testsupport::WriteFile("Levels/Castle/image.jpg", SolidBmp(28, 20, 0xFF0000));
    // Levels.txt is missing; 01 and 03 are read, in that order. Keys besides *PATH are
    // ignored, and a folder named again in another case is skipped.
    WriteList("Levels01.txt",
              "*EPISODE\n{\n *NAME ignored\n *PATH Castle\n}\n*EPISODE\n{\n *PATH Mines\n}\n");
    // The first block repeats Castle and is skipped. The second has no *PATH but still takes an
    // entry, with an empty folder. The third has a tab before the key and two spaces after it. Two
    // entries from each list make the four expected below.
    WriteList("Levels03.txt",
              "*EPISODE {\n *PATH CASTLE\n}\n*EPISODE {\n *NOPATH x\n}\n"
              "*EPISODE\n{\n\t*PATH  Forest\n}\n");
    LoadEpisodeList();
    ASSERT_EQ(EpisodeCount, 4);
    struct Row {
        const char* folder;
        const char16_t* name;
        int imageWidth;  // 0: no picture
    };
    // A folder without a matching Episode_ text, the empty one included, shows "###" as its name.
    const Row rows[] = {{"Castle", u"The Castle", 28},
                        {"Mines", u"###", 0},
                        {"", u"###", 0},
                        {"Forest", u"The Forest", 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(EpisodeTable[i].folder, rows[i].folder);
        EXPECT_EQ(std::u16string(EpisodeTable[i].displayName), rows[i].name);
        EXPECT_EQ(EpisodeImages[i].width, rows[i].imageWidth);
        if (rows[i].imageWidth)
            EXPECT_EQ(EpisodeImages[i].bits, 16);
        else
            EXPECT_EQ(EpisodeImages[i].pixels, nullptr);
    }
    // The preview is converted to the 16-bit 565 format on loading, so the colour is compared
    // after the same conversion.
    EXPECT_EQ(EpisodeImages[0].Pixel16(3, 3), To565(0xFF0000));

    // A second read starts from an empty table.
    fs::remove("Levels/Levels03.txt");
    LoadEpisodeList();
    EXPECT_EQ(EpisodeCount, 2);
    EXPECT_EQ(EpisodeTable[2].folder[0], '\0');
    // No list at all: an empty table.
    fs::remove("Levels/Levels01.txt");
    LoadEpisodeList();
    EXPECT_EQ(EpisodeCount, 0);
}

TEST_F(EpisodesTest, TheTitleReadsTheListAndTheTableStopsAtSixteen) {
    std::string text;
    // E0 to E19 are four more than the table holds: E15 is the last one kept and E16 the first one
    // dropped, which is the name the log must show.
    for (int i = 0; i < 20; ++i) text += "*EPISODE\n{\n*PATH E" + std::to_string(i) + "\n}\n";
    WriteList("Levels.txt", text);
    // Showing the title reads the list by itself; LoadEpisodeList is not called here.
    SwitchToScreen(&TheTitleScreen, 0);
    ASSERT_EQ(EpisodeCount, kMaxEpisodes);
    EXPECT_STREQ(EpisodeTable[15].folder, "E15");
    EXPECT_NE(folder.log().find("Episode list full, episode E16 dropped"), std::string::npos);
    // A long folder name is cut to the entry's 35 characters.
    WriteList("Levels.txt", "*EPISODE\n{\n*PATH " + std::string(60, 'x') + "\n}\n");
    LoadEpisodeList();
    ASSERT_EQ(EpisodeCount, 1);
    EXPECT_EQ(std::string(EpisodeTable[0].folder), std::string(35, 'x'));
}

TEST_F(EpisodesTest, ProgressFilePathStaysInsideTheDataFolder) {
    // Nothing in this path is forbidden but its length: "DATA\", 240 letters and
    // "\progress_files.ini" make 5 + 240 + 19 = 264 characters.
    const std::string longPath(240, 'a');
    struct Row {
        const char* addon;
        const char* path;
        const char* expected;  // "" = refused
    };
    // The addon is appended to "DATA" and checked like the path. Two dots are refused as a whole
    // path component, with either slash and also at the end, but not inside a name such as "a..b".
    // Rooted paths and drive letters are refused too.
    const Row rows[] = {
        {"", "Levels\\Castle", "DATA\\Levels\\Castle\\progress_files.ini"},
        {"2", "Levels\\Castle", "DATA2\\Levels\\Castle\\progress_files.ini"},
        {"", "Levels\\a..b", "DATA\\Levels\\a..b\\progress_files.ini"},
        {"", "..\\..\\home", ""},
        {"", "Levels\\..\\..\\x", ""},
        {"", "Levels/../x", ""},
        {"", "Levels\\..", ""},
        {"", "\\etc", ""},
        {"", "/etc", ""},
        {"", "C:\\Windows", ""},
        {"..", "Levels\\Castle", ""},
        {"", longPath.c_str(), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(ProgressFilePath(r.addon, r.path), r.expected);
    }
}

TEST_F(EpisodesTest, FileCountIsTheLeadingNumber) {
    struct Row {
        const char* text;
        int expected;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "3
    // 7" gives 3. A sign is no digit, so "-5." and "+4" give 0. A number too large for an int is
    // held at INT_MAX, from 2147483648, one above it, onwards.
    const Row rows[] = {{"57.", 57},
                        {"  12\r\n", 12},
                        {"", 0},
                        {"abc", 0},
                        {"-5.", 0},
                        {"3 7", 3},
                        {"0.", 0},
                        {"+4", 0},
                        {"99999999999999999999", INT_MAX},
                        {"2147483648", INT_MAX}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseFileCount(r.text), r.expected);
    }
}

TEST_F(EpisodesTest, StartEpisodeResetsTheStateRecordsTheFileCountAndLogs) {
    WriteEpisodeFiles();
    // The old count is read from the episode's own folder, while the new one is written below
    // DATA, so both values can be checked after the start.
    testsupport::WriteFile("Levels/Castle/progress_files.ini", "40.");
    WriteList("Levels.txt", "*EPISODE\n{\n*PATH Castle\n}\n");
    StartFromMenu();
    ASSERT_EQ(EpisodeCount, 1);
    // The shop picture must be there now, or finding it gone after the start would prove nothing.
    ASSERT_NE(ShopBackground.pixels, nullptr);
    // What a previous session left behind.
    GameState.score = 500;
    GameState.lives = 3;
    GameState.keysFound = 2;
    GameState.hasMap = 1;
    GameState.itemsFound = 7;
    GameState.cheaterCount = 1;
    GameState.episodeIndex = 4;
    GameSubState = SubStateExitMenu;
    GameFrameCounter = 99;

    // Moves the clock on, so that a start time left at zero would lie below "before" and be
    // noticed.
    platform::AdvanceVirtualTime(1000);
    const std::uint32_t before = platform::TimeMs();
    ASSERT_EQ(StartEpisode("Castle", u"The Castle", 2), 1);
    EXPECT_TRUE(SessionRunning);
    EXPECT_TRUE(EpisodeEverStarted);
    EXPECT_EQ(GameState.score, 0);
    // A new session begins with one life, unlike the other counters here, which go to zero.
    EXPECT_EQ(GameState.lives, 1);
    EXPECT_EQ(GameState.keysFound, 0);
    EXPECT_EQ(GameState.hasMap, 0);
    EXPECT_EQ(GameState.itemsFound, 0);
    EXPECT_EQ(GameState.cheaterCount, 0);
    EXPECT_EQ(GameState.episodeIndex, 4) << "kept until the episode screen sets it";
    EXPECT_EQ(GameState.heroType, 2);
    EXPECT_STREQ(GameState.folder, "Levels\\Castle");
    EXPECT_EQ(std::u16string(GameState.displayName), u"The Castle");
    EXPECT_GE(GameState.startTime, before);
    EXPECT_EQ(GameSubState, SubStatePlaying);
    EXPECT_EQ(GameFrameCounter, 0u);
    // The previews and the shop picture are freed; the episode's pictures and tables loaded.
    EXPECT_EQ(EpisodeImages[0].pixels, nullptr);
    EXPECT_EQ(ShopBackground.pixels, nullptr);
    EXPECT_EQ(GameMapImage.width, 40);
    EXPECT_EQ(GameMapImage.bits, 16);
    EXPECT_EQ(MessageImage.width, 20);
    EXPECT_EQ(DigitsFrames.Count(), 1);
    EXPECT_EQ(PanelFrames.Count(), 1);
    // The loading screen was shown with the recorded count.
    EXPECT_EQ(TheLoadScreen.filesExpected, 40);
    // The game screen is shown over the loading screen.
    EXPECT_EQ(CurrentScreen(), &TheGameScreen);
    // The loading screen stays on the stack under the game screen, with the menu below it.
    EXPECT_EQ(ScreenStackEntry(ScreenStackTop() - 1), &TheLoadScreen);
    EXPECT_EQ(ScreenStackEntry(ScreenStackTop() - 2), &TheMenuScreen);

    // Files counted from the reset: the count file, the loading screen's three pictures,
    // Monsters.ini, CreaturesHP.ini and the hero's animation set, each weapon's shot set,
    // its picture and its level-0 description, the episode.ini (read again for its lifts
    // and its teleports), the three sprite tables and the two map pictures.
    const int files = GetLoadCounter();
    // The terms follow the list above: 4 is the count file and three pictures, then 3 for the
    // creatures, 3 per weapon, 3 reads of episode.ini, 3 sprite tables and 2 map pictures. Files
    // are counted per read, so the one shot.bmp that the weapons share counts once for each
    // weapon.
    EXPECT_EQ(files, 4 + 3 + kWeaponCount * 3 + 3 + 3 + 2);
    EXPECT_EQ(testsupport::ReadFile("DATA/Levels/Castle/progress_files.ini"),
              std::to_string(files) + ".");
    const std::string& log = folder.log();
    const auto load = log.find("\n\n\nLoad game episode Castle\n");
    const auto count = log.find("Episode includes " + std::to_string(files) + " files\n\n");
    const auto started = log.find("-----------------------------\nGame started\n");
    EXPECT_NE(load, std::string::npos) << log;
    EXPECT_NE(count, std::string::npos) << log;
    EXPECT_NE(started, std::string::npos) << log;
    // The count can be logged once loading is over, so its line must stand between the start of
    // loading and "Game started".
    EXPECT_LT(load, count);
    EXPECT_LT(count, started);

    // The callback is gone: loading more files no longer moves the bar.
    const int shown = TheLoadScreen.filesLoaded;
    // Each temporary releases its file at the end of the statement. Eight loads are twice the
    // callback's drawing interval of four.
    for (int i = 0; i < 8; ++i) DataFilePtr{LoadDataFile("map\\message.bmp")};
    EXPECT_EQ(TheLoadScreen.filesLoaded, shown);
}

TEST_F(EpisodesTest, StartEpisodeEndsWithTheHeroInTheWorldStartLevel) {
    WriteEpisodeFiles();
    // Replaces the default settings: the border now takes in the start cell (2,1), and the hero's
    // position is given.
    testsupport::WriteFile("Levels/Castle/episode.ini",
                           "[Kestrunde]\nPath = Levels\\Castle\nBorder = 0,0,3,3\n"
                           "World start = 2,1\nPlayer start = 240,320\n");
    WriteList("Levels.txt", "*EPISODE\n{\n*PATH Castle\n}\n");
    StartFromMenu();
    ASSERT_EQ(StartEpisode("Castle", u"The Castle", 2), 1);
    EXPECT_EQ(CurrentMapColumn, 2);
    EXPECT_EQ(CurrentMapRow, 1);
    ASSERT_NE(CurrentLevel, nullptr);
    // The level table is stored row by row. With 80 columns, column 2 of row 1 is entry 2 + 1 * 80
    // = 82.
    EXPECT_EQ(CurrentLevel, LevelTable[2 + 1 * kMapColumns].get());
    ASSERT_NE(HeroCreature, nullptr);
    EXPECT_EQ(HeroCreature->type, 2);
    EXPECT_EQ(HeroCreature->x, 240);
    EXPECT_EQ(HeroCreature->y, 320);
    EXPECT_EQ(HeroCreature->pParentLevel, CurrentLevel);
    EXPECT_EQ(RecentLevels[0], CurrentLevel);
    EXPECT_NE(folder.log().find("Level switched to (2,1)\n"), std::string::npos);
    // Ending the session must also clear the two global pointers, since the hero and the level
    // they point to are gone.
    EndSession(0);
    EXPECT_EQ(HeroCreature, nullptr);
    EXPECT_EQ(CurrentLevel, nullptr);
}

TEST_F(EpisodesTest, AFailedStartRemovesTheCallbackAndReturnsToTheTitle) {
    WriteEpisodeFiles();
    struct Row {
        const char* missing;
        const char* reason;
    };
    // One file is taken away per row, from different stages of the start. Both creature lists
    // share one reason in the log.
    const Row rows[] = {{"map/message.bmp", "a map picture is missing"},
                        {"sprites/sprites.frm", "a sprite table is missing"},
                        {"Levels/Castle/Monsters.ini", "the creatures are missing"},
                        {"Creatures/CreaturesHP.ini", "the creatures are missing"},
                        {"Weapon/bt_arrow0.ini", "the weapons could not be loaded"},
                        {"Levels/Castle/episode.ini", "the episode data is missing"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.missing);
        // Puts back the file the previous row removed, so that exactly one is missing each time.
        WriteEpisodeFiles();
        fs::remove(r.missing);
        StartFromMenu();
        EXPECT_EQ(StartEpisode("Castle", u"The Castle", 1), 0);
        EXPECT_FALSE(SessionRunning);
        EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
        EXPECT_EQ(ScreenStackTop(), 1);
        EXPECT_EQ(GameMapImage.pixels, nullptr);
        EXPECT_NE(folder.log().find(std::string("Episode Castle not started: ") + r.reason),
                  std::string::npos)
            << folder.log();
        // A failed start has read only part of the files; recording that count would make the next
        // loading bar fill too early.
        EXPECT_FALSE(fs::exists("DATA/Levels/Castle/progress_files.ini"));
        const int shown = TheLoadScreen.filesLoaded;
        // This picture is present in all rows, while message.bmp is missing in the first. Loading
        // a missing file would not move the count even with the callback still set, so it could
        // not show that the callback is gone.
        for (int i = 0; i < 8; ++i) DataFilePtr{LoadDataFile("map\\gamemap.bmp")};
        EXPECT_EQ(TheLoadScreen.filesLoaded, shown);
        // What was loaded before the failure is released as the end of a session does.
        EXPECT_EQ(WeaponAnimations[1].surfaceCount, 0);
        EXPECT_EQ(WeaponDescs[1][0].strength, 0);
        EXPECT_EQ(EpisodeLoaded, 0);
        EXPECT_EQ(CurrentLevel, nullptr);
        EXPECT_EQ(HeroCreature, nullptr);
    }
}

TEST_F(EpisodesTest, AWorldStartOutsideTheMapFailsTheStart) {
    // 80 and 40 are one past the last column and row. Column and row must be checked separately:
    // 80,0 would give table entry 80, which is really (0,1), and -1,3 would give 239, which is
    // (79,2). With the last pair the index calculation itself would overflow an int.
    for (const char* start : {"80,0", "0,40", "-1,3", "2147483647,-2147483648"}) {
        SCOPED_TRACE(start);
        WriteEpisodeFiles();
        testsupport::WriteFile("Levels/Castle/episode.ini",
                               std::string("[Kestrunde]\nPath = Levels\\Castle\nBorder = 0,0,1,1\n"
                                           "World start = ") +
                                   start + "\n");
        StartFromMenu();
        EXPECT_EQ(StartEpisode("Castle", u"The Castle", 1), 0);
        EXPECT_FALSE(SessionRunning);
        EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
        EXPECT_EQ(CurrentLevel, nullptr);
        EXPECT_EQ(HeroCreature, nullptr);
        EXPECT_NE(folder.log().find("Episode Castle not started: the world start lies outside"),
                  std::string::npos)
            << folder.log();
    }
}

TEST_F(EpisodesTest, AFolderNameThatLeavesTheDataFolderRecordsNothing) {
    WriteEpisodeFiles();
    // The target folders exist beforehand, so a count file that does not appear means the path was
    // refused, not that a folder was lacking.
    fs::create_directories("DATA/Levels");
    fs::create_directories("outside");
    // An episode.ini whose Path would name ./outside beside the data folder.
    WriteEpisodeIni("..\\..\\outside");
    StartFromMenu();
    // A refused count file does not fail the start; the episode runs and only the recording is
    // left out.
    ASSERT_EQ(StartEpisode("Castle", u"Bad", 1), 1);
    EXPECT_FALSE(fs::exists("outside/progress_files.ini"));
    EXPECT_FALSE(fs::exists("DATA/outside/progress_files.ini"));
    EXPECT_NE(folder.log().find("File count not recorded"), std::string::npos);
    // With no count file the loading screen expected 0 files, counted as 1 once drawn.
    EXPECT_EQ(TheLoadScreen.filesExpected, 1);
}

TEST_F(EpisodesTest, EndSessionMarksProgressOnlyWhenFinished) {
    FakeMusicBackend music;
    // Declared after the backend it refers to, so it is destroyed first.
    const MusicSession session(music);
    fs::create_directories("Music");
    testsupport::WriteFile("Music/Music.ini", "*MUSIC Forest\n{\n *FILE forest.mod\n}\n");
    testsupport::WriteFile("Music/forest.mod", "forest");
    // Zero means success here, unlike StartEpisode, which returns 1.
    ASSERT_EQ(FXInit(nullptr), 0);

    WriteEpisodeFiles();
    StartFromMenu();
    struct Row {
        int finished;
        int episodeIndex;
        bool marked;
        bool musicStops;
    };
    // The rows are a session given up, one finished, and one finished without an episode index.
    // Finishing stops the music, giving up lets it play on, and an index of -1 must not be used to
    // write into the progress table.
    const Row rows[] = {{0, 3, false, false}, {1, 3, true, true}, {1, -1, false, true}};
    for (const Row& r : rows) {
        // Gives each row its own number in the trace: 3, 103 and 99.
        SCOPED_TRACE(r.finished * 100 + r.episodeIndex);
        // The second row sets this mark; without the reset the third would find it and fail.
        Settings.EpisodeProgress[3] = 0;
        // Set before the start, which leaves the index alone, so EndSession still finds it.
        GameState.episodeIndex = r.episodeIndex;
        ASSERT_EQ(StartEpisode("Castle", u"The Castle", 1), 1);
        FXPlayMusic("Forest", 0, 1);
        ASSERT_EQ(music.Audible(), "forest");
        GameState.score = 1234;
        // Lets time pass within the session, so that its end time differs from the time it
        // started.
        platform::AdvanceVirtualTime(500);
        EndSession(r.finished);
        EXPECT_FALSE(SessionRunning);
        EXPECT_EQ(GameState.endTime, platform::TimeMs());
        EXPECT_EQ(GameState.score, 1234) << "kept for the screens after the session";
        EXPECT_EQ(GameMapImage.pixels, nullptr);
        EXPECT_EQ(MessageImage.pixels, nullptr);
        EXPECT_EQ(Settings.EpisodeProgress[3], r.marked ? 1 : 0);
        EXPECT_EQ(music.Audible(), r.musicStops ? "" : "forest");
    }
}

TEST_F(EpisodesTest, TheMenuMarksTheEpisodeIndexUntilAnEpisodeWasStarted) {
    WriteEpisodeFiles();
    // Set by any successful start, also in an earlier test of the same process, so it is cleared
    // here to begin as a fresh program does.
    EpisodeEverStarted = false;
    GameState.episodeIndex = 5;
    StartFromMenu();
    EXPECT_EQ(GameState.episodeIndex, -1);
    // A start that fails starts nothing.
    fs::remove("map/message.bmp");
    // Given a value again, so that the -1 found later must come from the second visit to the menu.
    GameState.episodeIndex = 5;
    ASSERT_EQ(StartEpisode("Castle", u"The Castle", 1), 0);
    EXPECT_FALSE(EpisodeEverStarted);
    StartFromMenu();
    EXPECT_EQ(GameState.episodeIndex, -1);
    WriteEpisodeFiles();
    GameState.episodeIndex = 2;
    ASSERT_EQ(StartEpisode("Castle", u"The Castle", 1), 1);
    // The flag outlasts the session, so the menu now leaves the index at 2, the episode last
    // played.
    EndSession(0);
    StartFromMenu();
    EXPECT_EQ(GameState.episodeIndex, 2);
}

TEST_F(EpisodesTest, LoadingBarFollowsTheFileCount) {
    struct Row {
        int loaded;
        int expected;
        int width;
    };
    // The width is loaded * 800 / expected, kept within 0 and 800: 50 of 200 gives 200, and 300 of
    // 200 stops at 800. An expected count of 0 is taken as 1, so 1 of 0 fills the bar. INT_MAX *
    // 800 does not fit an int, so the last row needs wider arithmetic or an earlier limit.
    const Row rows[] = {{50, 200, 200}, {300, 200, 800}, {0, 0, 0},
                        {1, 0, 800},    {-3, 10, 0},     {INT_MAX, 3, 800}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.loaded);
        TheLoadScreen.filesLoaded = r.loaded;
        TheLoadScreen.filesExpected = r.expected;
        EXPECT_EQ(TheLoadScreen.BarWidth(), r.width);
    }

    WriteEpisodeFiles();
    // An optional picture: WriteEpisodeFiles leaves it out, and the callback test below runs
    // without it.
    testsupport::WriteFile("Pics/tollum.jpg", SolidBmp(100, 50, 0x00FF00));
    StartFromMenu();
    SwitchToScreen(&TheLoadScreen, 0);
    TheLoadScreen.filesLoaded = 50;
    TheLoadScreen.filesExpected = 200;
    Frame();
    EXPECT_EQ(BackPixel(10, 100), To565(kLoadingColour));
    // 50 of 200 files make the bar 200 pixels wide, so column 199 is the last full one and column
    // 200 the first empty one.
    EXPECT_EQ(BackPixel(199, 340), To565(kFullBarColour));
    EXPECT_EQ(BackPixel(200, 340), To565(kEmptyBarColour));
    EXPECT_EQ(BackPixel(799, 379), To565(kEmptyBarColour));
    // "Pics\tollum.jpg" sits in the picture at (225, 450); the caption is black near y 252.
    EXPECT_EQ(BackPixel(226, 451), To565(0x00FF00));
    EXPECT_EQ(BackPixel(224, 451), To565(kLoadingColour));
    // Counts the pixels in the caption's area that differ from the plain background; more than 50
    // means that text was drawn there.
    EXPECT_GT(CountNot(TheLoadScreen.Picture(), 300, 230, 500, 260, To565(kLoadingColour)), 50);
    // An expected count of 0 counts as 1.
    TheLoadScreen.filesExpected = 0;
    // Drawing raises the expected count to 1 in the field itself, so 1 of 1 fills the bar up to
    // the last column, 799.
    TheLoadScreen.filesLoaded = 1;
    Frame();
    EXPECT_EQ(TheLoadScreen.filesExpected, 1);
    EXPECT_EQ(BackPixel(799, 340), To565(kFullBarColour));
}

TEST_F(EpisodesTest, TheCallbackDrawsOnEveryFourthFile) {
    WriteEpisodeFiles();
    StartFromMenu();
    SwitchToScreen(&TheLoadScreen, 0);
    // Showing the loading screen loads its own pictures, so the counter is reset after the switch.
    // Otherwise the files below would not count from 1 and the drawing would fall on other files.
    ResetLoadCounter();
    TheLoadScreen.filesExpected = 8;
    // Stays set when the test ends; TearDown removes it before the screens and graphics go.
    SetLoadCallback(LoadScreenCallback);
    std::vector<int> drawnAfter;
    // Thirteen files go one past the third drawing, which shows that the count moves on between
    // drawings.
    for (int file = 1; file <= 13; ++file) {
        const int before = TheLoadScreen.FramesShown;
        DataFilePtr{LoadDataFile("map\\message.bmp")};
        EXPECT_EQ(TheLoadScreen.filesLoaded, file);
        if (TheLoadScreen.FramesShown != before)
            drawnAfter.push_back(file);
    }
    EXPECT_EQ(drawnAfter, (std::vector<int>{4, 8, 12}));
    // A file found nowhere moves nothing.
    EXPECT_EQ(LoadDataFile("missing.bin"), nullptr);
    EXPECT_EQ(TheLoadScreen.filesLoaded, 13);
    // The last drawing was at file 12 of 8 expected, so the bar is held at its full width.
    EXPECT_EQ(BackPixel(799, 340), To565(kFullBarColour));
    // Without "Pics\\tollum.jpg" the picture and its caption are there all the same.
    EXPECT_EQ(BackPixel(226, 451), To565(kLoadingColour));
    EXPECT_GT(CountNot(TheLoadScreen.Picture(), 300, 230, 500, 260, To565(kLoadingColour)), 50);
}

}  // namespace
