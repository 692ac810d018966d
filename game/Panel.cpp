#include "game/Panel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Engine/FramesHolder.h"
#include "Engine/Log.h"
#include "Engine/Random.h"

HudSurfaces Hud;
const BeltIcon BeltIconTable[kBeltIconCount] = {
    {"ItemBowl", "Bowl"},  {"ItemHammer", "Hammer"}, {"ItemPin", "pin"},    {"Ring1", "ring0011"},
    {"Ring2", "ring0022"}, {"Ring3", "ring0033"},    {"Ring4", "ring0044"}, {"Ring5", "ring0055"},
};
std::int32_t DisplayedHealth = 0;
FloatingNumber FloatingNumbers[kFloatingNumberSlots] = {};

namespace {

constexpr std::uint16_t kMagenta565 = 0xF81F;
constexpr int kMaxShownNumber = 999999999;

void LoadHudPicture(const char* path, Surface** out) {
    if (!LoadSurface(path, out, 0) || !*out)
        LogPrint("Panel: cannot load %s\n", path);
}

}  // namespace

void LoadHudSurfaces() {
    ReleaseHudSurfaces();
    LoadHudPicture("fonts\\digits.pcx", &Hud.digits);
    LoadHudPicture("panel\\panel.bmp", &Hud.panel);
    LoadHudPicture("panel\\PanelSprites.bmp", &Hud.panelSprites);
    if (Hud.panelSprites)
        SetSurfaceColorKey(Hud.panelSprites, kMagenta565);
    LoadHudPicture("map\\cells.bmp", &Hud.mapCells);
    if (Hud.mapCells)
        SetSurfaceColorKey(Hud.mapCells, 0);
    MapCellFrames.Init("map\\cells.ini");
    for (int i = 0; i < kBeltIconCount; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "Shop\\Icons\\%s.bmp", BeltIconTable[i].iconName);
        LoadHudPicture(path, &Hud.beltIcons[i]);
    }
}

void ReleaseHudSurfaces() {
    ReleaseSurface(Hud.digits);
    ReleaseSurface(Hud.panel);
    ReleaseSurface(Hud.panelSprites);
    ReleaseSurface(Hud.mapCells);
    for (Surface*& icon : Hud.beltIcons) ReleaseSurface(icon);
}

void DrawNumber(Surface* target, int x, int y, int value, const char* spriteName) {
    platform::Rect sprite;
    if (!target || !Hud.digits || !DigitsFrames.GetRect(spriteName, &sprite))
        return;
    // Nine digits at most; a negative value has no digits of its own.
    int rest = value < 0 ? 0 : (value > kMaxShownNumber ? kMaxShownNumber : value);
    // The rectangle comes from a data file: its digit strip and the steps are worked out in
    // 64 bits, and a strip or a step beyond the coordinate range draws nothing.
    const std::int64_t width = std::int64_t{sprite.right} - sprite.left;
    if (width <= 0 || std::int64_t{sprite.left} + 10 * width > INT32_MAX)
        return;
    std::int64_t at = x;
    bool started = false;
    for (int divisor = 100000000; divisor >= 1; divisor /= 10) {
        const int digit = rest / divisor;
        rest %= divisor;
        if (!started && digit == 0 && divisor != 1)
            continue;
        started = true;
        if (at + width > INT32_MAX)
            return;
        platform::Rect source = sprite;
        source.left = static_cast<int>(sprite.left + digit * width);
        source.right = static_cast<int>(sprite.left + (digit + 1) * width);
        target->BltFast(static_cast<int>(at), y, *Hud.digits, &source, true);
        at += width + 1;
    }
}

void SpawnFloatingNumber(int x, int y, int value) {
    // 0 would mark the slot free at once.
    if (value == 0)
        return;
    for (int slot = 0; slot < kFloatingNumberSlots; ++slot) {
        FloatingNumber& number = FloatingNumbers[slot];
        if (number.value != 0)
            continue;
        number.x = x;
        number.y = y;
        number.value = value;
        number.frameCount = 0;
        number.speedY = slot % 2 == 0 ? -3 : -2;
        number.speedX = RandomRange(-3, 3);  // -3..2
        if (value < 0)
            number.speedY *= -2;
        return;
    }
}

void UpdateFloatingNumbers() {
    for (FloatingNumber& number : FloatingNumbers) {
        if (number.value == 0)
            continue;
        ++number.frameCount;
        number.x += number.speedX;
        number.y += number.value > 0 ? number.speedY : -number.speedY;
        if (number.frameCount > 10) {
            number.frameCount = 0;
            ++number.speedY;
        }
        if (number.x < 0 || number.x > 799 || number.y < 0 || number.y > 599)
            number.value = 0;
    }
}

void DrawFloatingNumbers(Surface* target) {
    for (const FloatingNumber& number : FloatingNumbers) {
        if (number.value == 0)
            continue;
        const bool negative = number.value < 0;
        // -value of the lowest i32 does not exist; it is shown as the largest number.
        const int shown =
            negative ? (number.value == INT32_MIN ? kMaxShownNumber : -number.value) : number.value;
        DrawNumber(target, number.x, number.y, shown, negative ? "digitsRed" : "digits1");
    }
}

void ClearFloatingNumbers() {
    for (FloatingNumber& number : FloatingNumbers) number = FloatingNumber{};
}
