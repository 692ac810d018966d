#pragma once
// The two screens that close a finished episode. CompletedScreen shows the episode's
// figures (play time, items, secret items, slot machine, gold) beside its picture and an
// animated keeper, then goes on to the end screen after the last episode of the table and
// to the score screen after any other. EndScreen is the happy end: a picture, the keeper
// and the hero, four lines of text and fireworks; a key leads to the score screen. Both
// read GameState as EndSession(1) leaves it; the game tick switches to CompletedScreen
// when an episode's end countdown runs out, once the game tick exists.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/screens/Screen.h"

constexpr int kFireworkParticles = 500;
constexpr int kRockets = 8;
// The file name of the end picture.
constexpr const char* kEndPicture = "Pics\\HappyEnd.jpg";

struct FireworkParticle {
    std::uint16_t type;   // 0 free; 1..3 trail colours, 4..6 burst colours
    std::uint16_t frame;  // picture column; the particle dies after frame 20
    float x;
    float y;
    float vx;
    float vy;
    std::uint16_t life;   // 150, not otherwise used
    std::uint16_t delay;  // frames until the next picture column
};

struct Rocket {
    std::int32_t fuse;  // 0 = free
    float x;
    float y;
    float vx;
    float vy;
    std::int32_t colour;  // 4..6
    std::int32_t burn;    // fuse burnt per frame
};

extern FireworkParticle FireworkPool[kFireworkParticles];
extern Rocket Rockets[kRockets];
// The keeper's gesture counters of the two screens.
extern int CompletedAskCounter;
extern int EndAskCounter;

// The screen the score is handed to when either screen is left (its argument is the
// score): the high-score screen; without one both screens return to the title.
extern Screen* ScoreScreenTarget;

// One value for a figure line: a number or a text.
using StatValue = std::variant<int, const char16_t*>;
// A text-table format filled with values in order. Only %d, %u, %s, %S (each with the
// flags '-' and '0' and a width) and %% are conversions; each takes the next value and
// prints it as what it is, so the text can never read a value of another kind or one that
// is not there (a conversion past the last value prints nothing).
std::u16string FillTextFormat(const char16_t* format, std::span<const StatValue> values);

class CompletedScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "CompletedScreen"; }
    // The score picture with the episode's picture in its frame, a clean copy of it, the
    // keeper, then the figures.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Computes the play time, saves the configuration (the episode progress) and plays the
    // music "Shop".
    int OnDisplay(Screen* previous, int argument) override;
    // The fire action at once, or any key after the first 10 frames, goes on.
    int Run() override;

    // Rebuilds workSurface from cleanSurface with the figure lines and "AnyKey".
    void DrawStats();

    Surface* workSurface = nullptr;
    Surface* cleanSurface = nullptr;
    std::uint32_t playTime = 0;  // ms
    int playHours = 0;
    int playMinutes = 0;
    AnimationSet character;
    AnimationState characterAnim{};
    std::uint32_t nextAskTime = 0;
};

class EndScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "EndScreen"; }
    // The end picture with its texts, the particle sheet, the keeper and the hero.
    int InitSurface() override;
    int ReleaseSurface() override;
    // Music "Bonus"; every rocket and particle cleared.
    int OnDisplay(Screen* previous, int argument) override;
    // After more than 60 frames, fire, Space, Enter or Escape goes to the score screen.
    int Run() override;

    void DrawTexts();
    // Starts a rocket every 100 frames; burns, moves and bursts the flying ones.
    void UpdateRockets();
    // Moves the particles, lets the bursts fall, steps their picture columns.
    void UpdateParticles();
    void DrawParticles();

    Surface* workSurface = nullptr;
    Surface* particleSheet = nullptr;
    AnimationSet character;
    AnimationSet heroSet;
    AnimationState characterAnim{};
    AnimationState heroAnim{};
    std::uint32_t now = 0;
    std::uint32_t nextAskTime = 0;
};

// The first free particle record takes type, position and frame, with velocity (0, -1),
// life 150 and delay 1; none when all 500 are taken.
FireworkParticle* SpawnFireworkParticle(float x, float y, int type, int frame);

extern CompletedScreen TheCompletedScreen;
extern EndScreen TheEndScreen;
