/*
 * Exercises the INI reader on small files written into a scratch working folder. The cases fix how
 * a section and key are matched, how a value is trimmed, cut and turned into a number, and what
 * comes back when something is absent. A reader keeps a position and a current section between
 * calls, so several tests depend on the order of their lookups. The table-driven lookups avoid
 * this by rewriting the file and opening a new reader for each row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/IniFile.h"
#include "support/TestSupport.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Must stay declared before cd, which is built from its path. Destruction runs in reverse, so
    // the folder is left before dir goes away.
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};

    // DataSources is shared by the whole process, so archives mounted by an earlier test are
    // dropped before a file name is looked up.
    void SetUp() override { DataSources.Clear(); }

    // Returns a copy of the value found in a freshly written t.ini. The buffer holds 63 characters
    // and the terminator, so expected values have to be shorter than that.
    std::string Get(const std::string& text, const char* section, const char* key,
                    const char* def = "dflt") {
        testsupport::WriteFile("t.ini", text);
        IniFile ini("t.ini");
        char out[64];
        ini.GetString(section, key, def, out, sizeof out);
        return out;
    }
};

}  // namespace

// Key text must equal what stands before '=', apart from trailing blanks, with no indentation.
// Section names are looser: "Sprite 1" is found inside "[Sprite 10]", so that row yields 10. With
// two [A] headers the search ends at the second one, so y is not found. An empty value counts as
// absent.
TEST_F(IniFileTest, LookupRulesTable) {
    struct Row {
        const char* text;
        const char* section;
        const char* key;
        // "dflt" is the default that Get passes, so it marks a lookup that has to fail.
        const char* expected;
    } rows[] = {
        {"[Options]\nDetail level = 2\n", "Options", "Detail level", "2"},
        {"[Options]\ndetail level = 2\n", "Options", "Detail level", "dflt"},
        {"[Options]\nDetail level =   \n", "Options", "Detail level", "dflt"},
        {"[Options]\nDetail level =", "Options", "Detail level", "dflt"},
        {"[Options]\n  Detail level = 2\n", "Options", "Detail level", "dflt"},
        {"[Options]\nDETAIL LEVEL Detail level = 3\n", "Options", "Detail level", "dflt"},
        {"[Options]\nname = Bob   \n", "Options", "name", "Bob"},
        {"[Options]\nname=Bob\n", "Options", "name", "Bob"},
        {"[Options]\nname = a = b\n", "Options", "name", "a = b"},
        {"[Options]\nName = Bob\n", "Options", "name", "dflt"},   // exact letters must occur
        {"[Options]\nname\t= Bob\n", "Options", "name", "dflt"},  // tabs before '=' stay
        {"[Other]\nname = Bob\n", "Options", "name", "dflt"},
        {"[Options]\n[Next]\nname = Bob\n", "Options", "name", "dflt"},
        {"name = Bob\n[Options]\n", "Options", "name", "dflt"},
        {"[Options]\r\nname = Bob  \r\nnext = 1\r\n", "Options", "name", "Bob"},
        {"[Options]\r\nname = \r\nnext = 1\r\n", "Options", "name", "dflt"},
        {"[Sprite 10]\nx = 10\n[Sprite 1]\nx = 1\n", "Sprite 1", "x", "10"},
        {"[A]\nx = 1\n[A]\ny = 2\n", "A", "y", "dflt"},
        {"[A]\nx\ny = 2\n", "A", "x", "dflt"},  // matching key line without '=' ends the search
        {"[A]\nx\nx = 2\n", "A", "x", "dflt"},
        {"", "A", "x", "dflt"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Get(r.text, r.section, r.key), r.expected) << r.text;
    }
}

// Leading digits are enough, so 12abc gives 12. A key that exists without a number gives 0, not
// the default, and a number too large stops at 2147483647.
TEST_F(IniFileTest, GetIntAndDefaults) {
    testsupport::WriteFile("t.ini", "[S]\nx = 12abc\nneg = -7\nnone = abc\nbig = 99999999999\n");
    IniFile ini("t.ini");
    EXPECT_EQ(ini.GetInt("S", "x", 5), 12);
    EXPECT_EQ(ini.GetInt(nullptr, "neg", 5), -7);  // current section kept
    EXPECT_EQ(ini.GetInt(nullptr, "none", 5), 0);
    EXPECT_EQ(ini.GetInt(nullptr, "missing", 5), 5);
    EXPECT_EQ(ini.GetInt(nullptr, "big", 5), 2147483647);

    char out[8];
    EXPECT_EQ(ini.GetString("S", "missing", nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // The result is the number of characters stored without the terminator: 8 bytes leave room for
    // the 7 of "a long ".
    EXPECT_EQ(ini.GetString("S", "missing", "a long default", out, sizeof out), 7);
    EXPECT_STREQ(out, "a long ");
    EXPECT_EQ(ini.GetString("S", "x", nullptr, out, 3), 2);
    EXPECT_STREQ(out, "12");
}

TEST_F(IniFileTest, CrlfValueStopsAtLineEnd) {
    testsupport::WriteFile("t.ini", "[S]\r\nname = Bob\r\nother = X\r\n");
    IniFile ini("t.ini");
    const char* v = ini.FindKey("S", "name");
    ASSERT_NE(v, nullptr);
    char out[64];
    ini.GetString("S", "name", nullptr, out, sizeof out);
    EXPECT_STREQ(out, "Bob");
    // X is no number, so 0 shows that the key was found; a failed lookup would return 3.
    EXPECT_EQ(ini.GetInt("S", "other", 3), 0);
}

TEST_F(IniFileTest, LongLinesAndKeysAreCutWithoutOverrun) {
    std::string text =
        "[S]\n" + std::string(300, 'q') + "=v\n" + std::string(80, 'k') + " = w\nafter = 9\n";
    testsupport::WriteFile("t.ini", text);
    IniFile ini("t.ini");
    EXPECT_EQ(ini.GetInt("S", "after", -1), 9);
    char out[64];
    // The 80-letter key does not match even its own line: 4 is the length of "none", while the
    // value w would give 1.
    EXPECT_EQ(ini.GetString("S", std::string(80, 'k').c_str(), "none", out, sizeof out), 4);

    // Opening again restarts at the top, and the first ReadLine takes the [S] line.
    ini.Open("t.ini");
    ini.ReadLine();
    EXPECT_EQ(std::string(ini.ReadLine()), std::string(255, 'q'));
    EXPECT_EQ(std::string(ini.ReadLine()).substr(0, 3), "kkk");  // not the rest of the 300
}

// Text after the last newline counts as a line even when empty, so "a\n" gives two lines and an
// empty file gives one. Null comes after that.
TEST_F(IniFileTest, ReadLineSequence) {
    struct Row {
        const char* text;
        std::vector<std::string> lines;
    } rows[] = {
        {"a\n", {"a", ""}},
        {"", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
    };
    for (const Row& r : rows) {
        testsupport::WriteFile("r.ini", r.text);
        IniFile ini("r.ini");
        std::vector<std::string> got;
        while (char* l = ini.ReadLine()) got.push_back(l);
        EXPECT_EQ(got, r.lines) << r.text;
    }
    IniFile missing("absent.ini");
    EXPECT_EQ(missing.ReadLine(), nullptr);
}

// Both brackets must be on the name's own line, but their order does not matter: "] Player [" is
// accepted.
TEST_F(IniFileTest, FindSectionNeedsBothBrackets) {
    testsupport::WriteFile("t.ini", "Options\nx [Keys\n a ] Player [ b\n");
    IniFile ini("t.ini");
    EXPECT_EQ(ini.FindSection("Options"), 0);
    EXPECT_EQ(ini.FindSection("Keys"), 0);
    EXPECT_EQ(ini.FindSection("Player"), 1);
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
    IniFile ini("absent.ini");
    EXPECT_EQ(ini.ReadLine(), nullptr);
    EXPECT_EQ(ini.FindKey("S", "x"), nullptr);
    EXPECT_EQ(ini.GetInt("S", "x", 42), 42);
    char out[8];
    EXPECT_EQ(ini.GetString("S", "x", "d", out, sizeof out), 1);
    EXPECT_STREQ(out, "d");
    EXPECT_EQ(ini.SelectSection("S"), 0);

    IniFile empty;
    EXPECT_EQ(empty.Open("absent.ini"), 0);
    testsupport::WriteFile("Sub/Real.INI", "[S]\nx = 1\n");
    // The name differs from the file on disk in letter case and slash direction and is still
    // found. It also shows that a reader can be opened after a failed attempt.
    EXPECT_EQ(empty.Open("sub\\real.ini"), 1);
    EXPECT_EQ(empty.GetInt("S", "x", 0), 1);
}
