#pragma once
// Scene objects: the decoration and buttons of a screen (SceneObjectList, GameObject.h),
// ticked once per logic tick: spin, orbit or ripple, the mouse pointer, and the links that
// swell under the pointer and act when clicked.
#include <cstdint>

// The mouse in arena coordinates, set by the pointer object every tick; x is 20.0 while the
// cursor is outside the window.
extern float MouseX, MouseY;
// TimeMs of the last recorded LINK_TO_MENU activation; 0 until the first.
extern std::uint32_t LastMenuLinkTime;

inline constexpr float kArenaWidth = 15.347253f;   // twice the half width
inline constexpr float kArenaHeight = 11.549482f;  // twice the half height
inline constexpr float kMouseOutside = 20.0f;
inline constexpr float kHoverSwellLimit = 1.33f;
inline constexpr float kHoverSwell = 1.0025f;
inline constexpr float kHoverShrink = 0.9975f;

// Ticks the objects of SceneObjectList in order; 0 as soon as one asks to leave the program
// (the rest are not ticked), else 1.
int TickSceneObjects();

// The window-relative cursor the pointer reads; unset reads the platform's mouse.
struct SceneObjectHooks {
    bool (*cursor)(int& x, int& y) = nullptr;
};
void SetSceneObjectHooks(const SceneObjectHooks& hooks);

// Back to the start values (tests).
void ResetSceneObjects();

#include "arcade/GameObject.h"

// Moves the vertices of every geometry part of o, which are the model's own: the first call
// keeps a rest copy of every part's vertices (part after part) in restVertices; each call
// then gives every vertex and its rest position to move(vertex, rest). An object without
// parts has nothing to move.
template <typename Move>
void MovePartVertices(GameObject& o, Move move) {
    if (o.restVertices.empty()) {
        for (GeometryPart* part = o.parts.first; part != nullptr; part = part->next) {
            if (part->component == nullptr || part->vertices == nullptr)
                continue;
            const int count = part->component->vertexCount;
            for (int i = 0; i < count; ++i) o.restVertices.push_back(part->vertices[i]);
        }
    }
    std::size_t rest = 0;
    for (GeometryPart* part = o.parts.first; part != nullptr; part = part->next) {
        if (part->component == nullptr || part->vertices == nullptr)
            continue;
        const int count = part->component->vertexCount;
        for (int i = 0; i < count && rest < o.restVertices.size(); ++i, ++rest)
            move(part->vertices[i], o.restVertices[rest]);
    }
}
