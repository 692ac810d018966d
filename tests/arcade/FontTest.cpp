// Bitmap fonts on the recording device: glyph lists (well-formed and broken), the FONTS and
// FONT readers with the loading font, the colour schemes, the glyph materials across two
// sections, and the layout of drawn texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FontFixture.h"
#include "render3d/Materials.h"
#include "support/TestSupport.h"

namespace {

using namespace fonttest;

// The declared characters of a font, in ascending order.
std::string Declared(const Font& f) {
    std::string out;
    for (int c = 0; c < kFontGlyphCount; ++c) {
        if (f.glyphs[c] >= 0) {
            out += char(c);
        }
    }
    return out;
}

TEST_F(FontFake, GlyphListsDeclareTheCharacterAfterTheFaceName) {
    struct Row {
        const char* list;
        const char* declared;
    } rows[] = {
        {"bigA\nbigB\n", "AB"},
        {"bigB\r\nbigA\r\n", "AB"},       // CRLF; order in the list does not matter
        {"bigA\nEND\nbigB\n", "A"},       // END ends the list
        {"bigA\nENDING\nbigB\n", "A"},    // so does any line starting with END
        {"bigA\nbi\nbig\n\nbigC", "AC"},  // short lines declare nothing; no last LF
        {"big\xC3\xA9\nbigZ\n", "Z"},     // codes above 127 declare nothing
        {"bigA0123456789012345678901234567890123456789\nbigQ\n", "AQ"},  // read whole
        {"xyzA\nbiB\nbigC\n", "C"},  // a line must start with the face name
        {"", ""},
    };
    for (const Row& row : rows) {
        Archive({Member("fonts\\big.font", row.list)});
        Font f;
        f.LoadGlyphs("big", 1.0f, 1, 1, 1, 1, 1, 1, nullptr, 0, 0);
        EXPECT_EQ(Declared(f), row.declared) << row.list;
        r3d_ListUnload();
    }
}

TEST_F(FontFake, GlyphsRegisterMaterialsAndTintsInCharacterOrder) {
    Archive({Member("fonts\\big.font", "bigC\nbigA\n")});
    Font f;
    f.LoadGlyphs("big", 3.0f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.1f, "NOSUCH", 0.25f, 0);
    EXPECT_EQ(f.glyphs[int('A')], 0);
    EXPECT_EQ(f.glyphs[int('C')], 1);
    EXPECT_EQ(_r3d_MaterialListSize(), 2);
    ASSERT_EQ(GlyphTintList.count, 2);
    const GlyphTint& a = *GlyphTintList.first;
    const GlyphTint& c = *GlyphTintList.last;
    EXPECT_EQ(a.fileName, "fonts\\bigA.bmp");
    EXPECT_EQ(c.fileName, "fonts\\bigC.bmp");
    EXPECT_FLOAT_EQ(c.materialIndex, 1.0f);
    EXPECT_FLOAT_EQ(a.alphaScale, 0.25f);
    // An unknown scheme name leaves the given colours.
    EXPECT_FLOAT_EQ(a.red1, 0.5f);
    EXPECT_FLOAT_EQ(a.blue2, 1.1f);
    EXPECT_FLOAT_EQ(f.spacing, 0.1f);
    EXPECT_FLOAT_EQ(f.boxLeft, -1.5f);
    EXPECT_FLOAT_EQ(f.boxTop, 1.5f);
    EXPECT_FLOAT_EQ(Font::TextWidth("ABCD", &f), 4 * 3.1f);
    EXPECT_FLOAT_EQ(Font::PrefixWidth("", &f, 3), 3 * 3.1f) << "the text is not looked at";
}

TEST_F(FontFake, AMissingListIsReportedAndTheFontDrawsNothingButAdvances) {
    Archive({});
    Font f;
    f.LoadGlyphs("gone", 1.0f, 1, 1, 1, 1, 1, 1, nullptr, 0, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: Could not open: fonts\\gone.font"});
    EXPECT_EQ(Declared(f), "");
    EXPECT_TRUE(GlyphTintList.Empty());
    f.DrawText("AB", 0, 0, 1, nullptr);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(PolygonCount, 0);
    EXPECT_FLOAT_EQ(Font::TextWidth("AB", &f), 2 * 1.1f);
}

TEST_F(FontFake, FontsSectionReadsEachFontMakesTheLoadingFontAndLoads) {
    StandardArchive();
    const std::string_view rest =
        Fonts(R"(<FONT FACE="test" SCALE="0.5" SPACING="0.2" NAME="small" RED1="2">
                 <OTHER FACE="nope"><FONT FACE="test" SCALE="1" NAME="plain"></FONTS>tail)");
    EXPECT_TRUE(rest.ends_with("tail") && rest.size() <= 5) << rest;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_EQ(FontList.count, 2);
    Font* small = FindFont("small");
    Font* plain = FindFont("plain");
    ASSERT_TRUE(small && plain);
    EXPECT_FLOAT_EQ(small->spacing, 0.2f);
    EXPECT_FLOAT_EQ(plain->spacing, 0.0f) << "no SPACING: the glyphs touch";
    EXPECT_FLOAT_EQ(small->boxRight, 0.25f);
    EXPECT_EQ(Declared(*plain), "ABEHLO");
    EXPECT_FLOAT_EQ(GlyphTintList.first->red1, 2.0f);
    EXPECT_FLOAT_EQ(GlyphTintList.first->green1, 0.0f) << "absent colours read as 0";
    EXPECT_EQ(FindFont("Plain"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(FindFont("none"), nullptr);
    EXPECT_EQ(FontList.current, FontList.first) << "the cursor is left on the first font";

    ASSERT_TRUE(LoadingFont);
    EXPECT_EQ(Declared(*LoadingFont), "AB");
    EXPECT_FLOAT_EQ(LoadingFont->z, -4.0f);
    EXPECT_FLOAT_EQ(LoadingFont->spacing, 0.1f);
    EXPECT_FLOAT_EQ(LoadingFont->boxRight, 1.35f);
    EXPECT_STREQ(LoadingFont->name, "");
    EXPECT_FLOAT_EQ(GlyphTintList.last->alphaScale, 0.8f);
    EXPECT_FLOAT_EQ(GlyphTintList.last->red2, 1.2f);

    // The load pass ran: every glyph of the three fonts has its material.
    ASSERT_EQ(GlyphMaterialHandles.size(), 14u);
    for (int h : GlyphMaterialHandles) {
        EXPECT_GE(h, 0);
    }
    EXPECT_EQ(_r3d_MaterialListSize(), 0);
}

TEST_F(FontFake, ABrokenSectionEndsAtTheEndOfTheText) {
    StandardArchive();
    EXPECT_EQ(Fonts(R"(<FONT FACE="test" NAME="a"><FONT NAME="b")"), "");
    EXPECT_EQ(FontList.count, 2);
    EXPECT_TRUE(boxes.empty()) << "a font without a FACE has no list to look for";
    EXPECT_TRUE(LoadingFont);
}

// One load pass per configuration: a second FONTS section is passed over with a log line
// (loading again would re-make the pools under the first section's fonts and models), and
// the first section's fonts, loading font and models keep drawing.
TEST_F(FontFake, ASecondSectionIsLeftOutAndTheFirstKeepsDrawing) {
    Archive({Member("fonts\\test.font", "testA\ntestB\n"), Member("fonts\\dark.font", "darkA\n"),
             Member("fonts\\loading.font", "loadingA\n"), Glyph("test", 'A', 200),
             Glyph("test", 'B', 200), Glyph("dark", 'A', 60), Glyph("loading", 'A')});
    Fonts(R"(<FONT FACE="test" SCALE="1" NAME="first"></FONTS>)");
    const Font* firstLoading = LoadingFont.get();
    Font* first = FindFont("first");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GlyphMaterialHandles.size(), 3u);
    const std::vector<int> handles = GlyphMaterialHandles;

    testing::internal::CaptureStderr();
    const std::string_view rest =
        Fonts(R"(<FONT FACE="dark" SCALE="1" NAME="second" COLOR="GREY"></FONTS><NEXT>)");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("FONTS section after the models were loaded"), std::string::npos) << log;
    EXPECT_EQ(rest, "><NEXT>") << "the section is passed over to its closing tag";
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(LoadingFont.get(), firstLoading);
    EXPECT_EQ(FindFont("second"), nullptr);
    EXPECT_EQ(GlyphMaterialHandles, handles);
    EXPECT_EQ(GlyphTintList.count, 3);

    fake.litDraws.clear();
    first->DrawText("AB", 0, 0, 1, nullptr);
    EXPECT_EQ(Drawn().size(), 2u);
    LoadingFont->DrawText("A", 0, 0, 1, nullptr);
    EXPECT_EQ(Drawn().size(), 1u);

    // Without its closing tag the left-out section ends with the text.
    EXPECT_TRUE(Fonts(R"(<FONT FACE="dark" NAME="third">)").empty());
}

TEST(ColorSchemes, NamedSchemesSetBothColours) {
    struct Row {
        const char* name;
        float c1[3], c2[3];
    } rows[] = {
        {"RED", {1.5f, 0.8f, 0.8f}, {1.5f, 0.6f, 0.6f}},
        {"GREEN", {0.8f, 1.5f, 0.8f}, {0.8f, 1.5f, 0.8f}},
        {"BLUE", {0.8f, 0.8f, 1.5f}, {0.8f, 0.8f, 1.5f}},
        {"YELLOW", {1.5f, 1.5f, 0.8f}, {1.5f, 1.5f, 0.8f}},
        {"PURPLE", {1.5f, 0.8f, 1.5f}, {1.5f, 0.8f, 1.5f}},
        {"PINK", {1.5f, 0.8f, 1.0f}, {1.5f, 0.8f, 1.0f}},
        {"ORANGE", {1.5f, 1.0f, 0.4f}, {1.5f, 1.0f, 0.4f}},
        {"CYAN", {0.8f, 1.5f, 1.5f}, {0.8f, 1.5f, 1.5f}},
        {"WHITE", {1.2f, 1.2f, 1.2f}, {1.2f, 1.2f, 1.2f}},
        {"GREY", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"red", {9, 9, 9}, {9, 9, 9}},  // case-sensitive: unknown names leave the colours
        {"", {9, 9, 9}, {9, 9, 9}},
    };
    for (const Row& row : rows) {
        float v[6] = {9, 9, 9, 9, 9, 9};
        LookupColorScheme(row.name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(v[i], row.c1[i]) << row.name << " colour 1 [" << i << "]";
            EXPECT_FLOAT_EQ(v[3 + i], row.c2[i]) << row.name << " colour 2 [" << i << "]";
        }
    }
    float v[6] = {9, 9, 9, 9, 9, 9};
    LookupColorScheme(nullptr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_FLOAT_EQ(v[0], 9.0f);
}

TEST(ColorSchemes, RandomSchemesDrawFromTheRuntimeGenerator) {
    SeedRuntimeRand(77);
    int draws[6];
    for (int& d : draws) {
        d = RuntimeRand();
    }
    float v[6];
    SeedRuntimeRand(77);
    LookupColorScheme("RANDOM", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v[i], float(draws[i] % 300) * 0.01f);
        EXPECT_FLOAT_EQ(v[3 + i], v[i]) << "one colour for both ends";
    }
    SeedRuntimeRand(77);
    LookupColorScheme("EARTH_TONES", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v[i], 1.6f + float(draws[i] % 30 - 15) * 0.01f);
        EXPECT_GE(v[i], 1.45f - 1e-5f);
        EXPECT_LE(v[i], 1.74f + 1e-5f);
    }
    SeedRuntimeRand(77);
    LookupColorScheme("RANDOM_GRADIENT", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i], float(draws[i] % 300) * 0.01f);
    }
}

