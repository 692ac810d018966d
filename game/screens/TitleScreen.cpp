/*
 * Prepares the title picture once per surface setup and then only copies it to the back buffer
 * while waiting for a key. InitSurface draws the prompt and version straight into the title
 * surface, so Run has no text to print. OnDisplay converts the backgrounds kept in MenuBackground
 * and ShopBackground and swaps the playlist for the title's.
 */
#include "game/screens/TitleScreen.h"

#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Episodes.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScreenManager.h"

Bitmap MenuBackground;
Bitmap ShopBackground;
TitleScreen TheTitleScreen;

void LoadBackground(const char* path, Bitmap& target) {
    Bitmap picture;
    const int loaded = picture.Load(path);
    // Reallocated even when the load failed, so the target has its full size either way.
    target.Reallocate(800, 600, 16);
    if (loaded)
        target.Convert(picture);
    else
        LogPrint("Can't load file '%s'\n", path);
}

int TitleScreen::OnDisplay(Screen*, int) {
    LoadBackground("Pics\\menu1.jpg", MenuBackground);
    LoadBackground("Pics\\shop2.jpg", ShopBackground);
    LoadEpisodeList();
    FXStopMusic(0);
    FXClearPlaylist();
    FXLoadPlaylist("music_list.ini");
    return 1;
}

int TitleScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    LoadSurface("logo.bmp", &logo_, 0);
    LoadSurface("Pics\\title1.jpg", &title_, 0);
    SurfaceText text(title_, FontTahoma, platform::Rect{0, 0, 800, 600});
    // Without a text target the title still comes up, just without its texts.
    if (!text)
        return 1;
    FontTahoma.SetSize(18);
    const char16_t* prompt = GameTexts.Get(u"AnyKey");
    // Measured after SetSize(18), since the width depends on it; a prompt 200 pixels wide starts
    // at x 300.
    const int x = (800 - FontTahoma.GetTextWidth(u"%s", prompt)) / 2;
    FontTahoma.PrintfW(x, 530, 0x000000, u"%s", prompt);
    FontTahoma.PrintfW(x - 2, 528, 0xFFFFFF, u"%s", prompt);
    FontTahoma.SetSize(12);
    FontTahoma.Printf(740, 570, 0x000000, "v.%s.%s", "1", "22");
    FontTahoma.Printf(739, 569, 0xFFFFFF, "v.%s.%s", "1", "22");
    return 1;
}

int TitleScreen::ReleaseSurface() {
    ::ReleaseSurface(logo_);
    ::ReleaseSurface(title_);
    return 1;
}

int TitleScreen::Run() {
    if (title_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *title_, nullptr, false);
    // The logo goes into the title picture after the blit, so it shows from the next
    // frame on. It has no colour key.
    if (logo_ && title_)
        title_->BltFast(50, 482, *logo_, nullptr, false);
    // A result of 256 or more means no key.
    if (FirstKeyPressed() < 256 || ActionHeld(ActionFire))
        SwitchToScreen(&TheMenuScreen, 0);
    return 1;
}
