/*
 * Reads an episode's waypoints and lifts from an ini file, steps the lifts along their routes in
 * world pixels and blits those that touch the current level. Waypoints have to be stored before
 * lifts, because a lift takes its start and its route entries by looking up waypoint ids in the
 * table. A route holds ids rather than slots or pointers, so MoveLifts looks its target up again
 * on each step. One picture serves the whole table and can be released and reloaded while the
 * lifts keep their places.
 */
#include "game/Lifts.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "game/BoundedText.h"
#include "game/EpisodeData.h"
#include "game/Level.h"

std::array<LiftWaypoint, kWaypointSlots> LiftWaypoints;
std::array<Lift, kLiftSlots> Lifts;
char LiftPath[256] = {};

namespace {

constexpr int kRandomUinLimit = 1000;
Surface* liftPicture = nullptr;

bool UinInUse(int uin) {
    for (int i = 1; i < kWaypointSlots; ++i) {
        if (LiftWaypoints[i].inUse && LiftWaypoints[i].uin == uin)
            return true;
    }
    return false;
}

// A random id 1..999 no waypoint has; 0 stays the "none" of routes.
int FreshUin() {
    int uin = 0;
    // The search ends because at most 255 waypoints can be in use against 999 possible ids.
    do {
        uin = RandomRange(1, kRandomUinLimit);
    } while (UinInUse(uin));
    return uin;
}

Lift* FindLiftByName(const char* name) {
    // The match ignores case and the lowest slot wins.
    for (int i = 1; i < kLiftSlots; ++i) {
        if (Lifts[i].inUse && strcasecmp(Lifts[i].name, name) == 0)
            return &Lifts[i];
    }
    return nullptr;
}

void LoadLiftPicture() {
    char path[128];
    BoundedFormat(path, sizeof path, "Lifts\\%s.bmp", EpisodeSettings.liftName);
    // Magenta marks the transparent pixels; the key is converted to 16 bits to match the surface.
    if (LoadSurface(path, &liftPicture, 0) && liftPicture)
        SetSurfaceColorKey(liftPicture, RgbTo16(0xFF00FF));
}

}  // namespace

void LoadLifts(const char* path) {
    // A caller may pass LiftPath itself to read the same file again; comparing the pointers avoids
    // formatting the buffer into itself.
    if (path != LiftPath)
        BoundedFormat(LiftPath, sizeof LiftPath, "%s", path ? path : "");
    // Clearing comes first because AddWaypoint and AddLift fill free slots only, so old entries
    // would stay beside the new ones.
    UnloadLifts();
    LoadLiftPicture();
    IniFile ini;
    if (!ini.Open(LiftPath))
        return;
    char section[32];
    // The first missing number ends the list: with sections 1, 2 and 4 present, only 1 and 2 are
    // read.
    for (int n = 1;; ++n) {
        BoundedFormat(section, sizeof section, "Waypoint %d", n);
        if (!ini.SelectSection(section))
            break;
        // A missing key gives -1, which fails the range test below just like a position off the
        // map.
        const int column = ini.GetInt(nullptr, "worldx", -1);
        const int row = ini.GetInt(nullptr, "worldy", -1);
        if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows) {
            LogPrint("Waypoint %d lies outside the map at (%d,%d): skipped\n", n, column, row);
            continue;
        }
        AddWaypoint(column, row, ini.GetInt(nullptr, "positionx", -1),
                    ini.GetInt(nullptr, "positiony", -1), ini.GetInt(nullptr, "uin", 0));
    }
    for (int n = 1;; ++n) {
        BoundedFormat(section, sizeof section, "Lift %d", n);
        if (!ini.SelectSection(section))
            break;
        char name[32];
        ini.GetString(nullptr, "Name", "", name, sizeof name);
        AddLift(name, ini.GetInt(nullptr, "Waypoint 1", -1));
        for (int k = 2;; ++k) {
            char key[32];
            BoundedFormat(key, sizeof key, "Waypoint %d", k);
            const int uin = ini.GetInt(nullptr, key, -1);
            if (uin == -1)
                break;
            // An unknown id is left out and the route closes up: ids 7, 99 and 9 with no waypoint
            // 99 give the route 7, 9.
            if (!FindWaypoint(uin))
                continue;
            Lift* lift = FindLiftByName(name);
            if (lift && lift->routeLength < kLiftRouteMax)
                lift->route[lift->routeLength++] = uin;
        }
    }
}

void UnloadLifts() {
    ReleaseSurface(liftPicture);
    LiftWaypoints.fill(LiftWaypoint{});
    Lifts.fill(Lift{});
}

void ActivateLifts(int active) {
    // The tables and positions stay: a reload would jerk every lift, and a riding hero with
    // it, back to its first waypoint. Only the picture is released and loaded again.
    if (!active)
        ReleaseSurface(liftPicture);
    else if (!liftPicture)
        LoadLiftPicture();
}

