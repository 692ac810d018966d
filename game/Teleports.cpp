#include "game/Teleports.h"

#include "Engine/IniFile.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/BoundedText.h"
#include "game/EpisodeData.h"
#include "platform/Clock.h"

std::array<Teleport, kTeleportSlots> Teleports;
std::uint32_t LastTeleportTime = 0;

namespace {

constexpr int kRandomUinLimit = 1000;

bool teleportUsed = false;  // no teleport was used yet in this run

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
        Teleport* t =
            AddTeleport(ini.GetInt(nullptr, "worldx", -1), ini.GetInt(nullptr, "worldy", -1),
                        ini.GetInt(nullptr, "positionx", -1), ini.GetInt(nullptr, "positiony", -1),
                        ini.GetInt(nullptr, "uin", 0));
        if (!t)
            continue;
        t->disabled = ini.GetInt(nullptr, "disabled", 1);
        t->activationType = ini.GetInt(nullptr, "activation type", kTeleportOnDown);
        t->destination = ini.GetInt(nullptr, "dest", 0);
        if (t->activationType == kTeleportExit)
            t->disabled = 1;
    }
}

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
        t.x = x;
        t.y = y;
        t.worldX = x + kLevelWidth * column;
        t.worldY = y + kLevelHeight * row;
        return &t;
    }
    return nullptr;
}

Teleport* FindTeleportById(int uin) {
    for (int i = 1; i < kTeleportSlots; ++i) {
        if (Teleports[i].inUse && Teleports[i].uin == uin)
            return &Teleports[i];
    }
    return nullptr;
}

Teleport* FindTeleportAt(int column, int row, int x, int y) {
    for (int i = 1; i < kTeleportSlots; ++i) {
        Teleport& t = Teleports[i];
        if (t.inUse && t.column == column && t.row == row && x >= t.x &&
            x < t.x + kTeleportBoxSize && y >= t.y && y < t.y + kTeleportBoxSize)
            return &t;
    }
    return nullptr;
}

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
    teleportUsed = true;
    FXPlaySound("Level.Teleport", 100, 50);
}

bool TeleportReady() {
    return !teleportUsed || platform::TimeMs() - LastTeleportTime >= kTeleportPause;
}
