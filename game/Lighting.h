#pragma once
// Lighting of the current level: a grid of light vertices over the 800 x 544 playfield.
// Each vertex holds the level's ambient colour plus its static lights (shadowed by solid
// cells, blurred once); dynamic lights (the hero's glow, speech bubbles, shots) are added
// per frame. With Direct3D the grid is drawn each frame as a triangle list that multiplies
// the picture; without it the static lighting is applied once to the prerendered level
// picture in software, in the level's light mode. Also turns the level's typed lights into
// coronas and flames. Window thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/Level.h"
#include "platform/Raster.h"

inline constexpr int kDynamicLightSlots = 64;  // slot 0 is never used

// Static light types of the level file.
inline constexpr int kLightCoronaSmall = 1;
inline constexpr int kLightFlameLarge = 2;
inline constexpr int kLightCoronaLarge = 3;
inline constexpr int kLightFlameNarrow = 4;
inline constexpr int kLightCoronaPulsing = 5;
inline constexpr int kLightFlameSmall = 6;

// Light modes of the software path; other values leave the picture unlit.
inline constexpr int kLightModeMultiply = 1;
inline constexpr int kLightModeDouble = 2;
inline constexpr int kLightModeAdd = 3;

// `reserved` of a static slot that SetupLevelLights added as a flame's white light; such
// slots are taken out again before the next set-up so that revisiting a level does not
// stack them.
inline constexpr std::int32_t kFlameLightMark = 1;

// A dynamic light: the static slot's fields with frames left and shrink per frame in
// place of type and parameter.
struct DynamicLightSlot {
    std::int32_t inUse = 0;
    std::int32_t red = 0, green = 0, blue = 0;
    std::int32_t reserved = 0;
    std::int32_t radius = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t framesLeft = 0;
    std::int32_t shrink = 0;
};

// One vertex colour, channels 0..255.
struct LightColour {
    std::int32_t red = 0, green = 0, blue = 0;
    bool operator==(const LightColour&) const = default;
};

struct LightGridRecord {
    int cellSize = 0;           // pixels; kept over FreeLightGrid for reactivation
    int columns = 0, rows = 0;  // cells: 800 / c by 544 / c
    int vertexColumns = 0, vertexRows = 0;
    std::vector<LightColour> colours;         // static lighting, row-major
    std::vector<LightColour> dynamicColours;  // this frame's dynamic lights (Direct3D)
    int hardware = 0;                         // drawn with Direct3D
    int requestedHardware = 0;                // the flag CreateLightGrid was given
    std::unique_ptr<platform::VertexBuffer> vertices;
    std::vector<std::uint16_t> indices;  // 6 per cell

    int VertexCount() const { return vertexColumns * vertexRows; }
    bool Ready() const { return !colours.empty(); }
};

extern LightGridRecord LightGrid;
extern std::array<DynamicLightSlot, kDynamicLightSlots> DynamicLights;

// Sizes the grid for cells of `cellSize` pixels and allocates both colour arrays; with
// `hardware` also the vertex buffer (positions filled) and the index list. Without a
// ready Direct3D device the vertex buffer cannot be made: the hardware flag is then
// cleared and the grid works in software. Clears the dynamic lights. 1, or 0 with a log
// line for a cell size below 1.
int CreateLightGrid(int cellSize, int hardware);
// Colour arrays, index list and vertex buffer.
void FreeLightGrid();
// Active: CreateLightGrid with the current cell size and flag, then the static lighting;
// inactive: FreeLightGrid.
void ActivateLighting(int active);

// Into the current level's slots 1..31; 0 when full or without a level. 0x00RRGGBB.
int AddStaticLight(int x, int y, int radius, std::uint32_t colour);
// A light for the next `frames` frames (at least 1) that shrinks evenly to nothing. A
// colour whose low 24 bits are 0 is ignored, as is a light beyond a full table.
void AddDynamicLight(int x, int y, int radius, std::uint32_t colour, int frames);

// Grid := the level's ambient (child mode: + 50, capped), its static lights with shadows,
// blurred once. Nothing without a current level or a grid.
void RebuildStaticLighting();
// After a level switch: the level's coronas and flames, its static lighting, and no
// dynamic lights.
void SetupLevelLights();
// Software path: lights the cells inside DrawClipRect of the level picture in `buffer`
// (rows of `pitch` pixels) with the colour of each cell's top-left vertex. Nothing with
// hardware lighting, without a level or a grid.
void ApplyLightSoftware(std::span<std::uint16_t> buffer, int pitch);
// Direct3D path: static + dynamic colours into the vertex buffer, then ages the dynamic
// lights.
void UpdateLightVertices();
// Direct3D path: UpdateLightVertices, then the grid multiplies the back buffer.
void DrawLightingPass();

// Adds slots 1..count-1 that are in use to `colours` (one per vertex). Vertex points are
// the grid corners with hardware and the cell centres in software. A light of radius 0
// or less adds nothing.
void AccumulateLights(std::span<const LightSlot> slots, std::span<LightColour> colours, int count,
                      bool shadows);
void AccumulateLights(std::span<const DynamicLightSlot> slots, std::span<LightColour> colours,
                      int count, bool shadows);
// Whether the 4-pixel walk from (x0, y0) toward (x1, y1), start included, end excluded,
// visits a solid cell of the current level.
bool IsLineBlocked(int x0, int y0, int x1, int y1);
// Every interior vertex takes the mean of the 3 x 3 vertices around it.
void BlurLightGrid(std::span<LightColour> colours);
