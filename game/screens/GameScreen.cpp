/*
 * Plays a game in progress: each Run advances the game by one tick and then paints the frame in
 * layers, calling the steps held in GameScreenFrame. The unmoving level is drawn and lit by
 * Prerender and kept in levelPicture, which costs one copy per frame until PrerenderNeeded asks
 * for a new one. GameSubState decides whether a map, message, exit menu or save list lies on top;
 * its picture is built when it opens and blitted from then on. The two menus share MenuFrame,
 * menuSelection and menuFrames. When the tick or the exit menu switches screens, Run stops at
 * once.
 */
#include "game/screens/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Engine/Flames.h"
#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/EpisodeData.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Lighting.h"
#include "game/Panel.h"
#include "game/Projectile.h"
#include "game/SaveGames.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/OptionScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/Clock.h"

GameScreen TheGameScreen;

namespace {

constexpr int kArrowStillFrames = 120;
constexpr int kExitMenuRows = 5;
constexpr int kSaveSlots = 5;
constexpr int kBossBarWidth = 360;
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr platform::Rect kLevelPictureClip{0, 0, kLevelWidth, kLevelHeight};

void LoadKeyed(const char* path, Surface** out) {
    if (LoadSurface(path, out, 0) && *out)
        SetSurfaceColorKey(*out, RgbTo16(kMagenta));
}

// Milliseconds to frames per second, guarded against a 0 ms measurement.
double PerSecond(std::uint32_t ms) {
    return ms == 0 ? 1000.0 : 1000.0 / static_cast<double>(ms);
}

void DrawCurrentItems(Surface* target) {
    if (CurrentLevel)
        CurrentLevel->DrawItems(target);
}
void DrawCurrentCreatures(Surface* target) {
    if (CurrentLevel)
        CurrentLevel->DrawCreatures(target);
}
// The numbers move as part of being drawn, so this must run once per frame; a second call would
// move them twice.
void MoveAndDrawFloatingNumbers(Surface* target) {
    UpdateFloatingNumbers();
    DrawFloatingNumbers(target);
}

// Prints a text-table value with the integers when its conversions are exactly theirs.
void PrintIntFormat(int x, int y, const char16_t* format, int a, int b, int count) {
    if (!format)
        return;
    // A text whose conversions do not match is printed letter for letter through %s, so FormatW is
    // not given a format that asks for a value it did not get.
    if (!FormatTakesInts(format, count)) {
        FontZepplin.PrintfW(x, y, kOverlayTextColour, u"%s", format);
        return;
    }
    char16_t text[256];
    if (count == 1)
        FormatW(text, format, a);
    else
        FormatW(text, format, a, b);
    FontZepplin.PrintfW(x, y, kOverlayTextColour, u"%s", text);
}

}  // namespace

GameScreenSteps DefaultGameScreenSteps() {
    // Run calls the entries without testing them, so a table put in place of this one has to fill
    // every step Run uses.
    GameScreenSteps s{};
    s.tick = GameTick;
    s.effects = DrawEffects;
    s.speechBubbles = [](Surface* t) { TheGameScreen.DrawSpeechBubbles(t); };
    s.lighting = DrawLightingPass;
    s.items = DrawCurrentItems;
    s.lifts = DrawLifts;
    s.creatures = DrawCurrentCreatures;
    s.particles = [](Surface* t) { TheGameScreen.DrawParticles(t); };
    s.projectiles = DrawProjectiles;
    s.floatingNumbers = MoveAndDrawFloatingNumbers;
    s.bossBar = [](Surface* t) { TheGameScreen.DrawBossBar(t); };
    s.overlay = [](Surface* t) { return TheGameScreen.DrawSubStateOverlay(t); };
    s.panel = DrawHud;
    s.prerender = [] { TheGameScreen.Prerender(); };
    return s;
}

GameScreenSteps GameScreenFrame = DefaultGameScreenSteps();

// Accepts only %d with the flags '-' and '0' and a width of up to two digits, and %% as plain
// text. "%05d of %-3d" holds two and passes for count 2; "%s", "%123d" and a percent sign at the
// end fail. A null format holds none, so it passes only for count 0.
bool FormatTakesInts(const char16_t* format, int count) {
    int found = 0;
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%')
            continue;
        if (p[1] == u'%') {
            ++p;
            continue;
        }
        const char16_t* q = p + 1;
        while (*q == u'-' || *q == u'0') ++q;
        for (int digits = 0; digits < 2 && *q >= u'0' && *q <= u'9'; ++digits) ++q;
        if (*q != u'd')
            return false;
        ++found;
        p = q;
    }
    return found == count;
}

