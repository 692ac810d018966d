#pragma once
// Bitmap fonts on the recording device: an archive with glyph lists and glyph pictures, the
// font, tint, text and registry globals emptied around each test, and the quads the fonts
// draw read back from the fake's lit draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/Font.h"
#include "arcade/FrameLoop.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "arcade/TextEffect.h"
#include "render3d/ModelFixtures.h"
#include "render3d/Scene.h"

namespace fonttest {

// A drawn quad: its centre and its four corners as drawn.
struct Quad {
    float x = 0, y = 0;
    std::vector<platform::LitVertex3D> corners;
};

class FontFake : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        _r3d_SetMessageBoxHook(KeepBox);
        boxes.clear();
        Reset();
        SeedRuntimeRand(1);
    }
    void TearDown() override {
        UnloadModels();
        Reset();
        ModelFake::TearDown();
    }
    static void Reset() {
        TextList.Clear();
        FontList.Clear();
        FreeLoadingFont();
        GlyphTintList.Clear();
        GlyphMaterialHandles.clear();
        ClearModelRegistry();
        ModelColourList.Clear();
        ModelScaleList.Clear();
        TextCounterSource = nullptr;
        FrameTicks = 0;
        PolygonCount = 0;
    }
    static int KeepBox(const char* text, const char* caption, unsigned) {
        boxes.push_back(std::string(caption) + ": " + text);
        return 1;
    }

    static ArchiveMember Member(const std::string& name, const std::string& text) {
        return ArchiveMember{name, std::vector<std::uint8_t>(text.begin(), text.end())};
    }
    // A white square picture per glyph, its grey level telling which glyph it is.
    static ArchiveMember Glyph(const std::string& face, char c, std::uint8_t level = 255) {
        return File("fonts\\" + face + c + ".tga",
                    r3dtest::Tga(r3dtest::MakePicture(4, 4, level, level, level)));
    }
    // The standard archive: face "test" with the letters of HELLO, A and B; the loading face
    // with A and B.
    void StandardArchive() {
        std::vector<ArchiveMember> m = {
            Member("fonts\\test.font", "testH\ntestE\ntestL\ntestO\ntestA\ntestB\nEND\n"),
            Member("fonts\\loading.font", "loadingA\r\nloadingB\r\n")};
        for (char c : std::string("HELOAB")) {
            m.push_back(Glyph("test", c));
        }
        m.push_back(Glyph("loading", 'A'));
        m.push_back(Glyph("loading", 'B'));
        Archive(m);
    }
    // Reads a FONTS section whose opening tag has been passed.
    static std::string_view Fonts(std::string_view text) {
        MarkupTag tag;
        return ReadFontList(text, tag);
    }
    // The font "t": face test, scale 1, no spacing (advance 1.0).
    Font* TestFont() {
        StandardArchive();
        Fonts(R"(<FONT FACE="test" SCALE="1.0" NAME="t"></FONTS>)");
        Font* f = FindFont("t");
        EXPECT_NE(f, nullptr);
        fake.litDraws.clear();
        return f;
    }
    // The quads drawn since the last call.
    std::vector<Quad> Drawn() {
        std::vector<Quad> out;
        for (const auto& d : fake.litDraws) {
            Quad q;
            q.corners = d;
            for (const auto& v : d) {
                q.x += v.x / float(d.size());
                q.y += v.y / float(d.size());
            }
            out.push_back(q);
        }
        fake.litDraws.clear();
        return out;
    }

    static inline std::vector<std::string> boxes;
};

}  // namespace fonttest