TEST_F(FontFake, RainbowGivesEachGlyphASchemeOrKeepsTheTagColours) {
    std::string list;
    std::vector<ArchiveMember> m;
    for (int i = 0; i < 40; ++i) {
        list += std::string("r") + char('0' + i) + "\n";  // characters '0' .. 'W'
    }
    Archive({Member("fonts\\r.font", list)});
    Font f;
    f.LoadGlyphs("r", 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, "RAINBOW", 0, 0);
    ASSERT_EQ(GlyphTintList.count, 40);
    const std::set<float> rainbowRed = {1.5f, 0.8f};
    std::set<std::vector<float>> seen;
    int kept = 0;
    GlyphTintList.GoHead();
    do {
        const GlyphTint& t = *GlyphTintList.current;
        if (t.red1 == 0.1f) {
            ++kept;
            EXPECT_FLOAT_EQ(t.blue2, 0.6f);
            continue;
        }
        EXPECT_TRUE(rainbowRed.count(t.red1)) << t.red1;
        EXPECT_FALSE(t.red1 == 1.5f && t.green1 == 0.8f && t.blue1 == 1.0f) << "never PINK";
        seen.insert({t.red1, t.green1, t.blue1});
    } while (GlyphTintList.GoNext());
    EXPECT_LT(kept, 15);
    EXPECT_GE(seen.size(), 4u) << "glyphs get different schemes";
}

