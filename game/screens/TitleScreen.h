#pragma once
// The title screen: the first screen and the root of the screen stack. It shows the title
// picture with the logo, the "AnyKey" prompt and the version, prepares the menu and shop
// backgrounds, restarts the title music and goes to the main menu on any key.
#include "Engine/Bitmap.h"
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

// The menu and shop pictures at 800 x 600 x 16, converted again on every title visit.
extern Bitmap MenuBackground;
extern Bitmap ShopBackground;

class TitleScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "TitleScreen"; }
    // Logo and title picture, then the texts drawn into the title picture.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Backgrounds, episode list and title playlist.
    int OnDisplay(Screen* previous, int argument) override;
    // Shows the title; any key pressed in this frame or the fire action held opens the
    // main menu.
    int Run() override;

    Surface* TitleSurface() const { return title_; }
    Surface* LogoSurface() const { return logo_; }

private:
    Surface* title_ = nullptr;
    Surface* logo_ = nullptr;
};

extern TitleScreen TheTitleScreen;

// Loads a picture and converts it into target at 800 x 600 x 16 (target is reallocated,
// so repeated visits reuse its memory); a picture that cannot be loaded leaves it black.
void LoadBackground(const char* path, Bitmap& target);
