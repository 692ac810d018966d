#pragma once
// The slot machine, reached from the shop: the player builds a stake from the amounts of
// the labels, pulls the chain, three reels of six symbols turn and stop from left to right,
// and the symbols on the pay line pay back a multiple of the stake. Stake and winnings are
// the hero's gold (GameState.score); the session's totals go to GameState.moneyBet and
// moneyWon. The shop's music is saved on entry and resumed on leaving.
#include <cstdint>

#include "Engine/AnimationSet.h"
#include "Engine/Music.h"
#include "game/screens/Screen.h"

inline constexpr int kSlotSymbols = 6;
inline constexpr int kSlotSymbolSize = 80;
inline constexpr int kSlotStrip = kSlotSymbols * kSlotSymbolSize;  // 480
inline constexpr int kSlotEntries = 8;
inline constexpr int kSlotEntryClear = 5;
inline constexpr int kSlotEntrySpin = 6;
inline constexpr int kSlotEntryLeave = 7;
inline constexpr int kChainRest = 200;

// 0 betting, 1 chain being pulled, 2 reels turning.
inline constexpr int kSlotBetting = 0;
inline constexpr int kSlotPulling = 1;
inline constexpr int kSlotTurning = 2;

struct SlotReel {
    std::int32_t position;  // 0..479 along the strip, symbol k at 80 k .. 80 k + 79
    std::int32_t distance;  // pixels still to turn, a multiple of 20
    std::int32_t symbol;    // on the pay line after the last spin
};

class MachineScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "MachineScreen"; }
    int InitSurface() override;
    int ReleaseSurface() override;
    // From the shop its music is saved; the stake is cleared and the reels put on random
    // symbols.
    int OnDisplay(Screen* previous, int argument) override;
    int Run() override;

    // Redraws background with the stake labels (only while betting).
    void DrawBetLabels();
    // value (held to 0..999999999) with the digit pictures of the named DigitsFrames
    // sprite; nothing when the sprite is missing.
    void DrawDigits(Surface* target, int x, int y, int value, const char* spriteName);
    void DrawReels(Surface* target);
    void SpinReels();
    // One frame of turning; the spin is paid once every reel has stopped.
    void MoveReels();
    void EvaluateSpin();

    Surface* background = nullptr;
    Surface* cleanSurface = nullptr;
    Surface* digitsPicture = nullptr;
    Surface* chainPicture = nullptr;
    Surface* symbols[kSlotSymbols] = {};
    int selectDelay = 0;
    int spinState = kSlotBetting;
    int cursor = 0;
    AnimationState arrowAnim{};
    int bet = 0;
    SlotReel reels[3] = {};
    MusicState savedMusic = MusicInitialState();
    platform::Rect chainRect{0, 0, 40, 256};
    int chainTop = kChainRest;

private:
    void Leave();
    void Choose();
};

extern MachineScreen TheMachineScreen;

// The multiple of the stake that symbols a, b, c on the pay line pay back.
int SlotPayMultiple(int a, int b, int c);
// The amount a stake label adds: the ASCII digits after its leading blanks; 0 otherwise.
int StakeAmount(const char16_t* label);