void GameScreen::OnChar(int character) {
    CheatInput(character);
}

int GameScreen::OnDisplay(Screen*, int) {
    menuSelection = 0;
    PrerenderNeeded = 1;
    return 1;
}

int GameScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind; the overlays
    // are rebuilt below from the sub-state.
    ReleaseSurface();
    DXCreateSurface(kLevelWidth, kLevelHeight, &levelPicture, SurfacePlainCaps);
    LoadKeyed("explode.pcx", &explodeSheet);
    LoadKeyed("Particles.pcx", &particleSheet);
    LoadKeyed("Stars.bmp", &starSheet);
    // ReleaseSurface has dropped the overlay pictures, so the open one is made again, for instance
    // on return from the options with the exit menu still open. A level message is closed instead,
    // because LoadMessage keeps no copy of its text.
    switch (GameSubState) {
        case SubStateMapView:
            ShowMapPanel(1);
            break;
        case SubStateLevelMessage:
            LoadMessage(nullptr);
            break;
        case SubStateExitMenu:
            ShowExitMenu(1);
            break;
        case SubStateSaveLoadList:
            ShowSaveLoadList(1, saveLoadMode);
            break;
        default:
            break;
    }
    DXCreateSurface(kLevelWidth, kLevelHeight, &prerenderSurface, SurfaceSystemCaps);
    LoadKeyed("sprites\\sprites.bmp", &spriteSheet);
    LoadSurface("Pics\\boss_hp.jpg", &bossHpPicture, 0);
    LoadSurface("Pics\\boss_hpmax.jpg", &bossMaxPicture, 0);
    RebuildStaticLighting();
    Prerender();
    return 1;
}

int GameScreen::ReleaseSurface() {
    for (Surface** s : {&levelPicture, &prerenderSurface, &explodeSheet, &particleSheet, &starSheet,
                        &spriteSheet, &bossHpPicture, &bossMaxPicture, &mapPanel, &overlay})
        ::ReleaseSurface(*s);
    return 1;
}

void GameScreen::Prerender() {
    const std::uint32_t started = platform::TimeMs();
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    // The flags are cleared only when the lock worked, so after a failure a set PrerenderNeeded
    // stays set and Run tries again in the next frame, while levelPicture keeps its old content.
    if (prerenderSurface && LockSurface(prerenderSurface, &pixels, &pitch)) {
        DrawLevelElements(pixels, pitch);
        // pitch counts 16-bit pixels here, not bytes: a pitch of 1024 and a height of 600 give a
        // span of 614400 elements.
        ApplyLightSoftware(std::span<std::uint16_t>(pixels, static_cast<std::size_t>(pitch) *
                                                                prerenderSurface->Height()),
                           pitch);
        PrerenderNeeded = 0;
        PartialRedraw = 0;
        UnlockSurface(prerenderSurface);
        if (levelPicture)
            levelPicture->BltFast(0, 0, *prerenderSurface, nullptr, false);
    }
    LogPrint("\nPrerender FPS %f\n\n", PerSecond(platform::TimeMs() - started));
}

int GameScreen::Run() {
    const GameScreenSteps& s = GameScreenFrame;
    s.tick();
    if (CurrentScreen() != this)
        return 0;
    Surface* target = BackBuffer;
    if (target && levelPicture)
        target->BltFast(0, 0, *levelPicture, nullptr, false);
    s.effects();
    // Speech bubbles add dynamic lights, so they have to come before the lighting step. Items,
    // creatures and the layers after them are drawn later and lie on top.
    s.speechBubbles(target);
    s.lighting();
    s.items(target);
    s.lifts(target);
    s.creatures(target);
    s.particles(target);
    s.projectiles(target);
    s.floatingNumbers(target);
    s.bossBar(target);
    if (!s.overlay(target))
        return 0;
    s.panel(target);
    // Done last, so a new level picture shows from the next frame on; this frame has already
    // copied the old one.
    if (PrerenderNeeded || FramesShown <= 2)
        s.prerender();
    return 1;
}

int GameScreen::DrawSubStateOverlay(Surface* target) {
    switch (GameSubState) {
        case SubStateMapView:
            DrawEpisodeMap(target);
            break;
        case SubStateLevelMessage:
            DrawMapOverlay(target);
            break;
        case SubStateExitMenu:
            return DrawExitMenuOverlay(target);
        case SubStateSaveLoadList:
            DrawSaveLoadOverlay(target);
            break;
        default:
            break;
    }
    return 1;
}

