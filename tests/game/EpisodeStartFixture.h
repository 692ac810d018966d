#pragma once
// Screen tests around the start of an episode: a fresh game state, no load callback, and
// the weapons released before the graphics that own their sheets.
#include <filesystem>
#include <string>

#include "ScreenTestFixture.h"
#include "game/EpisodeStartFiles.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/screens/LoadingScreen.h"

namespace screentest {

class EpisodeStartFixture : public ScreenFixture {
protected:
    // The fixture's texts and these ("Key = Text:>" entries) replace the game's texts.
    void SetUpWithTexts(const std::string& moreTexts) {
        ScreenFixture::SetUp();
        const std::vector<unsigned char> texts = Utf16(std::string(kTexts) + moreTexts);
        GameTexts.Parse(texts);
        GameState = {};
        SessionRunning = false;
        SetLoadCallback(nullptr);
    }
    void TearDown() override {
        SetLoadCallback(nullptr);
        ReleaseWeapons();  // before the graphics go, which own the sheets
        for (Surface*& icon : WeaponIcons) ReleaseSurface(icon);
        ScreenFixture::TearDown();
    }

    // What StartEpisode loads for the episode in Levels/<folder>, whose settings name
    // "Levels\<folder>" as the folder the file count is recorded in.
    static void WriteEpisodeFiles(const std::string& folder) {
        namespace fs = std::filesystem;
        startfiles::WriteAllWeapons();
        startfiles::WriteCreatureLists(folder);
        for (const char* dir : {"fonts", "sprites", "panel", "map"}) fs::create_directories(dir);
        fs::create_directories("Levels/" + folder);
        fs::create_directories("DATA/Levels/" + folder);
        const std::string frames = "[Sprite 1]\nname = one\nrectsx = 0, 0, 8, 8\n";
        testsupport::WriteFile("fonts/digits.frm", frames);
        testsupport::WriteFile("sprites/sprites.frm", frames);
        testsupport::WriteFile("panel/PanelSprites.frm", frames);
        testsupport::WriteFile("map/gamemap.bmp", SolidBmp(40, 30, 0x808000));
        testsupport::WriteFile("map/message.bmp", SolidBmp(20, 10, 0x008080));
        testsupport::WriteFile("Levels/" + folder + "/episode.ini",
                               "[Kestrunde]\nPath = Levels\\" + folder + "\nBorder = 0,0,1,1\n");
    }
};

}  // namespace screentest
