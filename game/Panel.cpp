/*
 * Draws the in-game panel, the map cells and the floating numbers from pictures that
 * LoadHudSurfaces puts into the shared Hud. DrawHud paints back to front, panel picture first, and
 * hands the map, belt and digits to helpers. Drawing also changes state, because each DrawHud call
 * moves DisplayedHealth one point, so it should run once per frame. Floating numbers live in a
 * fixed table that is filled by spawning, moved by UpdateFloatingNumbers and only read when drawn.
 * All numbers end up in DrawNumberFrom, which cuts single digits out of one strip.
 */
#include "game/Panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/FramesHolder.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "game/Creature.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Startup.h"
#include "game/Teleports.h"
#include "game/Weapons.h"

HudSurfaces Hud;
const BeltIcon BeltIconTable[kBeltIconCount] = {
    {"ItemBowl", "Bowl"},  {"ItemHammer", "Hammer"}, {"ItemPin", "pin"},    {"Ring1", "ring0011"},
    {"Ring2", "ring0022"}, {"Ring3", "ring0033"},    {"Ring4", "ring0044"}, {"Ring5", "ring0055"},
};
// The health the gauge shows, which trails behind the hero's real hit points. It lives outside
// DrawHud because it must survive from frame to frame.
std::int32_t DisplayedHealth = 0;
FloatingNumber FloatingNumbers[kFloatingNumberSlots] = {};

namespace {

constexpr std::uint16_t kMagenta565 = 0xF81F;
constexpr int kMaxShownNumber = 999999999;

void LoadHudPicture(const char* path, Surface** out) {
    if (!LoadSurface(path, out, 0) || !*out)
        LogPrint("Panel: cannot load %s\n", path);
}

constexpr int kMapCell = 9;
constexpr int kMaxBeltNumber = 1000;

// A named sprite of a table drawn from its sheet with the colour key; nothing when either
// is missing.
void DrawSprite(Surface* target, Surface* sheet, const FramesHolder& frames, const char* name,
                int x, int y) {
    platform::Rect rect;
    if (target && sheet && frames.GetRect(name, &rect))
        target->BltFast(x, y, *sheet, &rect, true);
}

void DrawSpriteByIndex(Surface* target, int index, int x, int y) {
    platform::Rect rect;
    if (target && Hud.mapCells && MapCellFrames.GetRectByIndex(index, &rect))
        target->BltFast(x, y, *Hud.mapCells, &rect, true);
}

// Returns null for an item that is not in the table. A known item whose picture failed to load
// still returns its name with a null icon, so the caller can tell the two cases apart.
const char* BeltIconFor(const char* itemName, Surface** icon) {
    for (int i = 0; i < kBeltIconCount; ++i)
        if (std::strcmp(BeltIconTable[i].itemName, itemName) == 0) {
            *icon = Hud.beltIcons[static_cast<std::size_t>(i)];
            return BeltIconTable[i].iconName;
        }
    *icon = nullptr;
    return nullptr;
}

void DrawBeltSlots(Surface* target, const Creature& hero) {
    for (int i = 0; i < kBeltSlots; ++i) {
        const BeltSlot& slot = hero.weapons.slots[static_cast<std::size_t>(i)];
        if (slot.level == 0)
            continue;
        // Slots are 55 pixels apart: slot 0 is drawn at x 276 and slot 5 at 551.
        const int x = 276 + 55 * i;
        // The buffer is zeroed and one byte longer than the slot's name, so a name that fills its
        // whole field still ends in a null.
        char name[sizeof slot.name + 1] = {};
        std::memcpy(name, slot.name, sizeof slot.name);
        // Stays -1 when no number is to be drawn, as for an unlimited weapon.
        int number = -1;
        if (slot.isItem) {
            Surface* icon = nullptr;
            if (!BeltIconFor(name, &icon))
                continue;
            if (icon)
                target->BltFast(x, 546, *icon, nullptr, false);
            // Integer division drops the remainder: 150 shows 2, and anything from 1 to 59 shows
            // 0.
            number = slot.ammo / 60;
        } else {
            Surface* icon = nullptr;
            if (GetWeaponIcon(name, &icon) && icon)
                target->BltFast(x, 546, *icon, nullptr, false);
            if (hero.weapons.currentSlot == i)
                DrawSprite(target, Hud.panelSprites, PanelFrames, "select_weapon", x, 546);
            // Slot levels count from 1 because 0 marks an empty slot, while weapon descriptions
            // count from 0.
            const WeaponDesc* desc = FindWeaponDesc(name, slot.level - 1);
            if (!desc || !desc->unlimited)
                number = slot.ammo;
        }
        // Larger counts are shown as 1000.
        if (number >= 0)
            DrawNumber(target, x + 2, 577, std::min(number, kMaxBeltNumber), "weapondigits");
    }
}

}  // namespace

// Health 33 of 100 with h 50 gives 1650 / 100 = 16 rows. Health above the maximum fills the heart
// but never overflows it, and 1 of 100 rounds down to 0 rows, which draws nothing.
int HeartFillHeight(int health, int maximum, int h) {
    if (maximum <= 0 || h <= 0)
        return 0;
    // The product is formed in 64 bits, since a health near a billion times the height would not
    // fit an int.
    const std::int64_t height = static_cast<std::int64_t>(std::max(health, 0)) * h / maximum;
    return static_cast<int>(std::clamp<std::int64_t>(height, 0, h));
}