void GameScreen::DrawSpeechBubbles(Surface* target) {
    platform::Rect bubble;
    // The loop below runs even when nothing can be drawn, because each message also adds a light.
    // Bubble and light share the offset b and so move together: for a message at (400, 300) and b
    // 5 the bubble goes to (376, 245) and the light to (400, 270).
    const bool drawable = target && spriteSheet && SpritesFrames.GetRect("message", &bubble);
    if (!CurrentLevel)
        return;
    for (const LevelMessage& message : CurrentLevel->messages) {
        if (message.Free())
            continue;
        const int b = Oscillate(20);
        if (drawable) {
            int x = message.x - 24, y = message.y + b - 60;
            platform::Rect source = bubble;
            if (ClipBlitRect(x, y, source))
                target->BltFast(x, y, *spriteSheet, &source, true);
        }
        AddDynamicLight(message.x, message.y + b - 35, 80, 0xFFFF00, 1);
    }
}

void GameScreen::DrawParticles(Surface* target) {
    if (!target)
        return;
    for (const Particle& p : Particles) {
        const int k = p.type, f = p.parameter;
        Surface* sheet = nullptr;
        platform::Rect r;
        // Types 1 to 6 are rows of 5 by 5 cells with columns counted from 1: type 2 with parameter
        // 3 gives left 10, top 5, right 15, bottom 10. The explosions count columns from 0, and
        // the 8 and 16 kinds start at x 384 of their sheet.
        if (k >= 1 && k <= 6) {
            sheet = particleSheet;
            r = {5 * f - 5, 5 * k - 5, 5 * f, 5 * k};
        } else if (k == kParticleStar) {
            sheet = starSheet;
            r = {12 * f - 12, 0, 12 * f, 12};
        } else if (k == kParticleExplosion8) {
            sheet = explodeSheet;
            r = {16 * (f + 24), 32, 16 * f + 400, 48};
        } else if (k == kParticleExplosion16) {
            sheet = explodeSheet;
            r = {32 * (f + 12), 0, 32 * f + 416, 32};
        } else if (k == kParticleExplosion32) {
            sheet = explodeSheet;
            r = {64 * f, 0, 64 * f + 64, 64};
        }
        if (!sheet)
            continue;
        // The blitter cuts the source to the sheet, so a rectangle left of it draws nothing.
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        // Converting a float outside the range of int is undefined, so far-flown particles are
        // held at a distance that is still well off the screen.
        const float fx = std::clamp(p.x, -100000.0f, 100000.0f);
        const float fy = std::clamp(p.y, -100000.0f, 100000.0f);
        int x = static_cast<int>(fx), y = static_cast<int>(fy);
        if (ClipBlitRect(x, y, r))
            target->BltFast(x, y, *sheet, &r, true);
    }
}

void GameScreen::DrawBossBar(Surface* target) {
    float hp = 0.0f, maxHp = 0.0f;
    // The negated comparison turns away a NaN together with 0 and less; maxHp is the divisor
    // below.
    if (!target || !CurrentLevel || !CurrentLevel->SumBossHp(hp, maxHp) || !(maxHp > 0.0f))
        return;
    if (bossMaxPicture)
        target->BltFast(200, 50, *bossMaxPicture, nullptr, false);
    // With 50 of 200 points left the bar is 360 * 50 / 200 = 90 pixels wide. Only the left part of
    // the full picture is copied, so the bar shrinks from the right.
    const double width = std::clamp(static_cast<double>(hp) * kBossBarWidth / maxHp, 0.0,
                                    static_cast<double>(kBossBarWidth));
    const platform::Rect part{0, 0, static_cast<int>(width), 40};
    if (bossHpPicture && part.right > 0)
        target->BltFast(220, 50, *bossHpPicture, &part, false);
}

void GameScreen::ShowGameOver() {
    // The texts go straight into levelPicture, so the picture is made afresh first, and the next
    // successful Prerender wipes them out again.
    Prerender();
    if (!GameState.gameOver)
        return;
    SurfaceText text(levelPicture, FontZepplin, kLevelPictureClip);
    if (!text)
        return;
    auto centred = [](int size, int y, const char16_t* key) {
        FontZepplin.SetSize(size);
        const char16_t* value = GameTexts.Get(key);
        const int x = (800 - FontZepplin.GetTextWidth(u"%s", value)) / 2;
        FontZepplin.PrintfW(x, y, 0xFFFFFF, u"%s", value);
    };
    centred(54, 300, u"GameOver");
    centred(28, 350, u"AnyKey");
}

