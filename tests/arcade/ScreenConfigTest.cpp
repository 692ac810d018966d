// The screen configuration loader: scrambled packed files read from disk, the top-level tag
// dispatch into the section readers, the home configuration's resets, and the files and
// names that must leave the frame loop waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/FrameLoop.h"
#include "arcade/ScreenConfig.h"
#include "render3d/PackedBlock.h"
#include "support/TestSupport.h"

namespace {

// What the section readers were handed, in order.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void Record(const std::string& call) {
    Calls().push_back(call);
}

// A section reader as the real ones work: reads its child tags from the position up to its
// closing tag, reusing the loader's record.
void ReadSection(std::string_view position, MarkupTag& tag, const char* close,
                 const std::string& label) {
    std::string children;
    while (true) {
        position = ReadMarkupTag(position, tag);
        if (!SectionGoesOn(tag, close))
            break;
        children += std::string(" ") + tag.name;
    }
    Record(label + children);
}

ScreenConfigHandlers RecordingHandlers() {
    ScreenConfigHandlers h;
    h.level = [](const MarkupTag& tag) {
        Record(std::string("LEVEL ") +
               (tag.GetAttribute("SCORE_FONT") ? tag.GetAttribute("SCORE_FONT") : "-"));
    };
    h.alien = [](std::string_view p, MarkupTag& t) { ReadSection(p, t, "/ALIEN", "ALIEN"); };
    h.ship = [](std::string_view p, MarkupTag& t) { ReadSection(p, t, "/SHIP", "SHIP"); };
    h.object = [](MarkupTag& t) { Record(std::string("OBJECT ") + t.GetAttribute("NAME")); };
    h.fonts = [](std::string_view p, MarkupTag& t) { ReadSection(p, t, "/FONTS", "FONTS"); };
    h.text = [](std::string_view p, MarkupTag& t) { ReadSection(p, t, "/TEXT", "TEXT"); };
    h.buildPackList = [] { Record("PACKS"); };
    h.addScoreProcess = [](int kind) { Record("SCORES " + std::to_string(kind)); };
    h.powerUps = [](std::string_view p, MarkupTag& t) {
        ReadSection(p, t, "/POWER_UPS", "POWER_UPS");
    };
    h.models = [](std::string_view p, MarkupTag& t) { ReadSection(p, t, "/MODELS", "MODELS"); };
    h.afterLoad = [] { Record("AFTER"); };
    return h;
}

// The text packed and scrambled as pwdata lev-pack stores it.
std::string LevFile(std::string_view text) {
    std::vector<std::uint8_t> packed;
    const std::vector<std::uint8_t> input(text.begin(), text.end());
    EXPECT_GT(PackBlock(input, packed, 1 << 16, nullptr, false), 0u);
    ScrambleLevBytes(packed);
    return std::string(packed.begin(), packed.end());
}

class ScreenConfigTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};

    void SetUp() override {
        ResetScreenConfig();
        ResetAppShell();
        ResetFrameLoop();
        Calls().clear();
        SetScreenConfigHandlers(RecordingHandlers());
        PlayerList.AddTail();
    }
    void TearDown() override {
        ResetScreenConfig();
        ResetAppShell();
        ResetFrameLoop();
    }

    void WriteConfig(const std::string& name, std::string_view text) {
        testsupport::WriteFile(dir / (name + ".lev"), LevFile(text));
    }

    // Loads `name` and returns whether the screen-ready message was posted.
    bool Load(const std::string& name) {
        SetNextConfigName(name);
        return LoadScreenConfigFile();
    }
};