TEST_F(FontFake, DrawTextLaysGlyphsOutAtUnscaledAdvances) {
    Font* f = TestFont();
    ASSERT_NE(f, nullptr);
    // "ABC": C has no glyph but still advances.
    f->DrawText("ABC", 1.0f, 2.0f, 1.0f, nullptr);
    auto quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].x, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].x, 2.0f) << "spacing 0: the glyphs touch";
    EXPECT_FLOAT_EQ(quads[0].y, 2.0f);
    EXPECT_EQ(PolygonCount, 4);
    // Corners in fan order: bottom left, top left, top right, bottom right, at z 0.
    const auto& c = quads[0].corners;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FLOAT_EQ(c[0].x, 0.5f);
    EXPECT_FLOAT_EQ(c[0].y, 1.5f);
    EXPECT_FLOAT_EQ(c[1].y, 2.5f);
    EXPECT_FLOAT_EQ(c[2].x, 1.5f);
    EXPECT_FLOAT_EQ(c[3].y, 1.5f);
    EXPECT_FLOAT_EQ(c[0].z, 0.0f);
    EXPECT_FLOAT_EQ(c[0].u, 0.03f);
    EXPECT_FLOAT_EQ(c[0].v, 0.97f);
    EXPECT_FLOAT_EQ(c[2].u, 0.97f);
    EXPECT_FLOAT_EQ(c[0].nz, 1.0f);

    // Scale 2: twice as large, same advance, so the glyphs overlap.
    f->DrawText("AB", 0.0f, 0.0f, 2.0f, nullptr);
    quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[2].x, 1.0f);
    EXPECT_FLOAT_EQ(quads[1].x, 1.0f);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(FontFake, SingleLettersOffTheSidesAreSkipped) {
    Font* f = TestFont();
    ASSERT_NE(f, nullptr);
    struct Row {
        const char* text;
        float x;
        std::size_t quads;
    } rows[] = {
        {"A", 8.0f, 0},  {"AB", 8.0f, 2}, {"A", 7.6f, 1},
        {"A", -9.6f, 1}, {"A", -9.7f, 0}, {"A", 0.0f, 1},
    };
    for (const Row& row : rows) {
        f->DrawText(row.text, row.x, 0.0f, 1.0f, nullptr);
        EXPECT_EQ(Drawn().size(), row.quads) << row.text << " at " << row.x;
    }
}

