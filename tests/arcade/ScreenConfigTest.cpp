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
#include "render3d/MessageBox.h"
#include "render3d/PackedBlock.h"
#include "support/TestSupport.h"

namespace {

// What the section readers were handed, in order.
std::vector<std::string>& Calls() {
    // The handlers have no test object at hand, so their log is a function static. It outlasts a
    // test, which is why SetUp clears it.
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
    // The position is this function's own copy, so reading on does not move the caller's view. The
    // tag is shared and overwritten by each read, so its name has to be used before the next one.
    // For a SHIP section holding one POINT the reads give POINT and then /SHIP, and "SHIP POINT"
    // is recorded.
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
        // GetAttribute gives null for an absent attribute, which must not be appended to a string,
        // so "-" is logged instead. The OBJECT handler has no such branch, so each OBJECT in these
        // configurations needs a NAME.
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
    // The endOfConfig handler is left unset, so loads with these handlers also show that the
    // loader works without it.
    return h;
}

// The text packed and scrambled as pwdata lev-pack stores it.
std::string LevFile(std::string_view text) {
    // Packing comes first and the packed bytes are then scrambled in place, so a reader has to
    // unscramble before it unpacks. The check is an EXPECT because a fatal ASSERT needs a function
    // that returns void.
    std::vector<std::uint8_t> packed;
    const std::vector<std::uint8_t> input(text.begin(), text.end());
    EXPECT_GT(PackBlock(input, packed, 1 << 16, nullptr, false), 0u);
    ScrambleLevBytes(packed);
    return std::string(packed.begin(), packed.end());
}

class ScreenConfigTest : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse, so the old working directory
    // is restored before the temporary one goes away.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};

    void SetUp() override {
        ResetScreenConfig();
        ResetAppShell();
        ResetFrameLoop();
        Calls().clear();
        Boxes().clear();
        // The handlers go in after ResetScreenConfig, so the reset cannot undo them.
        SetScreenConfigHandlers(RecordingHandlers());
        // Loading the home configuration writes lives and score through PlayerList.current, so the
        // list needs an entry.
        PlayerList.AddTail();
        // The hook stands in for a dialog that would wait for a click. It answers 1 and keeps
        // caption and text as one string, which lets a test look for either.
        _r3d_SetMessageBoxHook([](const char* text, const char* caption, unsigned) {
            Boxes().push_back(std::string(caption) + ": " + text);
            return 1;
        });
    }
    void TearDown() override {
        _r3d_SetMessageBoxHook(nullptr);
        ResetScreenConfig();
        ResetAppShell();
        ResetFrameLoop();
    }

    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }

    // The suffix is added to the whole name, so "level1.xml" is stored as "level1.xml.lev", the
    // name the loader derives from it.
    void WriteConfig(const std::string& name, std::string_view text) {
        testsupport::WriteFile(dir / (name + ".lev"), LevFile(text));
    }

    // Loads `name` and returns whether the screen-ready message was posted.
    bool Load(const std::string& name) {
        // The loader takes the name from NextConfigName and not from an argument. It also changes
        // that global while loading, so the name is set again before each load.
        SetNextConfigName(name);
        return LoadScreenConfigFile();
    }
};

// OBJECT, MUSIC and the PROCESS tags have no closing tag, SPARKLE is an unknown name, and the
// second LEVEL is opened and not closed. The LEVEL behind the closing WAVE tag would show up in
// the record if the walk went too far.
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
    // A value other than zero makes it visible that the load clears it.
    GameEndTime = 1234;
    SetDebugOutputEnabled(1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load("level1.xml"));
    const std::string log = testing::internal::GetCapturedStderr();

    // The entries follow the order of the text. ALIEN lists /STAGE because its reader stops only
    // at /ALIEN, and the second LEVEL has no font, hence "LEVEL -". SCORES 0, 1 and 2 come from
    // PROCESS_HIGH_SCORES, PROCESS_HIGH_SCORES_LIST and PROCESS_INFO_MESSAGE. MUSIC and
    // NEXT_CONFIG have no handler here and leave no entry.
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
    EXPECT_EQ(CurrentConfigName, "level1.xml");
    EXPECT_EQ(NextConfigName, "level2.xml");
    EXPECT_EQ(GameEndTime, 0u);
    EXPECT_EQ(AtHome, 0);
    EXPECT_EQ(CurrentSong, nullptr);  // sound is off
    // Recognised tags reach the debug output by name; the children and unknown tags do not.
    EXPECT_NE(log.find("WAVE\nSHIP\nFONTS\nMODELS\nPOWER_UPS\n"), std::string::npos) << log;
    EXPECT_NE(log.find("OBJECT\nMUSIC\nLEVEL\nALIEN\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PROCESS_HIGH_SCORED\nPROCESS_HIGH_SCORES_LIST\n"), std::string::npos);
    EXPECT_EQ(log.find("POINT"), std::string::npos);
    EXPECT_EQ(log.find("SPARKLE"), std::string::npos);
}

