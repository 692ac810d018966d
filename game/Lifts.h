#pragma once
// Lifts: moving platforms that travel a route of waypoints across the episode map, also from
// one level into the next. They are read from the episode's "episode.ini" ("Waypoint %d" and
// "Lift %d" sections), move every frame whether or not their level is current, and are drawn
// where they overlap the current level. Positions are world pixels: a level position (x, y)
// in map column c and row r is (x + 800 c, y + 544 r). Tables are 1-based; slot 0 is unused.
// Window thread only.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Surface.h"

inline constexpr int kWaypointSlots = 256;
inline constexpr int kLiftSlots = 128;
inline constexpr int kLiftRouteMax = 32;

// Positions read from "episode.ini" are held within +-2^24 pixels: far beyond any map, exact
// as a float, and far from the end of int for the sums made with them.
inline constexpr int kPositionLimit = 1 << 24;
inline int HeldPosition(int pixels) {
    return std::clamp(pixels, -kPositionLimit, kPositionLimit);
}
// The world position of a level position along one axis (levelSize 800 or 544, mapIndex the
// map column or row), in 64 bits and held as above.
inline int WorldPosition(int levelPixels, int mapIndex, int levelSize) {
    const std::int64_t world = std::int64_t{levelPixels} + std::int64_t{levelSize} * mapIndex;
    return static_cast<int>(std::clamp<std::int64_t>(world, -kPositionLimit, kPositionLimit));
}

struct LiftWaypoint {
    std::int32_t inUse = 0;
    std::int32_t column = 0, row = 0;  // map position
    std::int32_t x = 0, y = 0;         // level pixels
    std::int32_t uin = 0;              // the waypoint's id
    std::int32_t worldX = 0, worldY = 0;
};

struct Lift {
    std::int32_t inUse = 0;
    float x = 0, y = 0;  // world pixels: horizontal centre and top
    std::int32_t width = 128, height = 32;
    char name[32] = {};
    std::int32_t routeLength = 0;                     // 1..32
    std::array<std::int32_t, kLiftRouteMax> route{};  // waypoint uins
    std::int32_t routePosition = 0;                   // index of the waypoint it heads for
    std::int32_t speed = 2;                           // pixels per frame
};

extern std::array<LiftWaypoint, kWaypointSlots> LiftWaypoints;
extern std::array<Lift, kLiftSlots> Lifts;
// The episode.ini of the last load, read again when the window becomes active.
extern char LiftPath[256];

// Clears the tables, loads the lift picture "Lifts\<Lift name>.bmp" and reads the waypoints
// and lifts of the file. A missing file leaves no lifts; a waypoint whose map position is
// missing or outside the map is logged and skipped.
void LoadLifts(const char* path);
// Releases the lift picture and clears both tables.
void UnloadLifts();
// Window (de)activation: releases the lift picture, or loads it again when it was
// released. The lifts keep their tables and positions.
void ActivateLifts(int active);
// The first free slot from 1, 0 when the table is full. A uin of 0 gets a random unused
// id 1..999.
int AddWaypoint(int column, int row, int x, int y, int uin);
// The first waypoint in use with that uin; none when absent.
LiftWaypoint* FindWaypoint(int uin);
// A lift starting at the waypoint of that uin; its slot, 0 without such a waypoint or when
// the table is full.
int AddLift(const char* name, int firstUin);
// Moves every lift one frame along its route.
void MoveLifts();
// Draws the lifts that overlap the current level, clipped to the playfield.
void DrawLifts(platform::Surface* target);