void DrawHud(Surface* target) {
    if (!target)
        return;
    if (Hud.panel)
        target->BltFast(0, 486, *Hud.panel, nullptr, true);
    // The hero may be absent. The gauge then drains toward 0 and the belt is left out, while
    // lives, map and score are still drawn.
    const Creature* hero = HeroCreature;
    // The gauge moves one point per frame toward the hero's hit points.
    // Truncated, at least 0.
    const int hp = hero && hero->hp > 0 ? static_cast<int>(std::min(hero->hp, 1e9f)) : 0;
    // A drop from 100 to 70 therefore takes 30 calls to show in full.
    if (DisplayedHealth < hp)
        ++DisplayedHealth;
    else if (DisplayedHealth > hp)
        --DisplayedHealth;
    platform::Rect heart;
    if (Hud.panelSprites && PanelFrames.GetRect("heart_full", &heart)) {
        const int h = heart.bottom - heart.top;
        // Without a hero the scale is 100, so the gauge can drain visibly; a maximum of 0 would
        // empty it at once.
        const float maximum = hero ? std::clamp(hero->maxHp, 0.0f, 1e9f) : 100.0f;
        const int shown = HeartFillHeight(DisplayedHealth, static_cast<int>(maximum), h);
        if (shown > 0) {
            platform::Rect part = heart;
            // The heart empties from the top. Only the lowest rows are copied, and the target
            // moves down by the rows left out: with h 40 and shown 10 it is drawn at y 580, so its
            // bottom edge stays at 590.
            part.top = heart.bottom - shown;
            target->BltFast(90, 550 + h - shown, *Hud.panelSprites, &part, true);
        }
    }
    DrawNumber(target, 112, 566, GameState.lives, "digits1");
    if (ShowFps && GameSubState == SubStatePlaying) {
        // The limit is tested before the cast, because converting a float beyond the int range is
        // undefined.
        const float fps = GetFps();
        DrawNumber(target, 10, 20, fps >= 1e9f ? kMaxShownNumber : static_cast<int>(fps),
                   "digits1");
    }
    DrawMiniMap(target, 210, 563);
    if (hero)
        DrawBeltSlots(target, *hero);
    DrawNumber(target, 612, 556, GameState.score, "digits1");
}

void DrawMiniMap(Surface* target, int x, int y) {
    // The window runs from 5 columns left to 4 right and 2 rows each way. The offsets are 5 x 9 =
    // 45 and 2 x 9 = 18, which puts the top left corner of the current level's cell exactly at (x,
    // y).
    DrawMapCells(target, CurrentMapColumn - 5, CurrentMapRow - 2, CurrentMapColumn + 4,
                 CurrentMapRow + 2, x - 45, y - 18);
}

// Works in two passes over the same cells. Wall marks wait for the second pass so that no
// neighbour's cell picture, drawn later, can cover them.
void DrawMapCells(Surface* target, int c0, int r0, int c1, int r1, int x, int y) {
    if (!target || !Hud.mapCells)
        return;
    // The four passage marks follow "left", then the four wall marks.
    int marks = MapCellFrames.FindIndex("left");
    // Eight frames in a row are needed, from marks to marks + 7. If the sheet has fewer, all side
    // marks are dropped rather than drawn from wrong frames.
    if (marks < 0 || marks + 7 >= MapCellFrames.Count())
        marks = -1;
    // The order must match the frames that follow "left". Side 2, the top, uses frame marks + 2
    // when open and marks + 6 when closed.
    constexpr int kClosed[4] = {kMapLeftClosed, kMapRightClosed, kMapTopClosed, kMapBottomClosed};
    auto inMap = [](int c, int r) { return c >= 0 && c < kMapColumns && r >= 0 && r < kMapRows; };
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (!inMap(c, r))
                continue;
            // The map is stored row by row: with 80 columns, column 3 of row 2 is entry 163.
            const int flags = EpisodeMapFlags[c + r * kMapColumns];
            if (!(flags & kMapLevelExists))
                continue;
            const int px = x + kMapCell * (c - c0), py = y + kMapCell * (r - r0);
            // A visited level shows even without the map item. An unvisited one without it is
            // skipped whole, so its key, teleport and openings stay hidden too.
            if (LevelVisited(c, r))
                DrawSprite(target, Hud.mapCells, MapCellFrames, "cell_hasbeen", px, py);
            else if (GameState.hasMap)
                DrawSprite(target, Hud.mapCells, MapCellFrames, "cell_present", px, py);
            else
                continue;
            if (c == CurrentMapColumn && r == CurrentMapRow)
                DrawSprite(target, Hud.mapCells, MapCellFrames, "cell_current", px, py);
            if (GameState.hasCompass && KeyAt(c, r))
                DrawSprite(target, Hud.mapCells, MapCellFrames, "cell_key", px, py);
            if (GameState.hasPendant && TeleportAt(c, r))
                DrawSprite(target, Hud.mapCells, MapCellFrames, "cell_teleport", px, py);
            if (marks >= 0)
                for (int side = 0; side < 4; ++side)
                    if (!(flags & kClosed[side]))
                        DrawSpriteByIndex(target, marks + side, px, py);
        }
    if (marks < 0)
        return;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            if (!inMap(c, r))
                continue;
            const int flags = EpisodeMapFlags[c + r * kMapColumns];
            // The same visibility rule as in the first pass; without it walls would reveal levels
            // the player has not found.
            if (!(flags & kMapLevelExists) || !(LevelVisited(c, r) || GameState.hasMap))
                continue;
            const int px = x + kMapCell * (c - c0), py = y + kMapCell * (r - r0);
            for (int side = 0; side < 4; ++side)
                if (flags & kClosed[side])
                    DrawSpriteByIndex(target, marks + 4 + side, px, py);
        }
}

