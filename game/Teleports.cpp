/*
 * Keeps the teleports in one fixed table, filled from an ini file and searched by id or by
 * position. Slot 0 is left unused: the searches and AddTeleport start at 1. The pointers handed
 * out point into that table, so a later LoadTeleports overwrites what they refer to. Separately,
 * PlayTeleportSound records the time of use, from which TeleportReady works out whether the pause
 * is over.
 */
#include "game/Teleports.h"

#include <algorithm>

#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/BoundedText.h"
#include "game/EpisodeData.h"
#include "game/Lifts.h"
#include "platform/Clock.h"

std::array<Teleport, kTeleportSlots> Teleports;
std::uint32_t LastTeleportTime = 0;
bool TeleportUsed = false;

namespace {

constexpr int kRandomUinLimit = 1000;

bool UinInUse(int uin) {
    return FindTeleportById(uin) != nullptr;
}

// A random id 1..999 no teleport has; 0 stays the "no destination".
int FreshUin() {
    int uin = 0;
    do {
        uin = RandomRange(1, kRandomUinLimit);
    } while (UinInUse(uin));
    return uin;
}

}  // namespace

// The table is cleared before the file is opened, so a null path or a failed open leaves no
// teleports. Sections count up from 1 and the first gap ends the reading: with 1, 2 and 4 present,
// 4 is not read.
void LoadTeleports(const char* path) {
    Teleports.fill(Teleport{});
    IniFile ini;
    if (!path || !ini.Open(path))
        return;
    for (int n = 1;; ++n) {
        char section[32];
        BoundedFormat(section, sizeof section, "Teleport %d", n);
        if (!ini.SelectSection(section))
            break;
        // A teleport must lie in a level of the map: using one outside would switch to a
        // level that does not exist.
        const int column = ini.GetInt(nullptr, "worldx", -1);
        const int row = ini.GetInt(nullptr, "worldy", -1);
        if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows) {
            LogPrint("Teleport %d lies outside the map at (%d,%d): skipped\n", n, column, row);
            continue;
        }
        Teleport* t =
            AddTeleport(column, row, ini.GetInt(nullptr, "positionx", -1),
                        ini.GetInt(nullptr, "positiony", -1), ini.GetInt(nullptr, "uin", 0));
        if (!t)
            continue;
        // A section without this key gives a disabled teleport, and the exit type below is
        // disabled whatever the file says.
        t->disabled = ini.GetInt(nullptr, "disabled", 1);
        t->activationType = ini.GetInt(nullptr, "activation type", kTeleportOnDown);
        t->destination = ini.GetInt(nullptr, "dest", 0);
        if (t->activationType == kTeleportExit)
            t->disabled = 1;
    }
}

// Takes the lowest free slot, or returns null when the table is full. An id of 0 asks for a random
// unused one.
Teleport* AddTeleport(int column, int row, int x, int y, int uin) {
    for (int i = 1; i < kTeleportSlots; ++i) {
        Teleport& t = Teleports[i];
        if (t.inUse)
            continue;
        const int id = uin != 0 ? uin : FreshUin();
        t = Teleport{};
        t.inUse = 1;
        t.uin = id;
        t.column = column;
        t.row = row;
        t.x = HeldPosition(x);
        t.y = HeldPosition(y);
        // The world position is worked out from x as passed in, not from the held value in t.x.
        t.worldX = WorldPosition(x, column, kLevelWidth);
        t.worldY = WorldPosition(y, row, kLevelHeight);
        return &t;
    }
    return nullptr;
}

Teleport* FindTeleportById(int uin) {
    if (uin == 0)
        return nullptr;  // 0 is "no teleport"
    for (int i = 1; i < kTeleportSlots; ++i) {
        if (Teleports[i].inUse && Teleports[i].uin == uin)
            return &Teleports[i];
    }
    return nullptr;
}

Teleport* FindTeleportAt(int column, int row, int x, int y) {
    for (int i = 1; i < kTeleportSlots; ++i) {
        Teleport& t = Teleports[i];
        // In 64 bits: a box corner read from the file may lie near the end of int.
        const std::int64_t dx = std::int64_t{x} - t.x, dy = std::int64_t{y} - t.y;
        // The box includes its top left corner and excludes the far edge: dx runs from 0 to
        // kTeleportBoxSize - 1.
        if (t.inUse && t.column == column && t.row == row && dx >= 0 && dx < kTeleportBoxSize &&
            dy >= 0 && dy < kTeleportBoxSize)
            return &t;
    }
    return nullptr;
}

// Disabled teleports count here too; exits do not.
bool TeleportAt(int column, int row) {
    for (int i = 1; i < kTeleportSlots; ++i) {
        const Teleport& t = Teleports[i];
        if (t.inUse && t.column == column && t.row == row && t.activationType != kTeleportExit)
            return true;
    }
    return false;
}

Teleport* TeleportDestination(const Teleport& teleport) {
    return teleport.destination != 0 ? FindTeleportById(teleport.destination) : nullptr;
}

void PlayTeleportSound() {
    LastTeleportTime = platform::TimeMs();
    TeleportUsed = true;
    FXPlaySound("Level.Teleport", 100, 50);
}

bool TeleportReady() {
    // The flag makes the first use ready whatever the clock reads. The unsigned difference
    // survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return !TeleportUsed || platform::TimeMs() - LastTeleportTime >= kTeleportPause;
}
