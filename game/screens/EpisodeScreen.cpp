/*
 * Runs the two-step choice that starts a new game; selectMode tells the steps apart, and
 * EpisodeSelection is the highlighted hero in one and the highlighted list row in the other.
 * DrawLists paints the texts into workSurface, and Run copies that picture to the back buffer,
 * adds portraits or preview and the pointer, then reads the input. A confirmed choice goes to
 * Choose, which turns to the episode list or starts the episode with the hero kept in chosenHero.
 * The texts do not follow selectMode by themselves, so a change of mode needs a new DrawLists.
 */
#include "game/screens/EpisodeScreen.h"

#include <algorithm>

#include "Engine/Graphics/Blending.h"
#include "Engine/Input.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/GameState.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/TitleScreen.h"
#include "platform/Clock.h"

int EpisodeSelection = 0;
int SelectionDelay = 0;
EpisodeScreen TheEpisodeScreen;

namespace {

constexpr int kIgnoredFrames = 5;
// Run counts SelectionDelay up before comparing it, so after a reset to 0 the tenth frame brings
// 10, the first value above 9, and a held direction moves again.
constexpr int kMoveRepeatFrames = 9;
constexpr int kHeroPointerStill = 20;
constexpr int kListPointerStill = 30;
constexpr int kListX = 450;
constexpr int kListY = 260;
constexpr int kRowHeight = 22;

// A text twice: a black shadow offset by (sx, sy) first, then the text in its colour.
void ShadowText(TextFont& font, int x, int y, int sx, int sy, std::uint32_t colour,
                const char16_t* text) {
    font.PrintfW(x + sx, y + sy, 0x000000, u"%s", text);
    font.PrintfW(x, y, colour, u"%s", text);
}

}  // namespace

int EpisodeScreen::OnDisplay(Screen*, int) {
    selectMode = 1;
    EpisodeSelection = 0;
    fireReleased_ = false;
    return 1;
}

int EpisodeScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    BitmapToSurface(MenuBackground, &background, 0);
    DXCreateSurface(800, 600, &workSurface, SurfacePlainCaps);
    if (LoadSurface("Pics\\EpisodeFrame.bmp", &framePicture, 0) && framePicture)
        SetSurfaceColorKey(framePicture, RgbTo16(0xFF00FF));
    LoadSurface("Pics\\portrait1.jpg", &portrait1, 0);
    LoadSurface("Pics\\portrait2.jpg", &portrait2, 0);
    // Both bounds are needed: EpisodeCount limits the images in use, kMaxEpisodes the size of
    // previews. An episode without pixels gets no preview, and Run then leaves out the frame as
    // well.
    for (int i = 0; i < EpisodeCount && i < kMaxEpisodes; ++i)
        if (EpisodeImages[i].pixels)
            BitmapToSurface(EpisodeImages[i], &previews[i], 0);
    DrawLists();
    arrowRight.Load("Items\\", "Items\\ArrowRight.anm");
    arrowUp.Load("Items\\", "Items\\ArrowUp.anm");
    return 1;
}

int EpisodeScreen::ReleaseSurface() {
    ::ReleaseSurface(workSurface);
    ::ReleaseSurface(background);
    ::ReleaseSurface(framePicture);
    ::ReleaseSurface(portrait1);
    ::ReleaseSurface(portrait2);
    for (Surface*& preview : previews) ::ReleaseSurface(preview);
    arrowRight.Reset();
    arrowUp.Reset();
    return 1;
}

void EpisodeScreen::DrawLists() {
    if (!workSurface)
        return;
    if (background)
        workSurface->BltFast(0, 0, *background, nullptr, false);
    SurfaceText text(workSurface, FontZepplin, kWholeScreen);
    if (!text)
        return;
    if (selectMode == 0) {
        FontZepplin.SetSize(26);
        ShadowText(FontZepplin, 120, 500, 1, 1, 0xFFFFFF, GameTexts.Get(u"Episode_Select"));
        FontZepplin.SetSize(22);
        // "Back" takes the row after the last episode. With 3 episodes the names stand at y 260,
        // 282 and 304 and "Back" at 326; Run and Choose use the same minimum, so row 3 means
        // "Back" there too.
        const int count = std::min(EpisodeCount, kMaxEpisodes);
        for (int j = 0; j < count; ++j) {
            const bool finished = j < kEpisodeCount && Settings.EpisodeProgress[j] != 0;
            ShadowText(FontZepplin, kListX, kListY + kRowHeight * j, 1, 1,
                       finished ? 0xFFFF00 : 0x00FF00, EpisodeTable[j].displayName);
        }
        ShadowText(FontZepplin, kListX, kListY + kRowHeight * count, 1, 1, 0xFF8AFF,
                   GameTexts.Get(u"Back"));
        return;
    }
    FontZepplin.SetSize(26);
    const char16_t* caption = GameTexts.Get(u"Character_Select");
    const int x = (800 - FontZepplin.GetTextWidth(u"%s", caption)) / 2;
    ShadowText(FontZepplin, x, 560, 2, 2, 0xFFFFFF, caption);
}