// Starts each time from a fresh copy of MessageImage and leaves the result in overlay. print runs
// before this returns, and only if FontZepplin can draw into the overlay, so callers may capture
// short-lived values such as a message pointer.
void GameScreen::BuildOverlay(const std::function<void()>& print) {
    ::ReleaseSurface(overlay);
    BitmapToSurface(MessageImage, &overlay, 0);
    if (!overlay)
        return;
    SetSurfaceColorKey(overlay, RgbTo16(kMagenta));
    SurfaceText text(overlay, FontZepplin,
                     platform::Rect{0, 0, overlay->Width(), overlay->Height()});
    if (text)
        print();
}

// Closing returns GameSubState to playing, but opening only builds the picture and leaves the
// sub-state to the caller; the same holds for LoadMessage, ShowExitMenu and ShowSaveLoadList.
void GameScreen::ShowMapPanel(int open) {
    ::ReleaseSurface(mapPanel);
    if (!open) {
        GameSubState = SubStatePlaying;
        return;
    }
    BitmapToSurface(GameMapImage, &mapPanel, 0);
    if (!mapPanel)
        return;
    SetSurfaceColorKey(mapPanel, RgbTo16(kMagenta));
    SurfaceText text(mapPanel, FontZepplin,
                     platform::Rect{0, 0, mapPanel->Width(), mapPanel->Height()});
    if (!text)
        return;
    FontZepplin.SetSize(18);
    FontZepplin.PrintfW(100, 150, kOverlayTextColour, u"%s: %s", GameTexts.Get(u"Episode"),
                        GameState.displayName);
    FontZepplin.PrintfW(100, 200, kOverlayTextColour, u"Position: %d,%d", CurrentMapColumn,
                        CurrentMapRow);
    PrintIntFormat(100, 250, GameTexts.Get(u"MapKeys"), GameState.keysFound,
                   EpisodeSettings.mainKeys, 2);
    PrintIntFormat(100, 300, GameTexts.Get(u"MapScore"), GameState.score, 0, 1);
}

void GameScreen::DrawEpisodeMap(Surface* target) {
    if (!target)
        return;
    if (mapPanel)
        target->BltFast(0, 0, *mapPanel, nullptr, true);
    // A cell is 9 pixels wide, so borders 10 and 30 make 20 columns or 180 pixels, and the map
    // starts at x 310; its last column is 29.
    const EpisodeSettingsRecord& e = EpisodeSettings;
    // The border's right and bottom are exclusive.
    DrawMapCells(target, e.borderX0, e.borderY0, e.borderX1 - 1, e.borderY1 - 1,
                 (800 - 9 * (e.borderX1 - e.borderX0)) / 2, 120);
}

void GameScreen::LoadMessage(const char* message) {
    if (!message) {
        ::ReleaseSurface(overlay);
        GameSubState = SubStatePlaying;
        return;
    }
    const std::uint32_t started = platform::TimeMs();
    BuildOverlay([message] {
        FontZepplin.SetSize(20);
        FontZepplin.PrintfW(64, 100, kOverlayTextColour, u"%S", message);
        FontZepplin.SetSize(16);
        FontZepplin.PrintfW(64, 400, kOverlayTextColour, u"%s", u"P.S. Press fire to continue");
    });
    const std::uint32_t ms = platform::TimeMs() - started;
    LogPrint("LoadMessage time %d milisec., FPS %f\n\n", static_cast<int>(ms), PerSecond(ms));
}

void GameScreen::DrawMapOverlay(Surface* target) {
    DrawLightingPass();
    if (target && overlay)
        target->BltFast((800 - overlay->Width()) / 2, 0, *overlay, nullptr, true);
}

void GameScreen::ShowExitMenu(int open) {
    ::ReleaseSurface(overlay);
    if (!open) {
        GameSubState = SubStatePlaying;
        return;
    }
    menuFrames = 0;
    arrow = AnimationState{};
    BuildOverlay([] {
        FontZepplin.SetSize(28);
        // The order must match the cases in RunExitMenu: row 0 closes the menu and row 4 ends the
        // session.
        constexpr const char16_t* kRows[kExitMenuRows] = {u"ExitMenu_No", u"ExitMenu_Options",
                                                          u"ExitMenu_Save", u"ExitMenu_Load",
                                                          u"ExitMenu_Yes"};
        for (int i = 0; i < kExitMenuRows; ++i)
            FontZepplin.PrintfW(80, 150 + 50 * i, kOverlayTextColour, u"%s",
                                GameTexts.Get(kRows[i]));
    });
}

int GameScreen::DrawExitMenuOverlay(Surface* target) {
    DrawMapOverlay(target);
    return RunExitMenu(target);
}

