/*
 * Pins down how text made of "*KEY value" records and { } blocks is read. A finder returns a
 * pointer just past what it matched, or null, and that pointer serves both as the place to read
 * the value from and as the start of the next search. A second pointer bounds a search, and null
 * means no bound. A caller finds a record, reads its value, takes the end of its block and walks
 * the keys up to that end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Engine/BlockText.h"

using namespace blocktext;

namespace {

// The value of the first record named key in text, or "<none>".
std::string ValueOf(const char* text, const char* key) {
    const char* p = FindKey(key, text, nullptr);
    if (!p)
        return "<none>";
    char out[256];
    // No size is passed: the array's own length limits the value, and the returned count leaves
    // out the terminator.
    int n = ReadLineValue(p, out, 1);
    EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
    return out;
}

}  // namespace

TEST(BlockText, FindKeyAndValueTable) {
    struct Row {
        const char* text;
        const char* key;
        const char* expected;
    } rows[] = {
        {"*frame 3\n", "FRAME", "3"},
        {"*FILE a.pcx\t; note\n", "FILE", "a.pcx"},
        {"*FILE  \t a.pcx b\r\n*NEXT", "file", "a.pcx b"},
        {"*X", "X", ""},
        {"*X\n*Y 2", "X", ""},
        {"* FRAME 3\n", "FRAME", "3"},
        {"*   FRAME 3\n", "FRAME", "3"},
        {"*FRAMES 4\n*FRAME 3\n", "FRAME", "3"},
        {"; a comment with *NOTE inside\n*NAME x\n", "NOTE", "inside"},
        {"no records here", "NAME", "<none>"},
        {"", "NAME", "<none>"},
    };
    for (const Row& r : rows) EXPECT_EQ(ValueOf(r.text, r.key), r.expected) << r.text;
    EXPECT_EQ(FindKey("X", nullptr, nullptr), nullptr);
}

TEST(BlockText, FindKeyStopsAtBound) {
    const char* text = "*A 1 { *B 2 } *B 3";
    // The block closes at offset 12, so end is text + 13 and the second *B, at offset 14, lies
    // behind the bound.
    const char* end = FindBlock(text);
    ASSERT_NE(end, nullptr);
    EXPECT_NE(FindKey("B", text, end), nullptr);
    EXPECT_EQ(FindKey("B", end, nullptr), std::strstr(text, "*B 3") + 2);
    EXPECT_EQ(FindKey("C", text, end), nullptr);
    // This range holds just "B " with the star already behind it, so there is no record to find.
    EXPECT_EQ(FindKey("B", text + 8, text + 10), nullptr);
}

// The result lies just past the brace that closes the first opened block, offset 7 in "x { a } { b
// }". A closing brace ahead of it is passed over, and a block left open yields the end of the
// text, 3 for "{ {".
TEST(BlockText, FindBlockTable) {
    struct Row {
        const char* text;
        int expected;  // offset of the result, -1 for none
    } rows[] = {
        {"{ { } }", 7}, {"{ { } } tail", 7}, {"x { a } { b }", 7},
        {"{ {", 3},     {"abc", -1},         {"} {}", 4},
    };
    for (const Row& r : rows) {
        const char* p = FindBlock(r.text);
        EXPECT_EQ(p ? static_cast<int>(p - r.text) : -1, r.expected) << r.text;
    }
    EXPECT_EQ(FindBlock(nullptr), nullptr);
}

TEST(BlockText, NextKeyHonoursBound) {
    const char* text = "*ALPHA 1\n*BETA 2";
    char key[64];
    const char* p = NextKey(text, nullptr, key);
    EXPECT_STREQ(key, "ALPHA");
    EXPECT_EQ(p, text + 6);
    // A bound inside the keyword of the second record.
    const char* beta = std::strstr(text, "*BETA");
    // A keyword must fit whole before the bound: beta + 3 cuts it to "BE" and gives nothing, while
    // beta + 5, exactly its end, is enough.
    EXPECT_EQ(NextKey(p, beta + 3, key), nullptr);
    EXPECT_EQ(NextKey(p, beta + 5, key), beta + 5);
    EXPECT_STREQ(key, "BETA");
    EXPECT_EQ(NextKey(beta + 5, nullptr, key), nullptr);
}

TEST(BlockText, CallerPatternWalksOneBlock) {
    const char* text =
        "; sounds\n"
        "*GROUP Shop\n"
        "{\n"
        "\t*SOUND Cash\tcash.ogg\n"
        "\t*volume 80\n"
        "\t*NESTED\n"
        "\t{\n"
        "\t\t*INNER 1\n"
        "\t}\n"
        "}\n"
        "*GROUP Menu\n"
        "{\n"
        "\t*SOUND Click\n"
        "}\n";
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> got;
    char buffer[64];
    const char* pos = text;
    while ((pos = FindKey("GROUP", pos, nullptr)) != nullptr) {
        ReadLineValue(pos, buffer, 1);
        const char* end = FindBlock(pos);
        ASSERT_NE(end, nullptr);
        // The name is copied out here because the inner loop reuses buffer.
        got.push_back({buffer, {}});
        char key[64];
        // The walk does not track nesting, so INNER is listed beside the keys of the block around
        // it.
        for (const char* k = NextKey(pos, end, key); k; k = NextKey(k, end, key)) {
            ReadLineValue(k, buffer, 1);
            got.back().second.push_back({key, buffer});
        }
        // Going on from the block's end keeps its inner records out of the search for the next
        // GROUP.
        pos = end;
    }
    using Records = std::vector<std::pair<std::string, std::string>>;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, "Shop");
    EXPECT_EQ(got[0].second,
              (Records{{"SOUND", "Cash"}, {"volume", "80"}, {"NESTED", ""}, {"INNER", "1"}}));
    EXPECT_EQ(got[1].first, "Menu");
    EXPECT_EQ(got[1].second, (Records{{"SOUND", "Click"}}));
}

TEST(BlockText, LongValuesAndKeywordsAreCut) {
    std::string value(300, 'v');
    std::string text = "*NAME " + value + "\n";
    char out[32];
    EXPECT_EQ(ReadLineValue(FindKey("NAME", text.c_str(), nullptr), out, 1), 31);
    EXPECT_EQ(std::string(out), value.substr(0, 31));

    std::string keyword(100, 'K');
    text = "*" + keyword + " value";
    char key[16];
    const char* p = NextKey(text.c_str(), nullptr, key);
    EXPECT_EQ(std::string(key), keyword.substr(0, 15));
    // The key is cut to 15 characters, yet the pointer moves past the whole 100-letter keyword;
    // stopping at the cut would leave the other letters to be read as the value.
    EXPECT_EQ(p, text.c_str() + 1 + keyword.size());

    char id[8];
    // Seven characters and the terminator fill id. Leading spaces are skipped but a tab is not, so
    // the second call gives an empty identifier.
    EXPECT_STREQ(ReadIdentifier("   abc_123XYZ rest", id), "abc_123");
    EXPECT_STREQ(ReadIdentifier("\tabc", id), "");

    char plain[16];
    EXPECT_EQ(ReadLineValue("  \t x y", plain, 0), 2);
    EXPECT_STREQ(plain, "  ");  // without skipping, the tab ends the value
}
