/*
 * Keeps the whole menu as one picture, which Redraw builds for the current mode and Run copies to
 * the back buffer before drawing the arrow over it. The selected row is a global and moving it
 * never touches the picture. A mode change does need a Redraw, which also puts the selection back
 * on row 0. Confirm turns the row into a screen switch, the list mode or a quit request. The
 * action test, the arrow and the text lock are free-standing, so other screens can use them too.
 */
#include "game/screens/MenuScreen.h"

#include "Engine/Input.h"
#include "Engine/TextTable.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/SaveGames.h"
#include "game/Startup.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/EpisodeScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/OptionScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TitleScreen.h"
#include "platform/Clock.h"

int MenuMoveCounter = 0;
int MenuSelectedRow = 0;
MenuScreen TheMenuScreen;

namespace {

constexpr int kArrowStillFrames = 30;
constexpr int kMoveRepeatFrames = 9;

// The order is the row number, so it must stay in step with the cases of Confirm.
const char16_t* const kRowKeys[kMenuRows] = {u"Menu_Begin",   u"Menu_Load", u"Menu_Score",
                                             u"Menu_Options", u"Menu_Help", u"Menu_Credits",
                                             u"Menu_ExitGame"};

}  // namespace

int ActionHeld(Action action) {
    const ActionBinding& b =
        Settings.Gamepad ? JoystickBindings[action] : Settings.KeyBindings[action];
    // Device 0 is read as a key whichever table the binding came from. The range test keeps an
    // unbound code 0 out and the lookup below 256.
    if (b.device == 0)
        return b.code > 0 && b.code < 256 && KeyHeld(b.code) ? 1 : 0;
    int x = 0;
    int y = 0;
    GetJoystickAxes(GameJoystick, &x, &y);
    // The four directions ignore the bound code and need the stick past the dead zone: x = -5 is
    // not yet left, -6 is. The other actions take the code as a button number.
    switch (action) {
        case ActionLeft:
            return x < -5 ? 1 : 0;
        case ActionRight:
            return x > 5 ? 1 : 0;
        case ActionUp:
            return y < -5 ? 1 : 0;
        case ActionDown:
            return y > 5 ? 1 : 0;
        default:
            return GetJoystickButton(GameJoystick, b.code);
    }
}

// When the lock fails the font keeps its earlier target, so callers must test the object before
// they print.
SurfaceText::SurfaceText(Surface* surface, TextFont& font, const platform::Rect& clip)
    : surface_(surface) {
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    if (!surface_ || !LockSurface(surface_, &pixels, &pitch))
        return;
    locked_ = true;
    font.SetTarget(pixels, pitch, surface_->Width(), surface_->Height());
    font.SetClipRect(clip);
    font.SetBlend(2, 0);
}

SurfaceText::~SurfaceText() {
    if (locked_)
        UnlockSurface(surface_);
}

void DrawMenuArrow(AnimationSet& set, AnimationState& state, int x, int y) {
    if (MenuMoveCounter <= kArrowStillFrames) {
        state.animation = set.FindAnimation("GO");
        state.frame = 0;
        // Restarting the clock on each still frame makes the animation begin at its start once the
        // counter passes 30.
        state.startTime = platform::TimeMs();
    } else {
        set.Advance(state, "GO");
    }
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(state, &sheet, &rect);
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x, y, *sheet, &rect, true);
}

// Sets state only; the picture follows the mode at the next Redraw, which InitSurface calls.
int MenuScreen::OnDisplay(Screen*, int) {
    listMode_ = 0;
    MenuSelectedRow = 0;
    fireReleased_ = false;
    if (!EpisodeEverStarted)
        GameState.episodeIndex = -1;
    return 1;
}

int MenuScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    // The logo must be loaded before Redraw, which copies it into the menu picture.
    LoadSurface("logo.bmp", &logo_, 0);
    arrow_.Load("Items\\", "Items\\ArrowRight.anm");
    Redraw();
    return 1;
}

int MenuScreen::ReleaseSurface() {
    ::ReleaseSurface(menu_);
    ::ReleaseSurface(logo_);
    arrow_.Reset();
    return 1;
}

