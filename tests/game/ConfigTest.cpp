/*
 * Checks how game settings travel between the global Settings record, the sound and music volumes
 * and Kestrunde2.ini. Each test runs inside its own temporary working directory, so LoadConfig and
 * SaveConfig, which take no path, meet the files that the test put there. The state is shared by
 * the whole process, so the fixture resets it before and after a test. A test writes a file or
 * sets values, loads or saves, then compares the globals, the saved text or Log.txt.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "game/Config.h"
#include "game/Startup.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Compared as one exact string, so the uneven spacing around the equals signs and the blank lines
// between sections are part of what is checked. The two volumes match those ResetDefaults sets.
const char* const kDefaultFile =
    "[Settings]\n"
    "Detail level = 1\n"
    "Sound enable = 1\n"
    "Music enable = 1\n"
    "Sound volume = 100\n"
    "Music volume = 50\n"
    "Parent option = 0\n"
    "\n"
    "[User]\n"
    "name = \n"
    "email = \n"
    "age = \n"
    "country = \n"
    "\n"
    "[Keys]\n"
    "gamepad = 0\n"
    "left = 203\n"
    "right= 205\n"
    "up   = 200\n"
    "down = 208\n"
    "jump = 57\n"
    "fire = 29\n"
    "next = 44\n"
    "map  = 15\n"
    "\n"
    "[Progress]\n"
    "Episode 1 = 0\n"
    "Episode 2 = 0\n"
    "Episode 3 = 0\n"
    "Episode 4 = 0\n"
    "Episode 5 = 0\n"
    "Episode 6 = 0\n"
    "Episode 7 = 0\n"
    "Episode 8 = 0\n"
    "Episode 9 = 0\n"
    "Episode 10 = 0\n"
    "Episode 11 = 0\n"
    "Episode 12 = 0\n"
    "Episode 13 = 0\n"
    "Episode 14 = 0\n"
    "Episode 15 = 0\n"
    "Episode 16 = 0\n";

class ConfigTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because members are built in declaration order and destroyed in reverse:
    // the path exists before the change of directory, and this object goes before the folder does.
    testsupport::ScopedChdir cd{dir.path()};
    void SetUp() override { ResetDefaults(); }
    void TearDown() override { ResetDefaults(); }
    // The volumes are held by the sound functions and not in Settings, so assigning a fresh
    // GameSettings leaves them alone and they need their own reset.
    static void ResetDefaults() {
        ResetStartupStateForTest();
        Settings = GameSettings{};
        FXSetSoundVolume(100);
        FXSetMusicVolume(50);
    }
    // Loads the given file text into fresh defaults.
    void Load(const std::string& text) {
        WriteFile(dir / "Kestrunde2.ini", text);
        Settings = GameSettings{};
        ASSERT_EQ(LoadConfig(), 1);
    }
};

TEST_F(ConfigTest, DefaultsSaveToTheGoldenFile) {
    ASSERT_EQ(LoadConfig(), 1);  // no file: defaults stay
    // Goes with the default detail level of 1; the golden text has no line for it.
    EXPECT_EQ(Settings.Direct3DEnabled, 1);
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile(dir / "Kestrunde2.ini"), kDefaultFile);
    EXPECT_NE(ReadFile(dir / "Log.txt").find("Config saved\n"), std::string::npos);
}

TEST_F(ConfigTest, RoundTripKeepsEveryValue) {
    GameSettings& s = Settings;
    s.DetailLevel = 2;
    s.SoundEnabled = 0;
    s.MusicEnabled = 0;
    FXSetSoundVolume(103);  // out of range volumes are kept as they are
    FXSetMusicVolume(7);
    s.ChildMode = 1;
    std::strcpy(s.UserName, "Bob Smith");
    std::strcpy(s.UserEmail, "bob@example.org");
    std::strcpy(s.UserAge, "42");
    std::strcpy(s.UserCountry, "Iceland");
    // Indexes count from 0 while the file counts from 1: index 2 is stored as Episode 3 and index
    // 15 as Episode 16.
    s.EpisodeProgress[2] = 1;
    s.EpisodeProgress[15] = 1;
    s.Gamepad = 1;
    s.KeyBindings[ActionFire] = {0, 56};
    // 255 is the highest code that survives loading; OutOfRangeValuesAreMended shows 256 turning
    // into 0.
    s.KeyBindings[ActionMap] = {0, 255};
    s.ScoreServerUrl = "https://scores.example.org:8443";
    s.HighScorePageUrl = "http://scores.example.org/kr2best/";
    // A copy is needed because s refers to the global Settings, which ResetDefaults and LoadConfig
    // overwrite below.
    const GameSettings saved = s;
    ASSERT_EQ(SaveConfig(), 1);

    ResetDefaults();
    ASSERT_EQ(LoadConfig(), 1);
    EXPECT_EQ(s.DetailLevel, 2);
    EXPECT_EQ(s.SoundEnabled, 0);
    EXPECT_EQ(s.MusicEnabled, 0);
    EXPECT_EQ(FXGetSoundVolume(), 103);
    EXPECT_EQ(FXGetMusicVolume(), 7);
    EXPECT_EQ(s.ChildMode, 1);
    EXPECT_STREQ(s.UserName, saved.UserName);
    EXPECT_STREQ(s.UserEmail, saved.UserEmail);
    EXPECT_STREQ(s.UserAge, saved.UserAge);
    EXPECT_STREQ(s.UserCountry, saved.UserCountry);
    for (int i = 0; i < kEpisodeCount; ++i)
        EXPECT_EQ(s.EpisodeProgress[i], saved.EpisodeProgress[i]) << i;
    EXPECT_EQ(s.Gamepad, 1);
    for (int i = 0; i < kActionCount; ++i) {
        EXPECT_EQ(s.KeyBindings[i].device, 0) << i;
        EXPECT_EQ(s.KeyBindings[i].code, saved.KeyBindings[i].code) << i;
    }
    EXPECT_EQ(s.Direct3DEnabled, 1);
    EXPECT_EQ(s.ScoreServerUrl, saved.ScoreServerUrl);
    EXPECT_EQ(s.HighScorePageUrl, saved.HighScorePageUrl);

    // Back to the defaults, the section is left out again.
    s.ScoreServerUrl = kDefaultScoreServerUrl;
    s.HighScorePageUrl = kDefaultHighScorePageUrl;
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadFile(dir / "Kestrunde2.ini").find("[Online]"), std::string::npos);
}

TEST_F(ConfigTest, ReaderRules) {
    Load(
        "[Settings]\r\n"
        "detail level = 2\r\n"  // the key's exact case is required: default 1
        "Music volume = 30\r\n"
        "[User]\r\n"
        "name = 1234567890123456789012345678901234567890\r\n"
        "country = Norway   \r\n"
        "[Progress]\r\n"
        "Episode 3 = 1\r\n"
        "Episode 17 = 1\r\n"
        "[Keys]\r\n"
        "jump = 28\r\n");
    EXPECT_EQ(Settings.DetailLevel, 1);
    EXPECT_EQ(FXGetMusicVolume(), 30);
    EXPECT_EQ(FXGetSoundVolume(), 100);
    EXPECT_STREQ(Settings.UserName, "1234567890123456789012345678901");
    EXPECT_STREQ(Settings.UserCountry, "Norway");
    // Starts as zeros, so the loop also shows that Episode 17, one past the last key of the golden
    // file, marked no entry.
    int finished[kEpisodeCount] = {};
    finished[2] = 1;
    for (int i = 0; i < kEpisodeCount; ++i)
        EXPECT_EQ(Settings.EpisodeProgress[i], finished[i]) << i;
    EXPECT_EQ(Settings.KeyBindings[ActionJump].code, 28);
    EXPECT_EQ(Settings.KeyBindings[ActionLeft].code, 203);
}

TEST_F(ConfigTest, OutOfRangeValuesAreMended) {
    // Detail level is clamped to the nearer end, 7 to 2 and -3 to 0, while a key code outside 0 to
    // 255 becomes 0 whichever side it misses: 300 does not become 255.
    struct Row {
        const char* lines;
        int detail;
        int left;
        int fire;
    } rows[] = {
        {"[Settings]\nDetail level = 7\n[Keys]\nleft = 300\nfire = -1\n", 2, 0, 0},
        {"[Settings]\nDetail level = -3\n[Keys]\nleft = 0\nfire = 256\n", 0, 0, 0},
        {"[Settings]\nDetail level = 0\n[Keys]\nleft = 1\nfire = 255\n", 0, 1, 255},
    };
    for (const Row& r : rows) {
        Load(r.lines);
        EXPECT_EQ(Settings.DetailLevel, r.detail) << r.lines;
        EXPECT_EQ(Settings.Direct3DEnabled, r.detail != 0 ? 1 : 0) << r.lines;
        EXPECT_EQ(Settings.KeyBindings[ActionLeft].device, 0) << r.lines;
        EXPECT_EQ(Settings.KeyBindings[ActionLeft].code, r.left) << r.lines;
        EXPECT_EQ(Settings.KeyBindings[ActionFire].code, r.fire) << r.lines;
    }
}

TEST_F(ConfigTest, CommandLineForcesLowDetail) {
    // The word is found even with other letters around it, but its case must match.
    struct Row {
        const char* commandLine;
        int forced;
    } rows[] = {{"x forcedetaillevellowY", 1},
                {"forcedetaillevellow", 1},
                {"ForceDetailLevelLow", 0},
                {"", 0}};
    for (const Row& r : rows) {
        // The forced flag is global; without this reset the 1 from the first two rows could still
        // stand in the third, which expects 0.
        ResetStartupStateForTest();
        Settings = GameSettings{};
        // Written afresh per row, since SaveConfig at the end of a forced row leaves a 0 in the
        // file.
        WriteFile(dir / "Kestrunde2.ini", "[Settings]\nDetail level = 2\n");
        ApplyCommandLine(r.commandLine);
        EXPECT_EQ(ForceLowDetail, r.forced) << r.commandLine;
        ASSERT_EQ(LoadConfig(), 1);
        EXPECT_EQ(Settings.DetailLevel, r.forced ? 0 : 2) << r.commandLine;
        EXPECT_EQ(Settings.Direct3DEnabled, r.forced ? 0 : 1) << r.commandLine;
        ASSERT_EQ(SaveConfig(), 1);
        // Forcing also reaches the disk: the 2 in the file is replaced by 0 on saving.
        const std::string expected = r.forced ? "Detail level = 0\n" : "Detail level = 2\n";
        EXPECT_NE(ReadFile(dir / "Kestrunde2.ini").find(expected), std::string::npos)
            << r.commandLine;
    }
}

TEST_F(ConfigTest, FileFoundInOtherCaseIsReadAndWrittenBack) {
    WriteFile(dir / "kestrunde2.ini", "[Settings]\nMusic volume = 12\n");
    ASSERT_EQ(LoadConfig(), 1);
    EXPECT_EQ(FXGetMusicVolume(), 12);
    ASSERT_EQ(SaveConfig(), 1);
    // Saving must reuse the spelling it found; a second file under the usual name would leave two
    // sets of settings.
    EXPECT_FALSE(testsupport::FileExists(dir / "Kestrunde2.ini"));
    EXPECT_NE(ReadFile(dir / "kestrunde2.ini").find("Music volume = 12\n"), std::string::npos);
}

TEST_F(ConfigTest, UnwritableFileReportsFailure) {
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::create_directory(dir / "Kestrunde2.ini");
    EXPECT_EQ(SaveConfig(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Kestrunde2.ini"));
    const std::string log = ReadFile(dir / "Log.txt");
    EXPECT_NE(log.find("Can't write Kestrunde2.ini\n"), std::string::npos);
    EXPECT_EQ(log.find("Config saved"), std::string::npos);
}

}  // namespace
