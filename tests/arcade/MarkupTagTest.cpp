#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "arcade/MarkupTag.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AttributesOf(const MarkupTag& tag) {
    Pairs pairs;
    for (const MarkupAttribute& a : tag.attributes) {
        pairs.emplace_back(a.key, a.value);
    }
    return pairs;
}

// One read of a text: the name, the attributes and the text left behind the tag.
TEST(MarkupTag, ReadsOneTag) {
    struct Case {
        const char* text;
        const char* name;
        Pairs attributes;
        const char* rest;
    };
    const Case cases[] = {
        {R"(<WAVE STARS="1" SCORE="0">)", "WAVE", {{"STARS", "1"}, {"SCORE", "0"}}, ""},
        // Text up to the tag and, after an opening tag, up to the next "<" is passed over.
        {"junk\r\n  <LEVEL PERSPECTIVE=\"1\">\r\n\t<ALIEN>",
         "LEVEL",
         {{"PERSPECTIVE", "1"}},
         "<ALIEN>"},
        {"</WAVE>\r\n<X>", "/WAVE", {}, ">\r\n<X>"},
        {"<  NAME>", "NAME", {}, ""},
        // Empty elements: with a blank the name is clean, without one it keeps the "/".
        {R"(<FONT NAME="a" />rest)", "FONT", {{"NAME", "a"}}, "rest"},
        {"<FONT />rest", "FONT", {}, "rest"},
        {"<FONT/>rest<", "FONT/", {}, "<"},
        // A line break or TAB after the name runs on into the name.
        {"<STAGE\nX=\"1\" Y=\"2\">", "STAGE\nX=\"1\"", {{"Y", "2"}}, ""},
        // Blanks around "=" and a value with blanks, ">", "/" and line breaks.
        {"<T KEY = \"a b>/\nc\" K2=\"\">", "T", {{"KEY", "a b>/\nc"}, {"K2", ""}}, ""},
        // Duplicates are all kept; keys are case-sensitive and kept as written.
        {R"(<T A="1" A="2" a="3">)", "T", {{"A", "1"}, {"A", "2"}, {"a", "3"}}, ""},
        // An unquoted value runs to the next double quote anywhere, swallowing what follows.
        {"<T A=1 B=\"2\"><U>", "T", {{"A", "1 B="}, {"2\"><U>", ""}}, ""},
        // A key without "=" or quotes.
        {"<T FLAG>", "T", {{"FLAG>", ""}}, ""},
        // A closing tag written with attributes keeps them.
        {R"(</ALIEN X="1">)", "/ALIEN", {{"X", "1"}}, ">"},
        // A "/" after an attribute ends the tag even without ">".
        {R"(<T A="1" / B="2"><U>)", "T", {{"A", "1"}}, R"( B="2"><U>)"},
        {"<>", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MarkupTag tag;
        const std::string_view rest = ReadMarkupTag(c.text, tag);
        EXPECT_STREQ(tag.name, c.name);
        EXPECT_EQ(AttributesOf(tag), c.attributes);
        EXPECT_EQ(rest, c.rest);
    }
}

// Text that ends early: the read stops at the end of the text, never beyond it.
TEST(MarkupTag, TruncatedTextEndsAtItsEnd) {
    struct Case {
        std::string text;
        const char* name;
        Pairs attributes;
    };
    const Case cases[] = {
        {"", "", {}},
        {"no tags at all", "", {}},
        {"<", "", {}},
        {"<WA", "WA", {}},
        {"<WAVE ", "WAVE", {}},
        {"<WAVE STARS", "WAVE", {{"STARS", ""}}},
        {"<WAVE STARS=", "WAVE", {{"STARS", ""}}},
        {"<WAVE STARS=\"1", "WAVE", {{"STARS", "1"}}},
        {"<WAVE STARS=\"1\"", "WAVE", {{"STARS", "1"}}},
        {"<WAVE /", "WAVE", {}},
        {std::string("<A\0B X=\"\0\">", 11), "A", {{"X", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exactly the text's bytes, in a buffer of their own, so any overread is caught.
        std::vector<char> bytes(c.text.begin(), c.text.end());
        MarkupTag tag;
        const std::string_view rest =
            ReadMarkupTag(std::string_view(bytes.data(), bytes.size()), tag);
        EXPECT_STREQ(tag.name, c.name);
        EXPECT_EQ(AttributesOf(tag), c.attributes);
        EXPECT_TRUE(rest.empty());
    }
}

TEST(MarkupTag, OverlongFieldsAreCutAtTheLimit) {
    const std::string longText(5000, 'N');
    const std::string text = "<" + longText + " " + longText + "=\"" + longText + "\" B=\"2\">";
    MarkupTag tag;
    ReadMarkupTag(text, tag);
    EXPECT_EQ(std::string(tag.name), std::string(kMarkupTextSize - 1, 'N'));
    ASSERT_EQ(tag.attributes.size(), 2u);
    EXPECT_EQ(std::string(tag.attributes[0].key).size(), kMarkupTextSize - 1u);
    EXPECT_EQ(std::string(tag.attributes[0].value).size(), kMarkupTextSize - 1u);
    EXPECT_STREQ(tag.GetAttribute("B"), "2") << "reading goes on behind a cut value";
}

TEST(MarkupTag, LookupsAreExactAndNumbersReadLikeTheCLibrary) {
    MarkupTag tag;
    ReadMarkupTag(R"(<T N="12abc" L="abc" F="-0.5" SP="  7" BIG="99999999999" NEG="-99999999999" )"
                  R"(E="" X="1" X="2">)",
                  tag);
    EXPECT_STREQ(tag.GetAttribute("X"), "1");
    EXPECT_EQ(tag.GetAttribute("x"), nullptr);
    EXPECT_EQ(tag.GetAttribute("MISSING"), nullptr);
    EXPECT_EQ(tag.GetAttribute(""), nullptr);

    struct Case {
        const char* key;
        std::int32_t asInt;
        double asFloat;
    };
    const Case cases[] = {
        {"N", 12, 12.0},
        {"L", 0, 0.0},
        {"F", 0, -0.5},
        {"SP", 7, 7.0},
        {"BIG", 2147483647, 99999999999.0},
        {"NEG", -2147483647 - 1, -99999999999.0},
        {"E", 0, 0.0},
        {"MISSING", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(tag.GetAttributeInt(c.key), c.asInt);
        EXPECT_DOUBLE_EQ(tag.GetAttributeFloat(c.key), c.asFloat);
    }
}

// The way the loader and the section readers walk a file: one record reused, each read
// replacing the previous tag, a section read to its closing tag, the end of the text
// giving an empty name.
TEST(MarkupTag, WalkingAConfiguration) {
    const char* text =
        "<WAVE STARS=\"1\">\r\n"
        "  <ALIEN NAME=\"a\">\r\n"
        "    <STAGE X=\"1\"/>\r\n"
        "    <POINT X=\"2\" />\r\n"
        "  </ALIEN>\r\n"
        "  some text between tags\r\n"
        "  <NEXT_CONFIG NAME=\"level1.xml\">\r\n"
        "</WAVE>\r\n";
    MarkupTag tag;
    std::vector<std::string> names;
    std::string_view position = text;
    do {
        position = ReadMarkupTag(position, tag);
        names.emplace_back(tag.name);
        if (names.back() == "NEXT_CONFIG") {
            EXPECT_STREQ(tag.GetAttribute("NAME"), "level1.xml");
        }
    } while (std::string_view(tag.name) != "/WAVE" && tag.name[0] != '\0');
    EXPECT_EQ(names, (std::vector<std::string>{"WAVE", "ALIEN", "STAGE", "POINT", "/ALIEN",
                                               "NEXT_CONFIG", "/WAVE"}));
    EXPECT_TRUE(tag.attributes.empty()) << "the previous tag's attributes are gone";

    // Without its closing tag the walk ends at the end of the text with an empty name.
    position = "<WAVE>\r\n<LEVEL>\r\n";
    int reads = 0;
    do {
        position = ReadMarkupTag(position, tag);
        ++reads;
    } while (tag.name[0] != '\0' && reads < 10);
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(position.empty());
}

}  // namespace
