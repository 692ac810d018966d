#pragma once
// The main menu: seven rows over the menu picture with an animated arrow before the
// selected one, and an inline list of the five save slots behind "Menu_Load". Keyboard,
// the configured actions and the joystick move the selection; fire, Space or Enter confirm.
#include "Engine/AnimationSet.h"
#include "Engine/TextFont.h"
#include "game/Config.h"
#include "game/screens/Screen.h"

constexpr int kMenuRows = 7;
constexpr int kMenuSaveSlots = 5;

// DirectInput key codes the screens read.
constexpr int kKeyEscape = 1;
constexpr int kKeyEnter = 28;
constexpr int kKeySpace = 57;
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;

// Frames since the last move of a menu selection; shared by the game's menus and never
// reset on entry, so the first move may come at once.
extern int MenuMoveCounter;
// The main menu's selected row: 0..6 in menu mode, 0..4 in list mode.
extern int MenuSelectedRow;

// Whether one of the eight actions is held now: the keyboard table's key, or with the
// gamepad switch on the joystick table (directions from the stick beyond 5 of 10, jump,
// fire, next and map from its buttons). An unbound action is never held.
int ActionHeld(Action action);

class MenuScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "MenuScreen"; }
    // Logo, arrow set, then the menu picture.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Menu mode, row 0.
    int OnDisplay(Screen* previous, int argument) override;
    int Run() override;

    // Rebuilds the menu picture for the current mode; selects row 0.
    void Redraw();

    int ListMode() const { return listMode_; }
    Surface* MenuSurface() const { return menu_; }
    const AnimationSet& Arrow() const { return arrow_; }
    const AnimationState& ArrowState() const { return arrowState_; }

private:
    void DrawArrow(int x, int y);
    void Confirm();

    Surface* menu_ = nullptr;
    Surface* logo_ = nullptr;
    AnimationSet arrow_;
    AnimationState arrowState_{};
    int listMode_ = 0;
    // Fire confirms only once it was seen released since the screen or mode was entered,
    // so fire held from the title or from choosing "Menu_Load" confirms nothing.
    bool fireReleased_ = false;
};

extern MenuScreen TheMenuScreen;

// Draws one frame of a menu arrow at (x, y): frame 0 of "GO" while the move counter is at
// most 30, then the running "GO" animation; with its colour key. Shared by the menus.
void DrawMenuArrow(AnimationSet& set, AnimationState& state, int x, int y);

// A surface locked for drawing text with one font: target, clip rectangle and blend mode
// 2 are set; the surface is unlocked when the object goes. False when it could not be
// locked (or there is no surface).
class SurfaceText {
public:
    SurfaceText(Surface* surface, TextFont& font, const platform::Rect& clip);
    ~SurfaceText();
    SurfaceText(const SurfaceText&) = delete;
    SurfaceText& operator=(const SurfaceText&) = delete;
    explicit operator bool() const { return locked_; }

private:
    Surface* surface_;
    bool locked_ = false;
};
