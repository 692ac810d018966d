#pragma once
// Teleports: 64 x 64 boxes of the episode map that move the hero to another teleport, open
// the shop, or act as exits once all keys are found. Read from the episode's "episode.ini"
// ("Teleport %d" sections). The table is 1-based; slot 0 is unused. Window thread only.
#include <array>
#include <cstdint>

inline constexpr int kTeleportSlots = 128;
inline constexpr int kTeleportBoxSize = 64;
inline constexpr std::uint32_t kTeleportPause = 5000;  // ms between two uses

// Activation types.
inline constexpr int kTeleportOnDown = 0;  // the down action while standing in the box
inline constexpr int kTeleportAuto = 1;    // entering the box
inline constexpr int kTeleportShop = 2;    // the down action opens the shop
inline constexpr int kTeleportExit = 3;    // the down action once all main keys are found

struct Teleport {
    std::int32_t inUse = 0;
    std::int32_t uin = 0;
    std::int32_t column = 0, row = 0;  // map position
    std::int32_t x = 0, y = 0;         // level pixels, top-left corner of the box
    std::int32_t worldX = 0, worldY = 0;
    std::int32_t disabled = 1;
    std::int32_t activationType = kTeleportOnDown;
    std::int32_t destination = 0;  // uin of the target teleport; 0 none
};

extern std::array<Teleport, kTeleportSlots> Teleports;
extern std::uint32_t LastTeleportTime;
// A teleport was used since the program started (or since a test cleared it): until then
// TeleportReady holds whatever the clock shows.
extern bool TeleportUsed;

// Clears the table and reads the teleports of the file; a missing file leaves none, and a
// teleport whose map position is missing or outside the map is logged and skipped.
void LoadTeleports(const char* path);
// The first free slot from 1; none when the table is full. A uin of 0 gets a random
// unused id 1..999.
Teleport* AddTeleport(int column, int row, int x, int y, int uin);
Teleport* FindTeleportById(int uin);
// The first teleport at that map position whose box holds (x, y).
Teleport* FindTeleportAt(int column, int row, int x, int y);
// Some teleport other than an exit lies at that map position.
bool TeleportAt(int column, int row);
// The destination of a teleport: the teleport its destination names, none for 0 or an
// unknown uin.
Teleport* TeleportDestination(const Teleport& teleport);
// Notes the time of use and plays "Level.Teleport".
void PlayTeleportSound();
// 5000 ms have passed since the last use (true from the start of the program).
bool TeleportReady();
