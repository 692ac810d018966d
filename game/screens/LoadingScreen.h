#pragma once
// The loading screen, shown while StartEpisode loads an episode: the loading picture with
// the "Loading" caption and a progress bar that fills from left to right as data files
// arrive. The load runs inside the episode start, so the screen is drawn from the file
// loader's per-file callback rather than from the main loop.
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

class LoadScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "LoadScreen"; }
    // The loading picture (with "Pics\tollum.jpg" and the caption drawn into it) and the
    // empty and full bars, all system-memory surfaces.
    int InitSurface() override;
    int ReleaseSurface() override;
    int OnDisplay(Screen*, int) override { return 1; }
    // The picture and the bar: files loaded x 800 / files expected pixels of the full bar
    // (an expected count of 0 counts as 1), at most 800.
    int Run() override;

    // The bar's width for the current counts.
    int BarWidth() const;

    Surface* Picture() const { return picture_; }

    int filesLoaded = 0;
    int filesExpected = 0;  // set by the episode start before it shows this screen

private:
    Surface* picture_ = nullptr;
    Surface* emptyBar_ = nullptr;
    Surface* fullBar_ = nullptr;
};

extern LoadScreen TheLoadScreen;

// The file loader's callback while an episode loads: takes the loader's counter, and on
// every fourth file draws a frame of the current screen and presents it.
void LoadScreenCallback(char* buffer, int size);