TEST_F(ScreenConfigTest, TagsWithoutTheirStageOrNameArePassedOver) {
    WriteConfig("odd.xml",
                "<WAVE><ALIEN NAME=\"early\"></ALIEN><TEXT></TEXT><NEXT_CONFIG>"
                "<MUSIC><LEVEL><TEXT></TEXT></WAVE>");
    ASSERT_TRUE(Load("odd.xml"));
    // ALIEN and the first TEXT come before any LEVEL and are dropped, while the TEXT behind LEVEL
    // is read. MUSIC and NEXT_CONFIG lack a NAME and change nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL -", "TEXT", "AFTER"}));
    // Without a NEXT_CONFIG NAME the suffixed name stays, and the next load looks for
    // "odd.xml.lev.lev", which is not there.
    EXPECT_EQ(NextConfigName, "odd.xml.lev");
    Calls().clear();
    EXPECT_FALSE(LoadScreenConfigFile());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScreenConfigTest, ProcessesBeforeTheFirstLevelAreSkippedAndPowerUpsStillRead) {
    WriteConfig(
        "early.xml",
        "<WAVE><POWER_UPS><RAILGUN CHANCE=\"1\"/></POWER_UPS><PROCESS_PACKS><PROCESS_HIGH_SCORES>"
        "<PROCESS_HIGH_SCORES_LIST><PROCESS_INFO_MESSAGE><LEVEL><PROCESS_HIGH_SCORES>"
        "</WAVE>");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load("early.xml"));
    const std::string log = testing::internal::GetCapturedStderr();
    // PROCESS_HIGH_SCORES stands both before and after LEVEL and is recorded once, so it is the
    // position that decides. POWER_UPS gets a note in the log too, but its section is read all the
    // same.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"POWER_UPS RAILGUN", "LEVEL -", "SCORES 0", "AFTER"}));
    EXPECT_NE(log.find("PROCESS_PACKS before the first LEVEL"), std::string::npos) << log;
    EXPECT_NE(log.find("POWER_UPS before the first LEVEL"), std::string::npos) << log;
}

