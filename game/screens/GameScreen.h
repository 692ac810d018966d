#pragma once
// The screen the game is played on. Each frame it runs the game tick and draws the level:
// the prerendered level picture (background, elements, software lighting), flames and
// coronas, speech bubbles, the lighting pass, items, lifts, creatures, particles,
// projectiles, floating numbers, the boss bar, the overlay of the in-game sub-state
// (episode map, level message, exit menu, save or load list) and the panel.
#include <functional>

#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

// Text colour of the overlays.
inline constexpr std::uint32_t kOverlayTextColour = 0xAF7000;
// Frames after opening a menu or moving in it during which its input is not read.
inline constexpr int kMenuInputPause = 9;

class GameScreen : public Screen {
public:
    void OnChar(int character) override;
    const char* GetName() override { return "GameScreen"; }
    // The level picture, the particle sheets, the sprites and boss bar pictures; the
    // overlay of the sub-state is rebuilt (a level message is dropped); then the prerender.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Selection 0; the level picture is drawn again.
    int OnDisplay(Screen* previous, int argument) override;
    // 0 when the frame switched screens, else 1.
    int Run() override;

    // The current level's elements and software lighting into the level picture.
    void Prerender();

    void ShowMapPanel(int open);
    // The message window for text; none closes it.
    void LoadMessage(const char* text);
    void ShowExitMenu(int open);
    // mode 1 save, 0 load.
    void ShowSaveLoadList(int open, int mode);
    // 0 when the menu switched screens.
    int RunExitMenu(Surface* target);
    void RunSaveLoadList(Surface* target);

    void DrawEpisodeMap(Surface* target);
    void DrawMapOverlay(Surface* target);
    // 0 when the menu switched screens.
    int DrawExitMenuOverlay(Surface* target);
    void DrawSaveLoadOverlay(Surface* target);
    // The overlay of the current sub-state; 0 when it switched screens.
    int DrawSubStateOverlay(Surface* target);
    // Prerenders and writes "GameOver" and "AnyKey" over the level picture.
    void ShowGameOver();
    void DrawBossBar(Surface* target);
    void DrawSpeechBubbles(Surface* target);
    void DrawParticles(Surface* target);

    Surface* levelPicture = nullptr;  // 800 x 544, copied to the back buffer every frame
    Surface* prerenderSurface = nullptr;
    Surface* explodeSheet = nullptr;    // "explode.pcx"
    Surface* particleSheet = nullptr;   // "Particles.pcx"
    Surface* starSheet = nullptr;       // "Stars.bmp"
    Surface* spriteSheet = nullptr;     // "sprites\sprites.bmp"
    Surface* bossHpPicture = nullptr;   // "Pics\boss_hp.jpg"
    Surface* bossMaxPicture = nullptr;  // "Pics\boss_hpmax.jpg"
    Surface* mapPanel = nullptr;        // from GameMapImage while the map is shown
    Surface* overlay = nullptr;         // message window, exit menu or save/load list
    AnimationState arrow{};
    int menuFrames = 0;  // frames since the last menu input
    int menuSelection = 0;
    int saveLoadMode = 0;  // 1 save, 0 load

private:
    // The overlay surface from MessageImage with the magenta key, then print() writes its
    // texts while the surface is held for the font; nothing without the picture.
    void BuildOverlay(const std::function<void()>& print);
    // Arrow, input pause and wrapping shared by the two menus; the selection moves over
    // rows 0..rows-1. The arrow's right edge is at rightEdge, its top at rowStep x
    // selection + 108. Returns 1 when input is read this frame.
    int MenuFrame(Surface* target, int rows, int rightEdge, int rowStep);
};

// The frame's steps in the order Run takes them; replaceable for tests.
struct GameScreenSteps {
    void (*tick)();
    void (*effects)();
    void (*speechBubbles)(Surface* target);
    void (*lighting)();
    void (*items)(Surface* target);
    void (*lifts)(Surface* target);
    void (*creatures)(Surface* target);
    void (*particles)(Surface* target);
    void (*projectiles)(Surface* target);
    void (*floatingNumbers)(Surface* target);
    void (*bossBar)(Surface* target);
    int (*overlay)(Surface* target);  // 0 when it switched screens
    void (*panel)(Surface* target);
    void (*prerender)();
};
extern GameScreenSteps GameScreenFrame;
GameScreenSteps DefaultGameScreenSteps();

// A text-table value used as a printf format only when its conversions are exactly
// `count` %d (a "%%" is no conversion); otherwise it is printed as it stands.
bool FormatTakesInts(const char16_t* format, int count);

extern GameScreen TheGameScreen;
