#pragma once
// The help pages: nine pages of text ("Texts\eng\hp1.txt" to "hp9.txt", UTF-16) over the
// shop picture, with pictures, item icons and animated heroes that illustrate them, the
// shop keeper animated at the bottom, sea sounds and the shop music. The music that played
// before is saved on entry and resumed when the player leaves with Escape.
#include <span>
#include <string>

#include "Engine/AnimationSet.h"
#include "Engine/Music.h"
#include "game/screens/Screen.h"

constexpr int kHelpPages = 9;
constexpr int kHelpIcons = 10;

class InstructionScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "InstructionScreen"; }
    // Page surface and clean copy from the shop picture, the page texts, the keeper and
    // hero sets and the icons; then the page is drawn.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Saves the music and starts the shop music; page 1.
    int OnDisplay(Screen* previous, int argument) override;
    int Run() override;

    // Redraws the page surface for the current page.
    void DrawPage();

    int PageIndex() const { return page_; }
    Surface* PageSurface() const { return page_surface_; }
    const std::u16string& PageText(int index) const { return texts_[index]; }

private:
    void DrawKeeper(std::uint32_t now);
    void DrawHero(int which, std::uint32_t now);
    void DrawIcon(int icon, int x, int y);
    // Advances the item definition's animation in `state` and blits its frame at (x, y).
    void DrawItemAnimation(const char* item, const char* animation, AnimationState& state,
                           std::span<const int> xs, int y);

    Surface* page_surface_ = nullptr;
    Surface* clean_ = nullptr;
    Surface* icons_[kHelpIcons] = {};
    MusicState savedMusic_{};
    int page_ = 0;
    AnimationSet keeper_;
    AnimationState keeperState_{};
    AnimationSet heroes_[2];
    AnimationState heroStates_[2]{};
    // The item animations of the last two pages; they keep their state across visits.
    AnimationState teleportState_{};
    AnimationState keyState_{};
    std::uint32_t now_ = 0;
    std::uint32_t nextQuestion_ = 0;
    std::uint32_t nextHeroSwitch_[2] = {};
    int frameCounter_ = 0;
    std::uint32_t nextWave_ = 0;
    std::u16string texts_[kHelpPages];
    // Which of "Ask1".."Ask3" the keeper asks next, each hero's animation, the waves played.
    int question_ = 0;
    const char* heroAnimation_[2] = {nullptr, nullptr};
    int waves_ = 0;
};

extern InstructionScreen TheInstructionScreen;

// The page caption from the text of "Help_Page": its first two "%d" become page and count,
// every other character (a '%' included) is kept as it stands.
std::u16string FormatPageCaption(const char16_t* format, int page, int count);
