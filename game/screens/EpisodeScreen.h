#pragma once
// The new-game screen: first the choice of one of the two dwarf heroes (two portraits and
// a pointer under the highlighted one), then the choice of an episode from the episode
// table, with its preview picture in a frame, or "Back". Choosing an episode starts it.
#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/Episodes.h"
#include "game/screens/Screen.h"

// The highlighted hero (0..1) or list row (0..EpisodeCount, EpisodeCount being "Back").
extern int EpisodeSelection;
// Frames since the last change of the selection.
extern int SelectionDelay;

class EpisodeScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "EpisodeScreen"; }
    // The menu picture, the frame, the portraits and the previews, the texts of the
    // current mode, then the two pointer sets.
    int InitSurface() override;
    // Every surface and preview; both pointer sets are reset.
    int ReleaseSurface() override;
    // Hero mode with the first hero highlighted.
    int OnDisplay(Screen* previous, int argument) override;
    // Escape leaves; directions move the selection once every ten frames; after the first
    // five frames fire, Space or Enter chooses.
    int Run() override;

    // Rebuilds workSurface: the menu picture with the texts of the current mode.
    void DrawLists();

    Surface* workSurface = nullptr;
    Surface* background = nullptr;
    Surface* framePicture = nullptr;
    Surface* portrait1 = nullptr;
    Surface* portrait2 = nullptr;
    // Each episode's preview, made from its EpisodeImages picture; none without one.
    Surface* previews[kMaxEpisodes] = {};
    AnimationSet arrowRight;
    AnimationSet arrowUp;
    AnimationState arrowAnim{};
    int selectMode = 1;  // 1 choosing the hero, 0 choosing the episode
    int chosenHero = 1;  // 1 or 2

private:
    void DrawPointer(AnimationSet& set, int animateAfter, int x, int y, bool rightAligned);
    int Choose();

    // The fire action chooses only once it was seen released since the screen or the mode
    // was entered, so fire still held from the menu or from the hero choice chooses nothing.
    bool fireReleased_ = false;
};

extern EpisodeScreen TheEpisodeScreen;
