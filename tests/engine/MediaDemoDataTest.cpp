// The media of the built demo archive load through the engine's own readers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "Engine/AnimationSet.h"
#include "Engine/DataFile.h"
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "GraphicsTestSupport.h"
#include "platform/ModMusic.h"
#include "support/DemoArchiveFixture.h"

namespace {

using MediaDemoData = demodata::DemoArchiveFixture;

}  // namespace

// Loads the texts, fonts and arrow animations from the demo archive. The leading blank in the
// expected texts belongs to the stored value.
TEST_F(MediaDemoData, TextsFontsAndArrows) {
    TextTable texts;
    ASSERT_EQ(texts.Load("Texts\\eng\\str_eng.txt"), 1);
    EXPECT_GT(texts.Count(), 60);
    EXPECT_EQ(std::u16string(texts.Get(u"Menu_Begin")), u" New game");
    EXPECT_EQ(std::u16string(texts.Get(u"Fill_Form")),
              u" Please fill in the form\nand press Send.");
    TextFont zepplin, tahoma;
    EXPECT_EQ(zepplin.Load("fonts\\zepplin.ttf"), 1);
    EXPECT_EQ(tahoma.Load("fonts\\tahoma.ttf"), 1);
    EXPECT_GT(zepplin.GetTextWidth(u"%s", texts.Get(u"AnyKey")), 50);

    // The graphics must be running before the sets load, since they create surfaces. Each set is
    // gone by the end of its loop pass, before Graphics::Release.
    ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    for (const char* file :
         {"Items\\ArrowRight.anm", "Items\\ArrowLeft.anm", "Items\\ArrowUp.anm"}) {
        auto set = std::make_unique<AnimationSet>();
        ASSERT_EQ(set->Load("Items\\", file), 1) << file;
        EXPECT_EQ(set->surfaces[0].cellsLoaded, 4);
        // Starts from a zeroed state, and Advance selects the GO animation by name before GetFrame
        // is asked for a surface.
        AnimationState st{};
        EXPECT_EQ(set->Advance(st, "GO"), 1);
        Surface* s = nullptr;
        platform::Rect r;
        set->GetFrame(st, &s, &r);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(r.right - r.left, 32);
        // The colour key shows around the arrow, the arrow in the middle.
        EXPECT_EQ(s->Pixels()[0], s->ColorKey());
        // Row 16, column 14 of the 32-wide cell. Rows are stepped by Pitch because it can be
        // larger than the width.
        EXPECT_NE(s->Pixels()[static_cast<std::size_t>(16) * s->Pitch() + 14], s->ColorKey());
    }
    Graphics::Release();
}

TEST_F(MediaDemoData, SoundsAndMusicPlay) {
    // In manual mode the test draws the sound itself with AudioPump, so no device or waiting is
    // involved.
    platform::AudioOpenManual();
    FXResetMusic();
    ASSERT_EQ(FXInit(nullptr), 0);
    for (const char* name : {"Weapon.Fireball", "Creatures.Ghost", "Level.WaterSplash",
                             "Items.Pickup", "Shop.Cash", "Shop.Wave"})
        EXPECT_GE(FXFindSample(name), 0) << name;
    EXPECT_EQ(Musics.count, 4);
    // Loading the playlist does not have to start anything; the handle is checked after
    // FXUpdateMusic has run.
    FXLoadPlaylist("music_list.ini");
    EXPECT_EQ(Music.playlistCount, 2);
    FXUpdateMusic();
    ASSERT_NE(Music.handle, 0u);
    EXPECT_TRUE(platform::ModMusicIsPlaying(Music.handle));
    FXPlaySound("Shop.Cash", 100, 50);
    const auto mix = platform::AudioPump(44100);
    int loud = 0;
    // Counts samples well above silence, so the mix has to contain real sound and not just a few
    // stray peaks.
    for (auto s : mix) loud += std::abs(s) > 500;
    EXPECT_GT(loud, 10000);
    EXPECT_NE(folder.log().find("Sound has been loaded 'Shop.Wave'"), std::string::npos);
    FXShutdown();
    platform::Mixer().Reset();
}

TEST_F(MediaDemoData, DiskDriverRecordsTheGamesSoundAndMusic) {
    const std::string raw = folder.dir() / "out.raw";
    // SDL picks its driver and output file from these when audio opens, so they are set before
    // AudioClose and the new FXInit.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    platform::AudioClose();
    FXResetMusic();
    ASSERT_EQ(FXInit(nullptr), 0);
    // Without a real device output nothing would be written to the file, and the later count would
    // fail for a less obvious reason.
    ASSERT_EQ(platform::AudioCurrentOutput(), platform::AudioOutput::Device);
    FXPlaySound("Shop.Cash", 100, 50);
    // The device runs on its own, so the test has to wait while the sound, and then the music, is
    // recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(FXPlayMusic("Title", 0, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    FXShutdown();
    platform::Mixer().Reset();
    // The environment belongs to the whole process; later tests should not open the disk driver.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    const std::string bytes = testsupport::ReadFile(raw);
    // The disk driver pulls at its own pace (not tied to the wall clock), so only the
    // content of the recording is checked.
    std::size_t loud = 0;
    // The bound on i + 1 leaves out an odd byte at the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Joins two bytes, low one first. The unsigned casts stop a byte above 127 from spreading
        // its sign into the high half. For example, 2C 01 gives 300, which is just not counted as
        // loud.
        const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        loud += std::abs(s) > 300;
    }
    EXPECT_GT(loud, 20000u);
}
