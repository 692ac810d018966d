/*
 * Checks the parser of ":>Key=Value" text files and the 16-bit string helpers used with it. The
 * fixture writes a UTF-16LE file into a temporary directory, loads it into a TextTable and looks
 * entries up by key or index. A key that isn't found gives "###", while a table without an array
 * gives a null pointer. The last tests call WidenString and FormatW directly, mainly for how they
 * convert values and cut at the end of the output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/TextTable.h"
#include "support/TestSupport.h"

namespace {

// UTF-16LE bytes of an ASCII/Latin-1 text, optionally behind a byte-order mark.
std::string Utf16Le(std::u16string_view text, bool bom) {
    std::string out;
    if (bom)
        out += "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::u16string Value(const TextTable& table, const char16_t* key) {
    const char16_t* v = table.Get(key);
    return v ? std::u16string(v) : std::u16string(u"<none>");
}

class TextTableTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    void SetUp() override { DataSources.Clear(); }

    // A failed ASSERT here leaves only this helper; the calling test goes on with whatever the
    // table holds.
    void LoadText(TextTable& table, std::u16string_view text, bool bom = true) {
        testsupport::WriteFile("str.txt", Utf16Le(text, bom));
        ASSERT_EQ(table.Load("str.txt"), 1);
    }
};

}  // namespace

TEST_F(TextTableTest, EntryFormsTable) {
    // A value runs from the equals sign to the next ":>". Blanks around the key and at the value's
    // end go, while those right after the equals sign stay. Raw line breaks vanish, so "First", CR
    // LF, "line" joins to "Firstline"; only the written escapes \n and \r make breaks, and an
    // unknown one such as \q just loses its backslash. Stored keys are cut to 31 characters, but
    // the key passed to Get is not, so the full long name finds nothing.
    const std::u16string file =
        u":>Menu_Begin = Start\r\n"
        u":>Two_Lines = First\r\nline\\nSecond\r\n"
        u":>Blanks =  two  \r\n"
        u":>Escapes=a\\rb\\qc\\\\d\r\n"
        u":>   Spaced    = x\r\n"
        u":>Tab\tKey=t\r\n"
        u":>ThisKeyIsMuchLongerThanThirtyOneCharacters=long\r\n"
        u":>Empty=\r\n"
        u":>Latin=caf\u00e9\r\n"
        u":>Last = never closed\r\n";
    for (bool bom : {true, false}) {
        SCOPED_TRACE(bom ? "with BOM" : "without BOM");
        TextTable table;
        LoadText(table, file, bom);
        struct Row {
            const char16_t* key;
            std::u16string expected;
        } rows[] = {
            {u"Menu_Begin", u" Start"},
            {u"menu_begin", u" Start"},
            {u"MENU_BEGIN", u" Start"},
            {u"Two_Lines", u" Firstline\nSecond"},
            {u"Blanks", u"  two"},
            {u"Escapes", u"a\rbqc\\d"},
            {u"Spaced", u" x"},
            {u"Tab\tKey", u"t"},
            {u"Tab", u"###"},
            {u"ThisKeyIsMuchLongerThanThirtyOn", u"long"},
            {u"ThisKeyIsMuchLongerThanThirtyOneCharacters", u"###"},
            {u"Empty", u""},
            {u"Latin", u"caf\u00e9"},
            {u"Last", u"###"},
            {u"Nothing", u"###"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(Utf16ToUtf8(row.key));
            EXPECT_EQ(Value(table, row.key), row.expected);
        }
        // Ten entries are written; "Last" has no closing marker and isn't stored.
        EXPECT_EQ(table.Count(), 9);
    }
}

TEST_F(TextTableTest, BackslashBeforeMarkerIsDroppedAndNextEntryIsIntact) {
    TextTable table;
    LoadText(table, u":>A=one\\:>B=two:>");
    EXPECT_EQ(Value(table, u"A"), u"one");
    EXPECT_EQ(Value(table, u"B"), u"two");
}

TEST_F(TextTableTest, EntryWithoutEqualsTakesTheNextValue) {
    TextTable table;
    // The first key runs on to the next equals sign, swallowing the second marker, so "Next" never
    // becomes a key of its own. The entry is therefore fetched by index.
    LoadText(table, u":>Lonely\r\n:>Next=v:>");
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(Value(table, u"Next"), u"###");
    ASSERT_NE(table.EntryAt(0), nullptr);
    EXPECT_EQ(table.EntryAt(0)->value, u"v");
}

TEST_F(TextTableTest, CapacityLimitsEntries) {
    std::u16string file;
    for (int i = 0; i < 1025; ++i) {
        char16_t line[40];
        FormatW(line, u":>K%d=v%d\r\n", i, i);
        file += line;
    }
    // Closes K1024. Without it that entry would be missing for lack of a marker, and the test
    // would say nothing about capacity.
    file += u":>";
    TextTable table;
    LoadText(table, file);
    EXPECT_EQ(table.Capacity(), 1024);
    EXPECT_EQ(table.Count(), 1024);
    EXPECT_EQ(Value(table, u"K1023"), u"v1023");
    EXPECT_EQ(Value(table, u"K1024"), u"###");
}

TEST_F(TextTableTest, ReloadReplacesValuesAndKeepsCapacity) {
    TextTable table;
    LoadText(table, u":>A=1:>B=2:>");
    LoadText(table, u":>C=3:>");
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(Value(table, u"A"), u"###");
    EXPECT_EQ(Value(table, u"C"), u"3");
    EXPECT_EQ(table.Capacity(), 1024);
}

TEST_F(TextTableTest, MissingFileAndMissingArray) {
    TextTable table;
    EXPECT_EQ(table.Load("nowhere.txt"), 0);
    table.Clear();
    EXPECT_EQ(table.Get(u"A"), nullptr);
    EXPECT_EQ(table.FindIndex(u"A"), -1);
    LoadText(table, u":>A=1:>");  // a table without an array reserves 256 entries
    EXPECT_EQ(table.Capacity(), 256);
    EXPECT_EQ(table.FindIndex(u"a"), 0);
    // An odd trailing byte and a zero unit end the text without harm.
    testsupport::WriteFile("odd.txt", Utf16Le(u":>B=2:>", false) + "\x41");
    ASSERT_EQ(table.Load("odd.txt"), 1);
    EXPECT_EQ(Value(table, u"B"), u"2");
    // The length of 2 is needed, as a string built from the bare literal would stop at the first
    // zero. The zero unit ends the text before the marker, so C is never closed.
    testsupport::WriteFile(
        "nul.txt", Utf16Le(u":>C=3", false) + std::string("\0\0", 2) + Utf16Le(u":>", false));
    ASSERT_EQ(table.Load("nul.txt"), 1);
    EXPECT_EQ(table.Count(), 0);
}

TEST(WidenStringTest, BytesAreUnsignedAndOutputIsBounded) {
    char16_t out[8];
    // Where char is signed, 0xE9 is negative, and plain widening would give 0xFFE9 instead of
    // 0x00E9. The returned pointer is at the terminator.
    char16_t* end = WidenString("A\xE9", out);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], u'\u00e9');
    EXPECT_EQ(end, &out[2]);
    EXPECT_EQ(*end, 0);
    char16_t small[4];
    end = WidenString("Episode_Long", small);
    EXPECT_EQ(std::u16string(small), u"Epi");
    EXPECT_EQ(end, &small[3]);
}

TEST(FormatWTest, ConversionsTable) {
    char16_t buf[64];
    // The comma expression formats first and then yields buf, which is copied into got before the
    // next row overwrites it.
    struct Row {
        std::u16string got;
        std::u16string expected;
    } rows[] = {
        {(FormatW(buf, u"%d / %d", 3, 9), buf), u"3 / 9"},
        {(FormatW(buf, u"%s!", u"W\u00e9lt"), buf), u"W\u00e9lt!"},
        {(FormatW(buf, u"Completed%S", "\xE9p"), buf), u"Completed\u00e9p"},
        {(FormatW(buf, u"%02d:%02d", 7, 45), buf), u"07:45"},
        {(FormatW(buf, u"%5d|%-4d|%05d", -12, 3, -42), buf), u"  -12|3   |-0042"},
        {(FormatW(buf, u"%u %x %c %%", 4000000000u, 0xBEEFu, u'Z'), buf), u"4000000000 beef Z %"},
        {(FormatW(buf, u"%d", -2147483647 - 1), buf), u"-2147483648"},
        {(FormatW(buf, u"%s", static_cast<const char16_t*>(nullptr)), buf), u"(null)"},
        {(FormatW(buf, u"%q and %"), buf), u"%q and %"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.expected);
}

TEST(FormatWTest, LongArgumentsAreCutAtTheBuffer) {
    std::u16string page(3000, u'x');
    std::vector<char16_t> out(2048, u'?');
    EXPECT_EQ(FormatW(out, u"%s", page.c_str()), 2047);
    EXPECT_EQ(out[2047], 0);
    std::string bytes(5000, 'y');
    char16_t tiny[5];
    // Five units hold "ab", two of the y's and the terminator. The number after them finds no
    // room, and the result counts units without the terminator.
    EXPECT_EQ(FormatW(tiny, u"ab%S%020d", bytes.c_str(), 5), 4);
    EXPECT_EQ(std::u16string(tiny), u"abyy");
}
