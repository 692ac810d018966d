#pragma once
// The arena bounds that object geometry keeps, and what orientation needs of the ships.
// The geometry itself is part of GameObject (GameObject.h; the code is in Geometry.cpp) and
// of Alien (Alien::FollowPath).
//
// One game thread uses all of this; nothing is locked.

// The side walls of the arena, at x = -kArenaHalfWidth and x = kArenaHalfWidth.
inline constexpr float kArenaHalfWidth = 7.6736264f;

// Tries of the mesh test per pair and call.
inline constexpr int kMeshTestTries = 45;

// What Orient needs of the ShipList: the position of its current ship, and false while the
// list is empty. The ship module sets it; unset means no ship.
struct GeometryHooks {
    bool (*currentShipPosition)(float& x, float& y) = nullptr;
};
void SetGeometryHooks(const GeometryHooks& hooks);