TEST_F(FontFake, TheMatrixTurnsEachQuadAboutItsOwnCentre) {
    Font* f = TestFont();
    ASSERT_NE(f, nullptr);
    _R3D_MATRIX m;
    r3d_MatrixIdentity(&m);
    m.m[0] = 0, m.m[1] = -1, m.m[3] = 1, m.m[4] = 0;  // rows (0 -1 0), (1 0 0), (0 0 1)
    m.px = 100;                                       // the position is not used
    f->DrawText("AB", 3.0f, 0.0f, 1.0f, &m);
    const auto quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    // (vx, vy) -> (m0 vx + m3 vy, m1 vx + m4 vy) = (vy, -vx): bottom left goes to top left.
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 3.0f - 0.5f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].x, 4.0f);
}

// A failing material is logged once per configuration, not shown per glyph per frame; the
// quad is drawn all the same.
TEST_F(FontFake, AFailingMaterialIsLoggedOnceAndTheQuadDrawnAllTheSame) {
    Font* f = TestFont();
    ASSERT_NE(f, nullptr);
    GlyphMaterialHandles[std::size_t(f->glyphs[int('A')])] = 999;  // no such material
    testing::internal::CaptureStderr();
    f->DrawText("AA", 0.0f, 0.0f, 1.0f, nullptr);
    f->DrawText("A", 0.0f, 0.0f, 1.0f, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(PolygonCount, 6);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    const std::size_t at = log.find("Glyph material failed: r3d_SetMaterial");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Glyph material failed", at + 1), std::string::npos) << log;
    FreeLoadingFont();  // the configuration's end: the next one logs again
}

// Bytes above 127 (a configuration's LETTERS) draw nothing but advance, read unsigned.
TEST_F(FontFake, BytesAbove127DrawNothingButAdvance) {
    Font* f = TestFont();
    ASSERT_NE(f, nullptr);
    f->DrawText(
        "A\xE9"
        "A",
        0.0f, 0.0f, 1.0f, nullptr);
    const std::vector<fonttest::Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[1].x - quads[0].x, 2.0f, 1e-5f) << "two advances of 1.0";
}