TEST_F(ScreenConfigTest, NamesAreFoundWhateverTheirCaseAndKeptWhateverTheirLength) {
    WriteConfig("config.xml", "<WAVE><LEVEL></WAVE>");
    // The file on disk is "config.xml.lev" while the loader is asked for "Config.XML", so on a
    // case-sensitive file system the lookup has to ignore case by itself.
    ASSERT_TRUE(Load("Config.XML"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL -", "AFTER"}));
    EXPECT_EQ(AtHome, 0) << "the home test compares the name as written";

    // A NEXT_CONFIG name longer than any buffer is kept whole.
    const std::string longName(2199, 'n');
    WriteConfig("long.xml", "<WAVE><NEXT_CONFIG NAME=\"" + longName + "\"></WAVE>");
    ASSERT_TRUE(Load("long.xml"));
    EXPECT_EQ(NextConfigName, longName);
    // No file of that name was written, so this load fails. The names have still moved on: the
    // long one is now current, and the next one is the same with the suffix added.
    EXPECT_FALSE(LoadScreenConfigFile());
    EXPECT_EQ(CurrentConfigName, longName);
    EXPECT_EQ(NextConfigName, longName + ".lev");
}

TEST_F(ScreenConfigTest, AnUnreadableConfigurationLeadsHomeAndAnUnreadableHomeEndsTheGame) {
    WriteConfig("config.xml", "<WAVE><LEVEL></WAVE>");
    SetNextConfigName("level9.xml");
    testing::internal::CaptureStderr();
    // One call does the whole recovery: level9.xml.lev is not there, a message box says so, and
    // the home configuration is loaded in its place. That is why CurrentConfigName ends as
    // config.xml and the handlers have run once.
    EXPECT_EQ(LoadScreenConfig(0), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("level9.xml.lev"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(CurrentConfigName, "config.xml");
    EXPECT_EQ(AtHome, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL -", "AFTER"}));
    EXPECT_EQ(ExitRequested, 0);

    // Without the home configuration there is nothing to go back to.
    std::remove((dir / "config.xml.lev").c_str());
    Boxes().clear();
    SetNextConfigName("level9.xml");
    testing::internal::CaptureStderr();
    LoadScreenConfig(0);
    testing::internal::GetCapturedStderr();
    // The first box is for level9.xml and the second for the home configuration. Searching with
    // rfind from position 0 can match only at the start, so the next check tests the caption.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].rfind("Program Aborting: ", 0), 0u) << Boxes()[1];
    EXPECT_EQ(ExitRequested, 1);
    EXPECT_TRUE(CloseRequested());
}

TEST_F(ScreenConfigTest, TagNamesReachTheDebugOutputOnlyWhenItIsOn) {
    WriteConfig("quiet.xml", "<WAVE><LEVEL></WAVE>");
    SetDebugOutputEnabled(0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load("quiet.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The same file is loaded again, so the switch alone explains the difference. The closing
    // /WAVE ends the walk and is not printed.
    SetDebugOutputEnabled(1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load("quiet.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WAVE\nLEVEL\n");
}

TEST_F(ScreenConfigTest, TheHomeConfigurationResetsThePlayerAndTheLevelCounter) {
    WriteConfig("config.xml", "<WAVE></WAVE>");
    WriteConfig("level1.xml", "<WAVE></WAVE>");
    // These values differ from the 3, 0 and -1 that the home configuration sets, so a reset can be
    // told from values left alone. The level is loaded first to show that an ordinary
    // configuration keeps them.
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
    // The blanks leave some text behind LEVEL but no further tag, so the end of the text has to
    // close the configuration just as /WAVE would, and AFTER still runs.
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
    // The three nameless forms hold nothing, a blank and a line break. If an empty name were taken
    // for the end of the text, the walk would stop at the first one, and both LEVEL and the
    // NEXT_CONFIG name would be lost.
    WriteConfig("gaps.xml",
                "<WAVE><>< ><LEVEL SCORE_FONT=\"x\"><\n>"
                "<NEXT_CONFIG NAME=\"next.xml\"></WAVE><LEVEL>");
    ASSERT_TRUE(Load("gaps.xml"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"LEVEL x", "END", "AFTER"}));
    EXPECT_EQ(NextConfigName, "next.xml");
}

TEST_F(ScreenConfigTest, UnreadableFilesAndRemoteNamesPostNothing) {
    const std::string packed = LevFile("<WAVE><LEVEL></WAVE>");
    std::string unscrambled = packed;
    // XOR undoes itself, so applying the key again turns the scrambled bytes back into the plain
    // packed block. The loader has to reject such a file, because it expects scrambled bytes.
    for (char& c : unscrambled) c = static_cast<char>(c ^ kLevScrambleKey);
    struct Case {
        const char* name;
        std::string bytes;  // written as name + ".lev"; none when empty
    };
    // Each row fails for its own reason: no file, only three bytes, missing scrambling, a block
    // cut in half, text that was not packed, and a web address as the name.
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
        // The names move on even when the load fails, so a second try has to set the wanted name
        // again or it would look for a doubled suffix.
        EXPECT_EQ(CurrentConfigName, c.name);
        EXPECT_EQ(NextConfigName, std::string(c.name) + ".lev");
    }
}

TEST(ScreenConfigText, PadRightAndCopyTextLine) {
    // The width is exact: "AB" gets three blanks to fill 5, and "ABCDEFG" is cut to its first five
    // characters.
    EXPECT_EQ(PadRight("AB", 5), "AB   ");
    EXPECT_EQ(PadRight("ABCDEFG", 5), "ABCDE");
    EXPECT_EQ(PadRight("", 0), "");

    struct Case {
        std::string_view src;
        const char* copied;
        int result;
    };
    // The result is the copied length plus 2 for the line end, whether there is one or not:
    // "first" gives 5 + 2 = 7, and the 11 characters of "no line end" give 13. At the last line it
    // can therefore point past the end of the text, so a caller that advances by it has to check.
    const Case cases[] = {
        {"no line end", "no line end", 13},
        {"\r\nrest", "", 2},
        {"first\r\nsecond", "first", 7},
        {"", "", 2},
    };
    for (const Case& c : cases) {
        // The old content shows that the line replaces what was there and is not appended, even
        // when the copied line is empty.
        std::string dest = "junk";
        EXPECT_EQ(CopyTextLine(dest, c.src), c.result) << c.src;
        EXPECT_EQ(dest, c.copied);
    }
}

}  // namespace