void MenuScreen::Redraw() {
    MenuSelectedRow = 0;
    ::ReleaseSurface(menu_);
    // Starts again from the background, since text already drawn into the picture cannot be taken
    // off. If this fails menu_ stays null and Run shows only the arrow.
    BitmapToSurface(MenuBackground, &menu_, 0);
    if (!menu_)
        return;
    if (logo_)
        menu_->BltFast(50, 482, *logo_, nullptr, false);
    if (!listMode_) {
        SurfaceText text(menu_, FontZepplin, kWholeScreen);
        if (!text)
            return;
        FontZepplin.SetSize(32);
        for (int k = 0; k < kMenuRows; ++k) {
            const char16_t* label = GameTexts.Get(kRowKeys[k]);
            // The black copy one pixel right and down goes first, as a shadow under the coloured
            // text. Row 6 lands at y = 300 + 35 * 6 = 510.
            FontZepplin.PrintfW(301, 301 + 35 * k, 0x000000, u"%s", label);
            FontZepplin.PrintfW(300, 300 + 35 * k, 0xFFFF00, u"%s", label);
        }
        return;
    }
    SurfaceText text(menu_, FontTahoma, kWholeScreen);
    if (!text)
        return;
    // The caption is measured at 30 pixels and drawn at 32, so it sits a little right of
    // the centre.
    const char16_t* caption = GameTexts.Get(u"ExitMenu_Load");
    FontTahoma.SetSize(30);
    const int captionX = (800 - FontTahoma.GetTextWidth(u"%s", caption)) / 2;
    FontTahoma.SetSize(32);
    FontTahoma.PrintfW(captionX + 1, 231, 0x000000, u"%s", caption);
    FontTahoma.PrintfW(captionX, 230, 0xFFFFFF, u"%s", caption);
    FontTahoma.SetSize(20);
    // Slots count from 1 and rows from 0, so slot 5 is row 4 at y = 440; Run adds the 1 back when
    // it loads.
    for (int b = 1; b <= kMenuSaveSlots; ++b) {
        const std::u16string name = SaveSlotName(b);
        FontTahoma.PrintfW(251, 301 + 35 * (b - 1), 0x000000, u"%d. %s", b, name.c_str());
        FontTahoma.PrintfW(250, 300 + 35 * (b - 1), 0xFFFFFF, u"%d. %s", b, name.c_str());
    }
    FontTahoma.SetSize(18);
    const char16_t* help = GameTexts.Get(u"Help_Esc");
    const int helpX = (800 - FontTahoma.GetTextWidth(u"%s", help)) / 2;
    FontTahoma.PrintfW(helpX + 1, 581, 0x000000, u"%s", help);
    FontTahoma.PrintfW(helpX, 580, 0xFFFFFF, u"%s", help);
}

int MenuScreen::Run() {
    if (menu_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *menu_, nullptr, false);
    // Puts the arrow's right edge where the text starts, at 250 or 300. Its y runs 42 above the
    // text's: row 2 has the arrow at 328 and the text at 370.
    const int arrowX = (listMode_ ? 250 : 300) - arrow_.frameWidth;
    DrawMenuArrow(arrow_, arrowState_, arrowX, 258 + 35 * MenuSelectedRow);

    const int rows = listMode_ ? kMenuSaveSlots : kMenuRows;
    ++MenuMoveCounter;
    // A move sets the counter to 0, so a held key moves again on the tenth frame after it.
    if (MenuMoveCounter > kMoveRepeatFrames) {
        if (ActionHeld(ActionUp) || KeyHeld(kKeyUp)) {
            MenuSelectedRow = MenuSelectedRow > 0 ? MenuSelectedRow - 1 : rows - 1;
            MenuMoveCounter = 0;
        } else if (ActionHeld(ActionDown) || KeyHeld(kKeyDown)) {
            MenuSelectedRow = MenuSelectedRow < rows - 1 ? MenuSelectedRow + 1 : 0;
            MenuMoveCounter = 0;
        }
    }

    // Escape acts only in the list; the menu comes back on row 0, not on the row that opened the
    // list.
    if (listMode_ && KeyPressed[kKeyEscape]) {
        listMode_ = 0;
        fireReleased_ = false;
        Redraw();
    }

    const bool fire = ActionHeld(ActionFire) != 0;
    if (!fire)
        fireReleased_ = true;
    const bool confirm = (fire && fireReleased_) || KeyPressed[kKeySpace] || KeyPressed[kKeyEnter];
    if (!confirm)
        return 1;
    // A failed load returns 1, leaving the list open on the same row.
    if (listMode_) {
        // A loaded game has switched to the loading and game screens.
        return LoadGame(MenuSelectedRow + 1) ? 0 : 1;
    }
    Confirm();
    return 1;
}

void MenuScreen::Confirm() {
    switch (MenuSelectedRow) {
        case 0:  // "Menu_Begin"
            SwitchToScreen(&TheEpisodeScreen, 0);
            break;
        case 1:  // "Menu_Load"
            listMode_ = 1;
            fireReleased_ = false;
            Redraw();
            break;
        case 2:  // "Menu_Score"
            SwitchToScreen(&TheScoreScreen, 0);
            break;
        case 3:
            SwitchToScreen(&TheOptionScreen, 0);
            break;
        case 4:
            SwitchToScreen(&TheInstructionScreen, 0);
            break;
        case 5:
            SwitchToScreen(&TheCreditsScreen, 0);
            break;
        case 6:
            RequestQuit();
            break;
        default:
            break;
    }
}
