#pragma once
// The options screen: music and sample volume, detail level, child mode, the gamepad
// switch and the eight keyboard bindings, fourteen rows with their values and a help line
// for the selected row. Changes take effect at once, except a new detail level, which is
// applied when the screen is left through its last row ("Control_Back"); Escape leaves
// without it. The settings reach "Kestrunde2.ini" at program exit.
#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

constexpr int kOptionRows = 14;
constexpr int kOptionFirstKeyRow = 5;  // rows 5..12: the keyboard bindings
constexpr int kOptionBackRow = 13;

// The legend of a DirectInput key code as the options screen shows it; "....." for codes
// without a name (and outside 0..255).
const char* KeyName(int code);

// The steps that restart the effects for a new detail level, in the order they run.
// Replaceable for tests; the light grid steps do nothing until the lighting exists.
struct DetailRestartSteps {
    void (*freeLightGrid)();
    void (*releaseFlames)();
    int (*initD3D)();
    void (*createLightGrid)(int cellSize, int hardware);
    int (*initFlames)(int enabled);
};
extern DetailRestartSteps OptionDetailRestart;
// The real steps (what OptionDetailRestart starts as).
DetailRestartSteps DefaultDetailRestartSteps();

class OptionScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "OptionScreen"; }
    // Screen picture and its clean copy from MenuBackground, both arrows, all rows.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Row 0 selected, none waiting; remembers the detail level at entry.
    int OnDisplay(Screen* previous, int argument) override;
    int Run() override;

    // Redraws every row and the help line.
    void DrawRows();
    // Redraws the help line of the selected row.
    void DrawHelpLine();

    int SelectedRow() const { return selected_; }
    // The row waiting for a key (5..12), 0 when none.
    int WaitingRow() const { return waiting_; }
    int EntryDetailLevel() const { return entryDetail_; }
    Surface* ScreenSurface() const { return screen_; }
    const AnimationSet& LeftArrow() const { return leftArrow_; }
    const AnimationSet& RightArrow() const { return rightArrow_; }

private:
    void ChangeRow();
    void ApplyDetailLevel();

    Surface* screen_ = nullptr;
    Surface* clean_ = nullptr;
    AnimationSet leftArrow_;
    AnimationState leftState_{};
    AnimationSet rightArrow_;
    AnimationState rightState_{};
    int selected_ = 0;
    int waiting_ = 0;
    int entryDetail_ = 0;
};

extern OptionScreen TheOptionScreen;
