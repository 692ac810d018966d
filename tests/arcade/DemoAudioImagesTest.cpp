/*
 * Runs the game's sound, song and picture loaders against the built demo archive, with audio on a
 * manually driven device. Global caches and the archive are cleared before and after, and message
 * boxes are recorded so that a reported load error fails the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arcade/ArcadeArchive.h"
#include "arcade/Audio.h"
#include "arcade/ImageCache.h"
#include "platform/Audio.h"
#include "render3d/Surface.h"

// The demo archive the build makes: its sounds, songs and listed pictures all load.
class DemoAudioImages : public ::testing::Test {
protected:
    void SetUp() override {
        demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
        // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with
        // audio that was never opened.
        if (!std::filesystem::exists(demo + "/grumm.ndx"))
            GTEST_SKIP() << "demo data not built";
        arcadetest::Boxes().clear();
        _r3d_SetMessageBoxHook(arcadetest::RecordBox);
        _wad_UnloadArchive();
        _r3d_SurfaceTableReset();
        _ImageCacheReset();
        platform::AudioOpenManual();
        ChannelCount = kSoundChannels;
    }
    void TearDown() override {
        ShutdownSound();
        SoundFlag = 0;
        platform::AudioClose();
        _ImageCacheReset();
        _r3d_SurfaceTableReset();
        _wad_UnloadArchive();
        _r3d_SetMessageBoxHook(nullptr);
    }
    std::string demo;
};

TEST_F(DemoAudioImages, EverySoundSongAndListedPictureLoads) {
    // The loaders get no path to the archive, so the working directory must be the demo folder
    // before InitSound.
    testsupport::ScopedChdir in(demo);
    InitSound();
    ASSERT_EQ(SoundFlag, 1u);
    for (const char* name : {"fire.ogg", "explode.ogg", "bounce.ogg", "catch.ogg"}) {
        SampleEntry* e = GetSample(name, 0);
        ASSERT_NE(e, nullptr) << name;
        e->Play();
        EXPECT_GE(e->channel, 0) << name;
    }
    for (const char* name : {"title.mod", "game.mod"}) EXPECT_NE(GetSong(name), nullptr) << name;

    LoadImageCache();
    const int loading = FindCachedImage("loading.bmp");
    ASSERT_GE(loading, 0);
    EXPECT_EQ(r3d_SurfaceGetWidth(loading), 256);
    EXPECT_TRUE(arcadetest::Boxes().empty());
}
