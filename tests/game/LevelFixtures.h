#pragma once
// Shared set-up of the element, level and episode tests: a scratch folder as the working
// directory (loose files win over any archive), element pictures written as BMP bytes
// (pictures are decoded by their leading bytes, whatever the name says), the log captured,
// and every table of the episode emptied before and after.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdint>
#include <map>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/PixelFormat.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "game/Elements.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/LevelFile.h"
#include "support/TestSupport.h"
#include "tools/picture/PictureWriter.h"

namespace levelfixtures {

// The demo archive as the build makes it; tests of the demo skip when it is not built.
inline const std::string kDemoArchive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";

// Mounts the built demo archive and loads its episode "Castle".
inline void LoadDemoCastle() {
    ASSERT_TRUE(MountDataArchive(kDemoArchive.c_str(), "DATA\\", 3));
    FXResetMusic();
    LoadEpisode("Levels\\Castle\\episode.ini");
    ASSERT_EQ(EpisodeLoaded, 1);
}

inline std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// A picture file of one colour (0xRRGGBB), w x h.
inline std::string Picture(int w, int h, std::uint32_t colour) {
    return Bytes(picture::WriteBmp24(picture::MakeRgb(w, h, colour)));
}

// Item definitions for the tests: name -> (index, touchable, adds an episode key).
class FakeItemDefinitions : public ItemDefinitionLookup {
public:
    struct Def {
        int index;
        bool touchable;
        bool key;
    };
    std::map<std::string, Def> defs;
    int Find(const char* name) const override {
        for (const auto& [n, d] : defs)
            if (strcasecmp(n.c_str(), name) == 0)
                return d.index;
        return 0;
    }
    bool Touchable(int index) const override {
        for (const auto& [n, d] : defs)
            if (d.index == index)
                return d.touchable;
        return false;
    }
    bool AddsEpisodeKey(int index) const override {
        for (const auto& [n, d] : defs)
            if (d.index == index)
                return d.key;
        return false;
    }
};

class EpisodeFixture : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string log;

    void SetUp() override {
        DataSources.Clear();
        Is555 = 0;
        BuildColorTables(0);
        LogSetDebugSinkForTest([this](const char* text) { log += text; });
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        LogSetDebugSinkForTest(nullptr);
        DataSources.Clear();
    }
    static void ResetAll() {
        UnloadEpisode();
        SetItemDefinitionLookup(nullptr);
        EpisodeSettings = EpisodeSettingsRecord{};
        GateList = GateListRecord{};
        GemCounter = 0;
        GlobalSounds.fill(GlobalSound{});
        LevelsLoading = 0;
        EpisodeLoaded = 0;
        GameState = GameStateRecord{};
        DrawClipRect = ClipRect{};
    }
    void Write(const std::string& gamePath, const std::string& bytes) {
        std::string p = gamePath;
        for (char& c : p)
            if (c == '\\')
                c = '/';
        testsupport::WriteFile(dir / p, bytes);
    }
    // Writes "Levels\Test\groups.ini" naming one element file with these contents, and
    // sets the episode path.
    void WriteElements(const std::string& elementFile) {
        BoundedCopyPath("Levels\\Test");
        Write("Levels/Test/groups.ini", "*GROUP Test\n");
        Write("Elements/Test.ini", elementFile);
    }
    static void BoundedCopyPath(const char* path) {
        std::snprintf(EpisodeSettings.path, sizeof EpisodeSettings.path, "%s", path);
    }
};

}  // namespace levelfixtures