int AddWaypoint(int column, int row, int x, int y, int uin) {
    for (int i = 1; i < kWaypointSlots; ++i) {
        LiftWaypoint& w = LiftWaypoints[i];
        if (w.inUse)
            continue;
        w = LiftWaypoint{};
        w.inUse = 1;
        w.column = column;
        w.row = row;
        w.x = HeldPosition(x);
        w.y = HeldPosition(y);
        // Level x 100 in map column 2 becomes world x 100 + 800 x 2 = 1700.
        w.worldX = WorldPosition(x, column, kLevelWidth);
        w.worldY = WorldPosition(y, row, kLevelHeight);
        w.uin = uin != 0 ? uin : FreshUin();
        return i;
    }
    return 0;
}

LiftWaypoint* FindWaypoint(int uin) {
    for (int i = 1; i < kWaypointSlots; ++i) {
        if (LiftWaypoints[i].inUse && LiftWaypoints[i].uin == uin)
            return &LiftWaypoints[i];
    }
    return nullptr;
}

int AddLift(const char* name, int firstUin) {
    const LiftWaypoint* start = FindWaypoint(firstUin);
    if (!start)
        return 0;
    for (int i = 1; i < kLiftSlots; ++i) {
        Lift& lift = Lifts[i];
        if (lift.inUse)
            continue;
        lift = Lift{};
        lift.inUse = 1;
        CopyName(lift.name, name ? name : "");
        lift.x = static_cast<float>(start->worldX);
        lift.y = static_cast<float>(start->worldY);
        lift.routeLength = 1;
        lift.route[0] = firstUin;
        // With a route of one this index is past the end until MoveLifts wraps it to 0.
        lift.routePosition = 1;
        return i;
    }
    return 0;
}

void MoveLifts() {
    for (int i = 1; i < kLiftSlots; ++i) {
        Lift& lift = Lifts[i];
        if (!lift.inUse || lift.routeLength < 1)
            continue;
        // A new lift heads for its second waypoint; with a route of one it heads for its
        // first, where it already stands.
        if (lift.routePosition >= lift.routeLength || lift.routePosition < 0)
            lift.routePosition = 0;
        const LiftWaypoint* target = FindWaypoint(lift.route[lift.routePosition]);
        if (!target)
            continue;
        const float dx = static_cast<float>(target->worldX) - lift.x;
        const float dy = static_cast<float>(target->worldY) - lift.y;
        const float speed = static_cast<float>(lift.speed);
        // Within one step on both axes the lift snaps to the waypoint, so rounding errors do not
        // pile up and it cannot overshoot and swing back. The modulo sends it from the last
        // waypoint to the first.
        if (std::fabs(dx) < speed && std::fabs(dy) < speed) {
            lift.x = static_cast<float>(target->worldX);
            lift.y = static_cast<float>(target->worldY);
            lift.routePosition = (lift.routePosition + 1) % lift.routeLength;
            continue;
        }
        // Scaling by the distance keeps the speed equal in all directions: at speed 2, an offset
        // of (3, 4) has length 5 and moves the lift by (1.2, 1.6). With a positive speed the
        // length is not zero here, since a lift on its target took the branch above.
        const float length = std::sqrt(dx * dx + dy * dy);
        lift.x += speed * dx / length;
        lift.y += speed * dy / length;
    }
}

void DrawLifts(platform::Surface* target) {
    if (!target || !liftPicture || !CurrentLevel || !CurrentLevel->hasData)
        return;
    for (int i = 1; i < kLiftSlots; ++i) {
        const Lift& lift = Lifts[i];
        if (!lift.inUse)
            continue;
        const float halfW = static_cast<float>(lift.width / 2);
        // Testing both edges lets a lift show in two levels while it crosses: centre 810 and width
        // 128 give edges 746 and 874, so columns 0 and 1 both match.
        const int columns[2] = {static_cast<int>((lift.x - halfW) / kLevelWidth),
                                static_cast<int>((lift.x + halfW) / kLevelWidth)};
        // y is the lift's top.
        const int rows[2] = {
            static_cast<int>(lift.y / kLevelHeight),
            static_cast<int>((lift.y + static_cast<float>(lift.height)) / kLevelHeight)};
        const bool columnMatches = columns[0] == CurrentMapColumn || columns[1] == CurrentMapColumn;
        const bool rowMatches = rows[0] == CurrentMapRow || rows[1] == CurrentMapRow;
        if (!columnMatches || !rowMatches)
            continue;
        // World pixels become level pixels: the left edge 746 is x 746 in column 0 and -54 in
        // column 1, where the clipping below deals with the overhang.
        int x = static_cast<int>(lift.x - halfW) - kLevelWidth * CurrentMapColumn;
        int y = static_cast<int>(lift.y) - kLevelHeight * CurrentMapRow;
        platform::Rect source{0, 0, lift.width, lift.height};
        if (!ClipBlitRect(x, y, source))
            continue;
        target->BltFast(x, y, *liftPicture, &source, true);
    }
}
