/*
 * A slot machine that runs as a small state machine over GameState.score. While betting, Choose
 * adds stakes to the bet; choosing spin starts the pull of the chain, whose lowest point calls
 * SpinReels. MoveReels then turns the reels until the last one stops, and EvaluateSpin charges the
 * bet, pays the win and returns to betting. Run draws the picture, chain and reels in each frame
 * and then advances whichever state is current.
 */
#include "game/screens/MachineScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Input.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Items.h"
#include "game/Panel.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ShopScreen.h"
#include "platform/Clock.h"

MachineScreen TheMachineScreen;

namespace {

constexpr std::uint16_t kMagenta = 0xF81F;
// Reel distances must be multiples of this step, because MoveReels stops a reel only when its
// distance is exactly 0.
constexpr int kStepPixels = 20;

// Entry 0 reads "Slot_Bet1". For the stake entries this text is both what the player sees and what
// StakeAmount parses, so editing it changes the amount.
const char16_t* BetLabel(int entry) {
    char16_t key[16];
    FormatW(key, u"Slot_Bet%d", entry + 1);
    return GameTexts.Get(key);
}

// Gold figures stay within i32: a large score times the top multiple would not.
std::int32_t ClampedGold(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Symbol 0 pays by its count alone, whatever the others are: 0, 3, 3 pays 1 and three zeros pay 4.
// Without a 0 only three equal symbols pay, so 3, 3, 3 pays 10. The table's first entry is
// therefore not reached.
int SlotPayMultiple(int a, int b, int c) {
    const int zeros = (a == 0) + (b == 0) + (c == 0);
    if (zeros > 0)
        return zeros == 1 ? 1 : zeros == 2 ? 2 : 4;
    if (a != b || b != c)
        return 0;
    constexpr int kThree[kSlotSymbols] = {4, 5, 8, 10, 12, 20};
    return a >= 1 && a < kSlotSymbols ? kThree[a] : 0;
}

// Reads the leading number of a label and ignores what follows: " 50 gold" gives 50. A null label
// or one without a leading number gives 0, and the value stops at INT32_MAX.
int StakeAmount(const char16_t* label) {
    if (!label)
        return 0;
    const char16_t* p = label;
    while (*p == u' ') ++p;
    std::int64_t amount = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        amount = std::min<std::int64_t>(amount * 10 + (*p - u'0'), INT32_MAX);
    return static_cast<int>(amount);
}

int MachineScreen::OnDisplay(Screen* previous, int) {
    // Saved only on entry from the shop, so coming from another screen does not overwrite the
    // music state kept for the return.
    if (previous == &TheShopScreen)
        FXSavePlayStatus(&savedMusic);
    FXPlayMusic("Forest", 1, 1);
    chainTop = kChainRest;
    spinState = kSlotBetting;
    bet = 0;
    cursor = 0;
    for (SlotReel& reel : reels) {
        // A whole number of symbols, so each reel rests on a full symbol.
        reel.position = kSlotSymbolSize * (Rand() % kSlotSymbols);
        reel.distance = 0;
    }
    return 1;
}

int MachineScreen::InitSurface() {
    ReleaseSurface();
    LoadSurface("Pics\\Slot.jpg", &background, 0);
    if (LoadSurface("fonts\\digits.pcx", &digitsPicture, 0) && digitsPicture)
        SetSurfaceColorKey(digitsPicture, kMagenta);
    DXCreateSurface(800, 600, &cleanSurface, SurfacePlainCaps);
    if (cleanSurface && background)
        cleanSurface->BltFast(0, 0, *background, nullptr, false);
    if (LoadSurface("Shop\\SlotMachine\\chain.bmp", &chainPicture, 0) && chainPicture)
        SetSurfaceColorKey(chainPicture, kMagenta);
    chainRect = platform::Rect{0, 0, 40, 256};
    for (int i = 0; i < kSlotSymbols; ++i) {
        char path[48];
        std::snprintf(path, sizeof path, "Shop\\SlotMachine\\pic0%d.bmp", i + 1);
        LoadSurface(path, &symbols[i], 0);
    }
    DrawBetLabels();
    return 1;
}

int MachineScreen::ReleaseSurface() {
    ::ReleaseSurface(digitsPicture);
    ::ReleaseSurface(background);
    ::ReleaseSurface(cleanSurface);
    ::ReleaseSurface(chainPicture);
    for (Surface*& symbol : symbols) ::ReleaseSurface(symbol);
    return 1;
}

// Writes the labels into the background itself, after restoring it from the clean copy, so Run
// gets them with its single background copy.
void MachineScreen::DrawBetLabels() {
    if (!background)
        return;
    if (cleanSurface)
        background->BltFast(0, 0, *cleanSurface, nullptr, false);
    SurfaceText text(background, FontTahoma, kWholeScreen);
    if (!text || spinState != kSlotBetting)
        return;
    FontTahoma.SetSize(20);
    for (int k = 1; k <= kSlotEntries; ++k) {
        // The row step of 22 must match the arrow's step in Run. Labels end at x 290: one 60 wide
        // starts at 230, with its shadow two pixels right and down.
        const int y = 65 + 22 * (k - 1);
        const char16_t* label = BetLabel(k - 1);
        const int w = FontTahoma.GetTextWidth(u"%s", label);
        FontTahoma.PrintfW(292 - w, y + 2, 0, u"%s", label);
        FontTahoma.PrintfW(290 - w, y, k <= 5 ? 0xFBD197 : 0xFFEE97, u"%s", label);
    }
}

void MachineScreen::DrawDigits(Surface* target, int x, int y, int value, const char* spriteName) {
    DrawNumberFrom(target, digitsPicture, x, y, value, spriteName);
}

// A window one symbol high looks onto the strip. At offset 20 the current symbol shows from its
// row 20 on, and the first 20 rows of the next fill the space from y 385. The last symbol is
// followed by symbol 0.
void MachineScreen::DrawReels(Surface* target) {
    if (!target)
        return;
    for (int r = 0; r < 3; ++r) {
        const int x = 278 + 94 * r;
        const int position = std::clamp(reels[r].position, 0, kSlotStrip - 1);
        const int s = position / kSlotSymbolSize;
        const int o = position % kSlotSymbolSize;
        if (Surface* top = symbols[s]) {
            const platform::Rect rows{0, o, kSlotSymbolSize, kSlotSymbolSize};
            target->BltFast(x, 325, *top, &rows, false);
        }
        if (Surface* next = symbols[(s + 1) % kSlotSymbols]; next && o > 0) {
            const platform::Rect rows{0, 0, kSlotSymbolSize, o};
            target->BltFast(x, 405 - o, *next, &rows, false);
        }
    }
}

// Distances are whole symbols, so reels stop aligned. The first travels 8 to 14, and each
// following reel 5 to 9 more than the one before, which makes them stop from left to right.
void MachineScreen::SpinReels() {
    spinState = kSlotTurning;
    reels[0].distance = kSlotSymbolSize * (8 + Rand() % 7);
    reels[1].distance = reels[0].distance + kSlotSymbolSize * (5 + Rand() % 5);
    reels[2].distance = reels[1].distance + kSlotSymbolSize * (5 + Rand() % 5);
}

void MachineScreen::MoveReels() {
    bool turning = false;
    for (SlotReel& reel : reels) {
        if (reel.distance == 0)
            continue;
        reel.position += kStepPixels;
        reel.distance -= kStepPixels;
        if (reel.position >= kSlotStrip)
            reel.position %= kSlotStrip;
        // Stays false in the call in which the last reel arrives, so the spin is evaluated in that
        // same frame.
        turning = turning || reel.distance != 0;
    }
    if (turning)
        FXPlaySound("Shop.Chain2", 100, 50);
    else
        EvaluateSpin();
}

// The stake leaves the score here and not when the spin begins. With score 100, bet 10 and
// multiple 5 the score goes to 90 and then 140; a multiple of 1 just returns the stake.
void MachineScreen::EvaluateSpin() {
    GameState.moneyBet = ClampedGold(std::int64_t{GameState.moneyBet} + bet);
    GameState.score = ClampedGold(std::int64_t{GameState.score} - bet);
    for (SlotReel& reel : reels) reel.symbol = reel.position / kSlotSymbolSize;
    const int m = SlotPayMultiple(reels[0].symbol, reels[1].symbol, reels[2].symbol);
    const std::int64_t win = std::int64_t{m} * bet;
    GameState.score = ClampedGold(GameState.score + win);
    GameState.moneyWon = ClampedGold(GameState.moneyWon + win);
    spinState = kSlotBetting;
    // The bet stays for another spin unless the remaining gold no longer covers it.
    if (bet > GameState.score) {
        bet = 0;
        cursor = 0;
    }
}

void MachineScreen::Leave() {
    FXRestorePlayStatus(&savedMusic);
    Back(0);
}

void MachineScreen::Choose() {
    if (cursor < kSlotEntryClear) {
        const int amount = StakeAmount(BetLabel(cursor));
        // Stakes add up, but the total may not exceed the score: with 100 gold and a bet of 80, a
        // stake of 50 is ignored.
        if (std::int64_t{bet} + amount <= GameState.score) {
            bet += amount;
            FXPlaySound("Shop.Cash", 100, 50);
        }
    } else if (cursor == kSlotEntryClear) {
        bet = 0;
    } else if (cursor == kSlotEntrySpin) {
        if (bet != 0) {
            spinState = kSlotPulling;
            FXPlaySound("Shop.Chain", 100, 50);
        }
    } else {
        bet = 0;
        Leave();
    }
}

int MachineScreen::Run() {
    ++selectDelay;
    if (background && BackBuffer)
        BackBuffer->BltFast(0, 0, *background, nullptr, false);
    // The chain is drawn at a fixed y from source row chainTop down, so a smaller chainTop shows
    // more of it and it seems pulled. A negative value names no row and draws nothing.
    if (chainPicture && BackBuffer && chainTop >= 0) {
        platform::Rect shown = chainRect;
        shown.top = chainTop;
        BackBuffer->BltFast(660, 182, *chainPicture, &shown, true);
    }
    DrawReels(BackBuffer);

    switch (spinState) {
        case kSlotTurning:
            chainTop = std::min(chainTop + 2, kChainRest);
            MoveReels();
            break;
        case kSlotPulling:
            chainTop -= 20;
            if (chainTop <= 0)
                SpinReels();
            break;
        default: {
            chainTop = std::min(chainTop + 2, kChainRest);
            DrawItemArrow("ArrowLeft", arrowAnim, selectDelay > 60, 290, 25 + 22 * cursor);
            DrawDigits(BackBuffer, 390, 258, bet, "digits1");
            DrawDigits(BackBuffer, 390, 278, GameState.score, "digits1");
            // A held key acts once in ten frames, since each action sets the delay back to 0.
            if (selectDelay > 9) {
                if (GameActions::ActionDown()) {
                    cursor = cursor == kSlotEntries - 1 ? 0 : cursor + 1;
                    selectDelay = 0;
                }
                if (GameActions::ActionUp()) {
                    cursor = cursor == 0 ? kSlotEntries - 1 : cursor - 1;
                    selectDelay = 0;
                }
                if (GameActions::ActionFire() || GameActions::ActionJump() ||
                    KeyPressed[kKeyEnter]) {
                    selectDelay = 0;
                    // Noted before Choose, which may already have left the screen; returning then
                    // keeps the Escape check below from leaving a second time.
                    const bool leaving = cursor == kSlotEntryLeave;
                    Choose();
                    if (leaving)
                        return 1;
                }
            }
            break;
        }
    }

    if (FramesShown > 10 && KeyPressed[kKeyEscape])
        Leave();
    return 1;
}
