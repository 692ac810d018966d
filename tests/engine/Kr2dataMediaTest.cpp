// The text and anim subcommands of the kr2data tool in the build tree.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using testsupport::ToolRun;

// Worked out at program start, before a test changes the working folder.
const std::string kTool = testsupport::ToolPath("kr2data");

ToolRun Kr2data(std::initializer_list<std::string> args) {
    return testsupport::RunTool(kTool, args);
}

class Kr2dataMediaTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    // Skipping here keeps the test body from running when the tool was not built.
    void SetUp() override {
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "kr2data is not built";
    }
};

}  // namespace

TEST_F(Kr2dataMediaTest, TextPrintsUtf8Values) {
    // ":>Menu_Begin = Start" and ":>Cafe=caf\u00e9" as UTF-16LE with a BOM.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u":>Menu_Begin = Start\r\n:>Cafe=caf\u00e9:>")) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    testsupport::WriteFile("Texts/eng/str_eng.txt", bytes);
    // The key is matched without regard to case, and blanks before '=' do not belong to it. The
    // blank after '=' stays in the value, while the line break before the next ":>" does not.
    ToolRun r = Kr2data({"text", "Texts\\eng\\str_eng.txt", "menu_begin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " Start\n");
    EXPECT_EQ(Kr2data({"text", "Texts\\eng\\str_eng.txt", "Cafe"}).out, "caf\xC3\xA9\n");
    r = Kr2data({"text", "Texts\\eng\\str_eng.txt", "Nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "###\n");
    EXPECT_EQ(Kr2data({"text", "missing.txt", "A"}).status, 1);
}

TEST_F(Kr2dataMediaTest, AnimPrintsFramesAndEventsOverTime) {
    testsupport::WriteFile("Anim/set.anm",
                           "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n*SURFACE S\n{\n *SIZE 2, 2\n}\n"
                           "*ANIMATION Jump\n{\n *FRAME S, 0, 100\n *FRAME S, 1, 50\n"
                           " *EVENT Land 1 2\n *GOTO Stay\n}\n"
                           "*ANIMATION Stay\n{\n *FRAME S, 2, 100\n}\n");
    // Jump shows its first frame for 100 and its second for 50, so the *GOTO takes over at 150.
    // The event is reported at 100 with its unset third number as 0. Stay prints frame 0 although
    // it uses cell 2, because the number is the position within the animation.
    const ToolRun r = Kr2data({"anim", "Anim\\set.anm", "jump", "0", "99", "100", "150", "300"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "0\tJump\tframe 0\n"
              "99\tJump\tframe 0\n"
              "100\tJump\tframe 1\tevent Land 1 2 0\n"
              "150\tStay\tframe 0\n"
              "300\tStay\tframe 0\n");
    EXPECT_EQ(Kr2data({"anim", "Anim\\set.anm", "Fly", "0"}).status, 1);
    // Status 2 marks a bad command line, here a time that is no number and then no time at all;
    // status 1 marks a missing animation or file.
    EXPECT_EQ(Kr2data({"anim", "Anim\\set.anm", "Jump", "soon"}).status, 2);
    EXPECT_EQ(Kr2data({"anim", "Anim\\set.anm", "Jump"}).status, 2);
    EXPECT_EQ(Kr2data({"anim", "missing.anm", "Jump", "0"}).status, 1);
}