// Draws the arrow and moves the selection for both menus; 0 means the input pause still runs and
// the caller must not react. rightEdge is where the row texts begin, and rowStep must equal the
// spacing used when the overlay was printed. A move restarts the pause but still returns 1, so a
// confirming key in the same frame takes the new row.
int GameScreen::MenuFrame(Surface* target, int rows, int rightEdge, int rowStep) {
    ItemDef* def = FindItemDef("ArrowRight");
    if (def) {
        if (menuFrames <= kArrowStillFrames) {
            arrow.animation = def->animation.FindAnimation("GO");
            arrow.frame = 0;
            arrow.startTime = platform::TimeMs();
        } else {
            def->animation.Advance(arrow, "GO");
        }
        Surface* sheet = nullptr;
        platform::Rect rect;
        def->animation.GetFrame(arrow, &sheet, &rect);
        if (sheet && target)
            target->BltFast(rightEdge - (rect.right - rect.left), rowStep * menuSelection + 108,
                            *sheet, &rect, true);
    }
    if (++menuFrames <= kMenuInputPause)
        return 0;
    if (GameActions::ActionUp() || KeyHeld(kKeyUp)) {
        menuSelection = menuSelection == 0 ? rows - 1 : menuSelection - 1;
        menuFrames = 0;
    } else if (GameActions::ActionDown() || KeyHeld(kKeyDown)) {
        menuSelection = menuSelection >= rows - 1 ? 0 : menuSelection + 1;
        menuFrames = 0;
    }
    return 1;
}

int GameScreen::RunExitMenu(Surface* target) {
    // Clearing overlayMenuOpen is all this method does to close the menu; it leaves overlay and
    // GameSubState as they are, and while the flag is 0 it reads no input.
    if (!GameState.overlayMenuOpen)
        return 1;
    const int pictureLeft = overlay ? (800 - overlay->Width()) / 2 : 0;
    if (!MenuFrame(target, kExitMenuRows, pictureLeft + 80, 50))
        return 1;
    if (KeyPressed[kKeyEscape]) {
        GameState.overlayMenuOpen = 0;
        return 1;
    }
    if (!GameActions::ActionFire() && !KeyPressed[kKeyEnter])
        return 1;
    switch (menuSelection) {
        case 0:
            GameState.overlayMenuOpen = 0;
            return 1;
        case 1:
            SwitchToScreen(&TheOptionScreen, 0);
            return 0;
        case 2:
        case 3:
            OpenSaveLoadList(menuSelection == 2 ? 1 : 0);
            return 1;
        default:
            EndSession(0);
            SwitchToScreen(&TheScoreScreen, GameState.score);
            return 0;
    }
}

void GameScreen::ShowSaveLoadList(int open, int mode) {
    // Kept beyond the call, because RunSaveLoadList acts on it and InitSurface reopens the list
    // with it.
    saveLoadMode = mode;
    ::ReleaseSurface(overlay);
    if (!open) {
        GameSubState = SubStatePlaying;
        return;
    }
    menuSelection = 0;
    menuFrames = 0;
    arrow = AnimationState{};
    BuildOverlay([mode] {
        FontZepplin.SetSize(28);
        FontZepplin.PrintfW(70, 100, kOverlayTextColour, u"%s",
                            GameTexts.Get(mode == 1 ? u"ExitMenu_Save" : u"ExitMenu_Load"));
        FontZepplin.SetSize(20);
        for (int slot = 1; slot <= kSaveSlots; ++slot)
            FontZepplin.PrintfW(70, 30 * (slot - 1) + 150, kOverlayTextColour, u"%d. %s", slot,
                                SaveSlotName(slot).c_str());
    });
}

void GameScreen::DrawSaveLoadOverlay(Surface* target) {
    DrawMapOverlay(target);
    RunSaveLoadList(target);
}

void GameScreen::RunSaveLoadList(Surface* target) {
    if (!GameState.overlayMenuOpen)
        return;
    const int pictureLeft = overlay ? (800 - overlay->Width()) / 2 : 0;
    if (!MenuFrame(target, kSaveSlots, pictureLeft + 70, 30))
        return;
    if (KeyPressed[kKeyEscape]) {
        GameState.overlayMenuOpen = 0;
        return;
    }
    // Fire is not accepted here as it is in the exit menu, so fire still held when the list opens
    // picks no slot.
    if (!KeyPressed[kKeyEnter])
        return;
    // Rows count from 0 and slots from 1, so row 0 is slot 1. A failed load leaves the list open
    // for another choice.
    if (saveLoadMode == 1) {
        SaveGame(menuSelection + 1);
        GameState.overlayMenuOpen = 0;
    } else if (LoadGame(menuSelection + 1)) {
        GameState.overlayMenuOpen = 0;
    }
}