// A long FACE overflows nothing, and a FONT without FACE gets no glyphs (and no box for a
// list it never had) but keeps its NAME.
TEST_F(FontFake, LongAndMissingFacesAreSafe) {
    // Archive names stop at 63 characters: a 40-character face is found, a 60-character one
    // only reported missing.
    const std::string face(40, 'f'), longer(60, 'g');
    Archive({Member("fonts\\" + face + ".font", face + "A\n"), Glyph(face, 'A')});
    Fonts(R"(<FONT FACE=")" + face + R"(" SCALE="1" NAME="long"><FONT SCALE="1" NAME="faceless">
             <FONT FACE=")" +
          longer + R"(" NAME="longer"></FONTS>)");
    ASSERT_NE(FindFont("longer"), nullptr);
    EXPECT_EQ(FindFont("longer")->glyphs[int('A')], -1);
    Font* longFace = FindFont("long");
    ASSERT_NE(longFace, nullptr);
    EXPECT_GE(longFace->glyphs[int('A')], 0);
    EXPECT_EQ(GlyphTintList.first->fileName, "fonts\\" + face + "A.bmp");
    Font* faceless = FindFont("faceless");
    ASSERT_NE(faceless, nullptr);
    for (int c = 0; c < kFontGlyphCount; ++c) EXPECT_EQ(faceless->glyphs[c], -1) << c;
    for (const std::string& box : boxes)
        EXPECT_EQ(box.find("fonts\\.font"), std::string::npos) << box;
}

TEST_F(FontFake, TheLoadingFontDrawsInFrontAtItsOwnDepth) {
    StandardArchive();
    Fonts("</FONTS>");
    ASSERT_TRUE(LoadingFont);
    fake.litDraws.clear();
    LoadingFont->DrawText("A", 0.0f, 15.880538f, 1.0f, nullptr);
    const auto quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].z, -4.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[2].x, 1.35f);
    FreeLoadingFont();
    EXPECT_FALSE(LoadingFont);
}

}  // namespace

namespace {

// The demo's fonts from the archive the build makes: every glyph of both faces loads.
using namespace fonttest;

TEST_F(FontFake, DemoFontsLoadEveryGlyph) {
    const std::string demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
    if (!std::filesystem::exists(demo + "/grumm.ndx")) {
        GTEST_SKIP() << "demo data not built";
    }
    testsupport::ScopedChdir in(demo);
    _wad_UnloadArchive();
    Fonts(R"(<FONT FACE="big" SCALE="0.6" SPACING="0.05" COLOR="YELLOW" NAME="big"></FONTS>)");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    Font* big = FindFont("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(Declared(*big), "!-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_TRUE(LoadingFont);
    EXPECT_EQ(Declared(*LoadingFont), "AB");
    ASSERT_EQ(GlyphMaterialHandles.size(), 40u);
    for (int h : GlyphMaterialHandles) {
        EXPECT_GE(h, 0);
    }
    fake.litDraws.clear();
    big->DrawText("SCORE 100", -2.0f, 0.0f, 1.0f, nullptr);
    EXPECT_EQ(Drawn().size(), 8u);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