// Both pointer sets run on the one arrowAnim. A direction input sets SelectionDelay to 0, so a
// moved pointer freezes and animates only after resting; startTime is renewed while it is held, so
// the time spent still is not counted.
void EpisodeScreen::DrawPointer(AnimationSet& set, int animateAfter, int x, int y,
                                bool rightAligned) {
    if (SelectionDelay > animateAfter) {
        set.Advance(arrowAnim, "GO");
    } else {
        // Held at the first frame until the selection has rested a while.
        arrowAnim.animation = set.FindAnimation("GO");
        arrowAnim.frame = 0;
        arrowAnim.startTime = platform::TimeMs();
    }
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(arrowAnim, &sheet, &rect);
    if (!sheet || !BackBuffer)
        return;
    if (rightAligned)
        x -= rect.right - rect.left;
    BackBuffer->BltFast(x, y, *sheet, &rect, true);
}

int EpisodeScreen::Run() {
    if (workSurface && BackBuffer)
        BackBuffer->BltFast(0, 0, *workSurface, nullptr, false);
    ++SelectionDelay;

    if (KeyPressed[kKeyEscape]) {
        Back(0);
        return 0;
    }

    const bool moveAllowed = SelectionDelay > kMoveRepeatFrames;
    if (selectMode == 1) {
        if (portrait1 && BackBuffer)
            BackBuffer->BltFast(200, 300, *portrait1, nullptr, false);
        if (portrait2 && BackBuffer)
            BackBuffer->BltFast(450, 300, *portrait2, nullptr, false);
        DrawPointer(arrowUp, kHeroPointerStill, 230 + 250 * EpisodeSelection, 450, false);
        if (moveAllowed) {
            // The hero is set outright, with no wrap, and a direction held against the edge still
            // resets SelectionDelay, which keeps the pointer still.
            if (ActionHeld(ActionLeft) || KeyHeld(kKeyLeft)) {
                EpisodeSelection = 0;
                SelectionDelay = 0;
            } else if (ActionHeld(ActionRight) || KeyHeld(kKeyRight)) {
                EpisodeSelection = 1;
                SelectionDelay = 0;
            }
        }
    } else {
        const int backRow = std::min(EpisodeCount, kMaxEpisodes);
        // The row test comes first because "Back" has no preview and its index can equal the size
        // of the array.
        if (EpisodeSelection < backRow && previews[EpisodeSelection] && BackBuffer) {
            BackBuffer->BltFast(100, 243, *previews[EpisodeSelection], nullptr, false);
            if (framePicture)
                BackBuffer->BltFast(84, 227, *framePicture, nullptr, true);
        }
        DrawPointer(arrowRight, kListPointerStill, kListX, 220 + kRowHeight * EpisodeSelection,
                    true);
        if (moveAllowed) {
            if (ActionHeld(ActionUp) || KeyHeld(kKeyUp)) {
                EpisodeSelection = EpisodeSelection > 0 ? EpisodeSelection - 1 : backRow;
                SelectionDelay = 0;
            } else if (ActionHeld(ActionDown) || KeyHeld(kKeyDown)) {
                EpisodeSelection = EpisodeSelection < backRow ? EpisodeSelection + 1 : 0;
                SelectionDelay = 0;
            }
        }
    }

    const bool fire = ActionHeld(ActionFire) != 0;
    if (!fire)
        fireReleased_ = true;
    // Space and Enter need no earlier release, as they count only in the frame of the press. The
    // release of fire is noted above even during the ignored frames.
    const bool confirm = (fire && fireReleased_) || KeyPressed[kKeySpace] || KeyPressed[kKeyEnter];
    if (FramesShown > kIgnoredFrames && confirm)
        return Choose();
    return 1;
}

int EpisodeScreen::Choose() {
    FramesShown = 0;
    if (selectMode == 1) {
        chosenHero = EpisodeSelection + 1;
        selectMode = 0;
        // The state still refers to the arrowUp set, while the list draws with arrowRight.
        arrowAnim = AnimationState{};
        EpisodeSelection = 0;
        fireReleased_ = false;
        DrawLists();
        return 0;
    }
    const int backRow = std::min(EpisodeCount, kMaxEpisodes);
    if (EpisodeSelection >= backRow) {
        Back(0);
        return 0;
    }
    // The index is kept by the start's reset, so it is already right while the episode loads.
    const int chosen = EpisodeSelection;
    GameState.episodeIndex = chosen;
    // The surfaces are gone from here on, so nothing later in this frame may draw from them; the 0
    // returned below ends Run at once.
    ReleaseSurface();
    StartEpisode(EpisodeTable[chosen].folder, EpisodeTable[chosen].displayName, chosenHero);
    return 0;
}
