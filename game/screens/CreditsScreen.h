#pragma once
// The credits: the text of "texts\eng\Credits_eng.txt" over the menu picture until the
// player presses a key, then back to the previous screen (the main menu).
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

class CreditsScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "CreditsScreen"; }
    // The menu picture with the credits drawn into it; a missing text leaves the bare
    // picture.
    int InitSurface() override;
    int ReleaseSurface() override;
    int OnDisplay(Screen*, int) override { return 1; }
    // After more than 10 frames, the fire action held or Escape, Space or Enter pressed in
    // this frame returns with Screen::Back(0).
    int Run() override;

    Surface* CreditsSurface() const { return surface_; }

private:
    Surface* surface_ = nullptr;
};

extern CreditsScreen TheCreditsScreen;
