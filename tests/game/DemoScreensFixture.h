#pragma once
// The demo archive mounted with graphics started, the game's texts and the Zepplin font
// loaded and the screen stack empty: the screens load their own data from the archive.
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenTestFixture.h"
#include "platform/Png.h"
#include "support/DemoArchiveFixture.h"

namespace screentest {

class DemoScreensFixture : public demodata::DemoGraphicsFixture {
protected:
    void SetUp() override {
        DemoGraphicsFixture::SetUp();
        if (NotMounted())
            return;
        ASSERT_EQ(GameTexts.Load("Texts\\eng\\str_eng.txt"), 1);
        ASSERT_EQ(FontZepplin.Load("fonts\\zepplin.ttf"), 1);
        CloseScreens();
        StackReset{};
    }
    void TearDown() override {
        CloseScreens();
        DemoGraphicsFixture::TearDown();
    }

    // Writes the back buffer as a PNG when KR_DEMO_SNAPSHOTS names a folder (for a look).
    static void Snapshot(const std::string& name) {
        const char* dir = std::getenv("KR_DEMO_SNAPSHOTS");
        if (!dir || !*dir)
            return;
        platform::RgbaImage image{800, 600, std::vector<std::uint8_t>(800 * 600 * 4)};
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = BackBuffer->Pixels()[y * BackBuffer->Pitch() + x];
                std::uint8_t* out = &image.pixels[(y * 800 + x) * 4];
                out[0] = static_cast<std::uint8_t>((p >> 11) << 3);
                out[1] = static_cast<std::uint8_t>(((p >> 5) & 63) << 2);
                out[2] = static_cast<std::uint8_t>((p & 31) << 3);
                out[3] = 255;
            }
        platform::WritePng(std::string(dir) + "/" + name, image);
    }
};

}  // namespace screentest
