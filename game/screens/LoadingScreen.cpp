/*
 * Draws load progress from two counters, filesLoaded and filesExpected, over a picture prepared
 * once. InitSurface writes the logo and caption into that picture, so Run needs only plain copies
 * and no font work. LoadScreenCallback updates the loaded count and drives the drawing while the
 * load holds up the main loop.
 */
#include "game/screens/LoadingScreen.h"

#include <algorithm>

#include "Engine/DataFile.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/Window.h"

LoadScreen TheLoadScreen;

namespace {
constexpr int kBarWidth = 800;
constexpr int kBarHeight = 80;
constexpr int kBarY = 300;
}  // namespace

int LoadScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    LoadSurface("Pics\\Loading.jpg", &picture_, 1);
    LoadSurface("Pics\\ProgressBar1.jpg", &emptyBar_, 1);
    LoadSurface("Pics\\ProgressBar2.jpg", &fullBar_, 1);
    Surface* tollum = nullptr;
    if (LoadSurface("Pics\\tollum.jpg", &tollum, 1) && tollum && picture_)
        picture_->BltFast(225, 450, *tollum, nullptr, false);
    ::ReleaseSurface(tollum);
    // Taken after the logo is copied in, so the caption is the last thing written to the picture.
    SurfaceText text(picture_, FontZepplin, platform::Rect{0, 0, 800, 600});
    if (!text)
        return 1;
    FontZepplin.SetSize(28);
    const char16_t* caption = GameTexts.Get(u"Loading");
    const int width = FontZepplin.GetTextWidth(u"%s", caption);
    FontZepplin.PrintfW((800 - width) / 2 + 2, 252, 0x000000, u"%s", caption);
    return 1;
}

int LoadScreen::ReleaseSurface() {
    ::ReleaseSurface(picture_);
    ::ReleaseSurface(emptyBar_);
    ::ReleaseSurface(fullBar_);
    return 1;
}

int LoadScreen::BarWidth() const {
    const long long expected = filesExpected == 0 ? 1 : filesExpected;
    // The product is formed in 64 bits before dividing: 30 of 120 files give 30 x 800 / 120 = 200
    // pixels. More files than expected leave the bar full.
    const long long w = static_cast<long long>(filesLoaded) * kBarWidth / expected;
    return static_cast<int>(std::clamp<long long>(w, 0, kBarWidth));
}

int LoadScreen::Run() {
    if (filesExpected == 0)
        filesExpected = 1;
    const int w = BarWidth();
    if (!BackBuffer)
        return 1;
    if (picture_)
        BackBuffer->BltFast(0, 0, *picture_, nullptr, false);
    if (emptyBar_)
        BackBuffer->BltFast(0, kBarY, *emptyBar_, nullptr, false);
    // At width 0 the source rectangle would be empty, so only the empty bar is shown.
    if (fullBar_ && w > 0) {
        const platform::Rect part{0, 0, w, kBarHeight};
        BackBuffer->BltFast(0, kBarY, *fullBar_, &part, false);
    }
    return 1;
}

void LoadScreenCallback(char*, int) {
    // The load runs outside the main loop: the window must still answer the system.
    platform::PumpEvents();
    TheLoadScreen.filesLoaded = GetLoadCounter();
    if (TheLoadScreen.filesLoaded % 4 != 0)
        return;
    // TickScreen draws into the back buffer and the flip then shows it, so this order matters.
    TickScreen();
    DXFlip(1);
}
