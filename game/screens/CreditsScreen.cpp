#include "game/screens/CreditsScreen.h"

#include "Engine/DataFile.h"
#include "Engine/Input.h"
#include "Engine/TextFont.h"
#include "game/screens/MenuScreen.h"

CreditsScreen TheCreditsScreen;

namespace {
constexpr int kIgnoredFrames = 10;
}

int CreditsScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    LoadSurface("Pics\\menu1.jpg", &surface_, 0);
    DataFilePtr text(LoadDataFile("texts\\eng\\Credits_eng.txt"));
    if (!text)
        return 1;
    SurfaceText draw(surface_, FontTahoma, platform::Rect{0, 0, 800, 600});
    if (!draw)
        return 1;
    FontTahoma.SetSize(20);
    // The shadow ignores colour escapes, so it stays black where the text changes colour.
    FontTahoma.SetColorEscapes(0);
    FontTahoma.Printf(301, 101, 0x000000, "%s", text.get());
    FontTahoma.SetColorEscapes(1);
    FontTahoma.Printf(300, 100, 0xFFFFFF, "%s", text.get());
    return 1;
}

int CreditsScreen::ReleaseSurface() {
    ::ReleaseSurface(surface_);
    return 1;
}

int CreditsScreen::Run() {
    if (surface_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *surface_, nullptr, false);
    if (FramesShown > kIgnoredFrames && (ActionHeld(ActionFire) || KeyPressed[kKeyEscape] ||
                                         KeyPressed[kKeySpace] || KeyPressed[kKeyEnter]))
        Back(0);
    return 1;
}
