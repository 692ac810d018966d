#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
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
        EXPECT_EQ(tag.name, c.name);
        EXPECT_EQ(AttributesOf(tag), c.attributes);
        EXPECT_EQ(rest, c.rest);
    }
}

// Text that ends early: the read stops at the end of the text, never beyond it.
TEST(MarkupTag, TruncatedTextEndsAtItsEnd) {
    struct Case {
        std::string text;
        std::string name;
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
        // Bytes are bytes: a zero is kept like any other.
        {std::string("<A\0B X=\"\0\">", 11), std::string("A\0B", 3), {{"X", std::string(1, '\0')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exactly the text's bytes, in a buffer of their own, so any overread is caught.
        std::vector<char> bytes(c.text.begin(), c.text.end());
        MarkupTag tag;
        const std::string_view rest =
            ReadMarkupTag(std::string_view(bytes.data(), bytes.size()), tag);
        EXPECT_EQ(tag.name, c.name);
        EXPECT_EQ(AttributesOf(tag), c.attributes);
        EXPECT_TRUE(rest.empty());
    }
}

TEST(MarkupTag, OverlongFieldsAreKeptWhole) {
    const std::string longText(5000, 'N');
    const std::string text = "<" + longText + " " + longText + "=\"" + longText + "\" B=\"2\">";
    MarkupTag tag;
    ReadMarkupTag(text, tag);
    EXPECT_EQ(tag.name, longText);
    ASSERT_EQ(tag.attributes.size(), 2u);
    EXPECT_EQ(tag.attributes[0].key, longText);
    EXPECT_EQ(tag.attributes[0].value, longText);
    EXPECT_STREQ(tag.GetAttribute("B"), "2");
}

// Attributes cost what they hold: a 500 KB tag of short attributes stays within a few
// megabytes (fixed 2200-byte fields made it cost hundreds).
TEST(MarkupTag, AttributeMemoryFollowsTheText) {
    std::string text = "<MODEL";
    while (text.size() < 500000) {
        text += " K=\"1\"";
    }
    text += ">";
    const auto residentKb = [] {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        long kb = 0;
        char line[256];
        while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) {
                break;
            }
        }
        if (status != nullptr) {
            std::fclose(status);
        }
        return kb;
    };
    const long before = residentKb();
    MarkupTag tag;
    ReadMarkupTag(text, tag);
    const long grown = residentKb() - before;
    EXPECT_GT(tag.attributes.size(), 70000u);
    EXPECT_LT(grown, 64 * 1024) << "kB resident for " << text.size() << " bytes of text";
}

// Lookups are exact; numbers read as the C library's atoi and atof read them in the "C"
// locale: leading digits, signs and blanks, saturated or infinite when out of range.
TEST(MarkupTag, LookupsAreExactAndNumbersReadLikeTheCLibrary) {
    struct Case {
        std::string key, value;
        std::int32_t asInt;
        double asFloat;
    };
    const Case cases[] = {
        {"N", "12abc", 12, 12.0},
        {"L", "abc", 0, 0.0},
        {"F", "-0.5", 0, -0.5},
        {"SP", "  7", 7, 7.0},
        {"BIG", "99999999999", 2147483647, 99999999999.0},
        {"NEG", "-99999999999", -2147483647 - 1, -99999999999.0},
        {"E", "", 0, 0.0},
        {"PLUS", "+0.5", 0, 0.5},
        {"TAB", " \t-3x", -3, -3.0},
        {"SIGNS", "+-1", 0, 0.0},
        {"TINY", "1e-999", 1, 0.0},
        {"HUGE", "0.5e999", 0, HUGE_VAL},
        {"NHUGE", "-1e999", -1, -HUGE_VAL},
        {"TRUNC", "45.7", 45, 45.7},
        {"POINT", ".5", 0, 0.5},
        {"MINUS", "-", 0, 0.0},
        {"NINES", std::string(400, '9'), 2147483647, HUGE_VAL},
    };
    std::string text = "<T";
    for (const Case& c : cases) {
        text += " " + c.key + "=\"" + c.value + "\"";
    }
    text += R"( X="1" X="2">)";
    MarkupTag tag;
    ReadMarkupTag(text, tag);
    EXPECT_STREQ(tag.GetAttribute("X"), "1");
    EXPECT_EQ(tag.GetAttribute("x"), nullptr);
    EXPECT_EQ(tag.GetAttribute("MISSING"), nullptr);
    EXPECT_EQ(tag.GetAttribute(""), nullptr);
    EXPECT_EQ(tag.GetAttributeInt("MISSING"), 0);
    EXPECT_EQ(tag.GetAttributeFloat("MISSING"), 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(tag.GetAttributeInt(c.key), c.asInt);
        EXPECT_EQ(tag.GetAttributeFloat(c.key), c.asFloat);
    }
}

// A comma-decimal process locale must not turn "0.5" into 0.
TEST(MarkupTag, NumbersIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) {
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    MarkupTag tag;
    ReadMarkupTag(R"(<T F="0.5" G="-2.25e1">)", tag);
    const double f = tag.GetAttributeFloat("F");
    const double g = tag.GetAttributeFloat("G");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(f, 0.5) << found;
    EXPECT_EQ(g, -22.5) << found;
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
    } while (SectionGoesOn(tag, "/WAVE"));
    EXPECT_EQ(names, (std::vector<std::string>{"WAVE", "ALIEN", "STAGE", "POINT", "/ALIEN",
                                               "NEXT_CONFIG", "/WAVE"}));
    EXPECT_TRUE(tag.attributes.empty()) << "the previous tag's attributes are gone";

    // Without its closing tag the walk ends at the end of the text with an empty name.
    position = "<WAVE>\r\n<LEVEL>\r\n";
    int reads = 0;
    do {
        position = ReadMarkupTag(position, tag);
        ++reads;
    } while (SectionGoesOn(tag, "/WAVE") && reads < 10);
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(position.empty());
    EXPECT_TRUE(tag.atEnd);
    EXPECT_EQ(tag.name, "");

    // A nameless tag in mid-text is a tag like any other: the walk goes on behind it.
    for (const char* nameless : {"<>", "< >", "<\t>"}) {
        SCOPED_TRACE(nameless);
        const std::string walked = std::string("<WAVE>") + nameless + "<LEVEL></WAVE>";
        position = walked;
        names.clear();
        do {
            position = ReadMarkupTag(position, tag);
            names.emplace_back(tag.name);
        } while (SectionGoesOn(tag, "/WAVE"));
        EXPECT_EQ(names.back(), "/WAVE");
        EXPECT_EQ(names.size(), 4u);
    }
}

}  // namespace