void LoadHudSurfaces() {
    // Pictures from an earlier load are released first, since this runs again when the window is
    // activated.
    ReleaseHudSurfaces();
    // The digit strip and the panel picture are drawn with the magenta key.
    LoadHudPicture("fonts\\digits.pcx", &Hud.digits);
    if (Hud.digits)
        SetSurfaceColorKey(Hud.digits, kMagenta565);
    LoadHudPicture("panel\\panel.bmp", &Hud.panel);
    if (Hud.panel)
        SetSurfaceColorKey(Hud.panel, kMagenta565);
    LoadHudPicture("panel\\PanelSprites.bmp", &Hud.panelSprites);
    if (Hud.panelSprites)
        SetSurfaceColorKey(Hud.panelSprites, kMagenta565);
    LoadHudPicture("map\\cells.bmp", &Hud.mapCells);
    if (Hud.mapCells)
        SetSurfaceColorKey(Hud.mapCells, 0);
    MapCellFrames.Init("map\\cells.ini");
    for (int i = 0; i < kBeltIconCount; ++i) {
        char path[64];
        // The icon files are named after the table's second column, and their index in
        // Hud.beltIcons is the table index that BeltIconFor relies on.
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
    DrawNumberFrom(target, Hud.digits, x, y, value, spriteName);
}

void DrawNumberFrom(Surface* target, Surface* digits, int x, int y, int value,
                    const char* spriteName) {
    platform::Rect sprite;
    if (!target || !digits || !DigitsFrames.GetRect(spriteName, &sprite))
        return;
    // Nine digits at most; a negative value has no digits of its own.
    int rest = value < 0 ? 0 : (value > kMaxShownNumber ? kMaxShownNumber : value);
    // The rectangle comes from a data file: its digit strip and the steps are worked out in
    // 64 bits, and a strip or a step beyond the coordinate range draws nothing.
    const std::int64_t width = std::int64_t{sprite.right} - sprite.left;
    // All ten digits must end within the int range, so the casts for the source rectangle below
    // cannot overflow.
    if (width <= 0 || std::int64_t{sprite.left} + 10 * width > INT32_MAX)
        return;
    std::int64_t at = x;
    bool started = false;
    // Walks from the highest of nine places down to the units. For 305 the leading zeros are
    // skipped, then 3, 0 and 5 are drawn, as started keeps the inner zero. The units place is
    // drawn in every case, so 0 still shows.
    for (int divisor = 100000000; divisor >= 1; divisor /= 10) {
        const int digit = rest / divisor;
        rest %= divisor;
        if (!started && digit == 0 && divisor != 1)
            continue;
        started = true;
        if (at + width > INT32_MAX)
            return;
        platform::Rect source = sprite;
        // Digit 3 of a strip with left 10 and width 8 is cut from 34 to 42.
        source.left = static_cast<int>(sprite.left + digit * width);
        source.right = static_cast<int>(sprite.left + (digit + 1) * width);
        target->BltFast(static_cast<int>(at), y, *digits, &source, true);
        // One pixel is left between digits: with width 8 they start 9 pixels apart.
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
        // Neighbouring slots get different speeds, so numbers spawned together drift apart.
        number.speedY = slot % 2 == 0 ? -3 : -2;
        number.speedX = RandomRange(-3, 3);  // -3..2
        // The sign is flipped because the update negates it again for negative values. A speed of
        // -3 becomes 6 and moves the number up 6 pixels per update, twice as fast as a gain.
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
        // Every 11th update raises speedY by 1. A positive number starting at -3 climbs 33 + 22 +
        // 11 = 66 pixels, hangs for 11 updates and then falls; a negative one climbs ever faster.
        if (number.frameCount > 10) {
            number.frameCount = 0;
            ++number.speedY;
        }
        // Leaving the 800 x 600 screen is what frees a slot; there is no time limit.
        if (number.x < 0 || number.x > 799 || number.y < 0 || number.y > 599)
            number.value = 0;
    }
}

void DrawFloatingNumbers(Surface* target) {
    for (const FloatingNumber& number : FloatingNumbers) {
        if (number.value == 0)
            continue;
        // The sign is shown by colour alone, since the digit strip is given no minus.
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