constexpr char kFullConfig[] = R"(<WAVE STARS="2" SCORE="1">
  <SHIP MODEL="s1"><POINT X="1"/></SHIP>
  <FONTS><FONT NAME="big"/></FONTS>
  <MODELS><MODEL NAME="m1"/></MODELS>
  <POWER_UPS><RAILGUN CHANCE="3"/></POWER_UPS>
  <OBJECT NAME="logo">
  <MUSIC NAME="title.mod">
  <LEVEL SCORE_FONT="big" PERSPECTIVE="1">
    <ALIEN NAME="a"><STAGE><POINT X="1" Y="2"/></STAGE></ALIEN>
    <TEXT TEXT="HELLO"></TEXT>
    <SPARKLE COLOUR="red">
  <LEVEL>
  <PROCESS_PACKS>
  <PROCESS_HIGH_SCORES>
  <PROCESS_HIGH_SCORES_LIST>
  <PROCESS_INFO_MESSAGE>
  <NEXT_CONFIG NAME="level2.xml">
</WAVE>
<LEVEL SCORE_FONT="after-the-end">
)";

TEST_F(ScreenConfigTest, AScrambledPackedFileIsDispatchedTagByTagUpToTheClosingWave) {
    WriteConfig("level1.xml", kFullConfig);
    GameEndTime = 1234;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load("level1.xml"));
    const std::string log = testing::internal::GetCapturedStderr();

    const std::vector<std::string> expected = {"SHIP POINT",
                                               "FONTS FONT",
                                               "MODELS MODEL",
                                               "POWER_UPS RAILGUN",
                                               "OBJECT logo",
                                               "LEVEL big",
                                               "ALIEN STAGE POINT /STAGE",
                                               "TEXT",
                                               "LEVEL -",
                                               "PACKS",
                                               "SCORES 0",
                                               "SCORES 1",
                                               "SCORES 2",
                                               "AFTER"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(StarsShown, 2);
    EXPECT_EQ(ScoreShown, 1);
    EXPECT_STREQ(CurrentConfigName, "level1.xml");
    EXPECT_STREQ(NextConfigName, "level2.xml");
    EXPECT_EQ(GameEndTime, 0u);
    EXPECT_EQ(AtHome, 0);
    EXPECT_EQ(CurrentSong, nullptr);  // sound is off
    // Recognised tags reach the debug output by name; the children and unknown tags do not.
    EXPECT_NE(log.find("WAVE\nSHIP\nFONTS\nMODELS\nPOWER_UPS\nOBJECT\nMUSIC\nLEVEL\nALIEN\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("PROCESS_HIGH_SCORED\nPROCESS_HIGH_SCORES_LIST\n"), std::string::npos);
    EXPECT_EQ(log.find("POINT"), std::string::npos);
    EXPECT_EQ(log.find("SPARKLE"), std::string::npos);
}

TEST_F(ScreenConfigTest, TagsWithoutTheirStageOrNameArePassedOver) {
    WriteConfig("odd.xml",
                "<WAVE><ALIEN NAME=\"early\"></ALIEN><TEXT></TEXT><NEXT_CONFIG>"
                "<MUSIC><LEVEL><TEXT></TEXT></WAVE>");
    ASSERT_TRUE(Load("odd.xml"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL -", "TEXT", "AFTER"}));
    // Without a NEXT_CONFIG NAME the suffixed name stays, and the next load looks for
    // "odd.xml.lev.lev", which is not there.
    EXPECT_STREQ(NextConfigName, "odd.xml.lev");
    Calls().clear();
    EXPECT_FALSE(LoadScreenConfigFile());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScreenConfigTest, TheHomeConfigurationResetsThePlayerAndTheLevelCounter) {
    WriteConfig("config.xml", "<WAVE></WAVE>");
    WriteConfig("level1.xml", "<WAVE></WAVE>");
    PlayerList.current->lives = 1;
    PlayerList.current->score = 500;
    LevelCounter = 4;

    ASSERT_TRUE(Load("level1.xml"));
    EXPECT_EQ(AtHome, 0);
    EXPECT_EQ(PlayerList.current->lives, 1);
    EXPECT_EQ(PlayerList.current->score, 500);
    EXPECT_EQ(LevelCounter, 4);

    ASSERT_TRUE(Load("config.xml"));
    EXPECT_EQ(AtHome, 1);
    EXPECT_EQ(PlayerList.current->lives, 3);
    EXPECT_EQ(PlayerList.current->score, 0);
    EXPECT_EQ(LevelCounter, -1);
    // A first tag "/WAVE" is an empty screen: nothing dispatched, the screen is ready.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AFTER", "AFTER"}));
}

TEST_F(ScreenConfigTest, ATextWithoutClosingWaveEndsAtItsEnd) {
    WriteConfig("open.xml", "<WAVE STARS=\"1\"><LEVEL>   ");
    ASSERT_TRUE(Load("open.xml"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL -", "AFTER"}));
    EXPECT_EQ(StarsShown, 1);
}

// A nameless tag ("<>", "< >") in mid-text is an unknown tag: the walk goes on behind it,
// and the end-of-configuration step runs once, at "/WAVE".
TEST_F(ScreenConfigTest, NamelessTagsArePassedOverAndTheEndStepRunsOnce) {
    ScreenConfigHandlers h = RecordingHandlers();
    h.endOfConfig = [] { Record("END"); };
    SetScreenConfigHandlers(h);
    WriteConfig("gaps.xml",
                "<WAVE><>< ><LEVEL SCORE_FONT=\"x\"><\n>"
                "<NEXT_CONFIG NAME=\"next.xml\"></WAVE><LEVEL>");
    ASSERT_TRUE(Load("gaps.xml"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL x", "END", "AFTER"}));
    EXPECT_STREQ(NextConfigName, "next.xml");
}

TEST_F(ScreenConfigTest, UnreadableFilesAndRemoteNamesPostNothing) {
    const std::string packed = LevFile("<WAVE><LEVEL></WAVE>");
    std::string unscrambled = packed;
    for (char& c : unscrambled) c = static_cast<char>(c ^ kLevScrambleKey);
    struct Case {
        const char* name;
        std::string bytes;  // written as name + ".lev"; none when empty
    };
    const Case cases[] = {
        {"missing.xml", ""},
        {"short.xml", packed.substr(0, 3)},
        {"unscrambled.xml", unscrambled},
        {"truncated.xml", packed.substr(0, packed.size() / 2)},
        {"text.xml", "<WAVE><LEVEL></WAVE>"},
        {"http://example.org/game/level.xml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty())
            testsupport::WriteFile(dir / (std::string(c.name) + ".lev"), c.bytes);
        Calls().clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(c.name));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Calls().empty());
        EXPECT_NE(log.find("Screen configuration"), std::string::npos) << log;
        EXPECT_STREQ(CurrentConfigName, c.name);
        EXPECT_EQ(std::string(NextConfigName), std::string(c.name) + ".lev");
    }
    // A name that leaves no room for the suffix is refused rather than cut.
    EXPECT_FALSE(Load(std::string(kConfigNameSize - 3, 'x')));
}

TEST(ScreenConfigText, PadRightAndCopyTextLine) {
    char text[16] = "AB";
    PadRight(text, 5);
    EXPECT_STREQ(text, "AB   ");
    std::strcpy(text, "ABCDEFG");
    PadRight(text, 5);
    EXPECT_STREQ(text, "ABCDE");
    char small[4] = "A";
    PadRight(small, 10);  // cut to the buffer
    EXPECT_STREQ(small, "A  ");

    struct Case {
        std::string_view src;
        const char* copied;
        int result;
    };
    const Case cases[] = {
        {"no line end", "no line end", 13},
        {"\r\nrest", "", 2},
        {"first\r\nsecond", "first", 7},
        {"", "", 2},
    };
    for (const Case& c : cases) {
        char dest[32] = "junk";
        EXPECT_EQ(CopyTextLine(dest, c.src), c.result) << c.src;
        EXPECT_STREQ(dest, c.copied);
    }
    char tiny[4];
    EXPECT_EQ(CopyTextLine(tiny, "longer line\r\n"), 13);  // the step over the whole line
    EXPECT_STREQ(tiny, "lon");
}

}  // namespace
