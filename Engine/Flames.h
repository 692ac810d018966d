#pragma once
// Flame and corona effects of the current level, drawn through the Direct3D device as
// additively blended screen-space quads over the finished level picture.
//
// Two tables of 32 records hold the level's coronas (halos) and flames; the lighting fills
// them after every level switch. All flames share one 64 x 64 fire texture animated by a
// classic fire filter at most every 33 ms; coronas take their shapes from the corona
// picture "D3D\corona32.bmp" and the rectangles of "D3D\Corona.ini". DrawEffects sends
// everything of a frame in two draw calls.
//
// The effects draw only after an InitFlames(1) with a ready Direct3D device in which every
// texture and buffer was created; otherwise DrawEffects does nothing.
#include <array>
#include <cstdint>
#include <span>

inline constexpr int kMaxCoronas = 32;
inline constexpr int kMaxFlames = 32;
inline constexpr int kFlameSize = 64;      // the fire texture is 64 x 64
inline constexpr int kFlameHeatRows = 66;  // the heat buffer keeps two rows below it
inline constexpr std::uint32_t kFlameStepMs = 33;

struct Corona {
    std::uint32_t colour = 0;  // 0xAARRGGBB; 0 marks a free record
    int x = 0, y = 0;          // current centre
    int baseX = 0, baseY = 0;
    int type = 0;  // 1: half size 16, 3: 48 (both jitter 2 px), 5: 64, pulsing
};

struct Flame {
    int inUse = 0;  // -1 used, 0 free
    int x = 0, y = 0;
    int halfWidth = 0, height = 0;
};

// Half width and height of a flame (the quad spans x +- halfWidth, y - 2 height .. y).
struct FlameSize {
    int halfWidth = 0;
    int height = 0;
};

extern std::array<Corona, kMaxCoronas> Coronas;
extern std::array<Flame, kMaxFlames> Flames;

// Makes the software rasteriser the Direct3D device of the graphics start-up (InitD3D);
// call it before Graphics::Init.
void InstallEffectsRasteriser();

// Stores the flag; with 0, or without a ready Direct3D device, creates nothing and returns
// 1. Otherwise creates the fire texture, the heat buffer and its colour ramp, loads the
// corona picture and rectangles and creates the vertex and index buffers: 1 when all of it
// exists, else 0 with nothing kept.
int InitFlames(int enabled);
void ReleaseFlames();
// Activation: InitFlames with the stored flag; deactivation: ReleaseFlames.
void EnableFlames(int active);

// Both tables to all zero (before the lighting adds a level's effects).
void ClearEffectTables();
// Fills the first free record; ignored when all 32 are used.
void AddCorona(int x, int y, std::uint32_t colour, int type);
void AddFlame(int x, int y, FlameSize size);

// One step of the fire, at most once per 33 ms of the system clock.
void FlameStep();
// The fire filter: each destination byte k in 1 .. width x rows - 2 takes the mean of the
// 8 neighbours of source byte k + width (row-major, wrapping across row ends), less
// `cooling` when the mean is above it. The source holds width x (rows + 2) bytes.
void BlurFlame(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination, int width,
               int rows, int cooling);
// Seeds the two bottom rows of a 64-wide heat buffer with hot bytes (200..254): row 63 in
// columns 16..47, row 62 in columns 24..39.
void SeedFlameRows(std::span<std::uint8_t> heat);
// Colours the fire texture from the heat bytes through the colour ramp.
void UploadFlameTexture(std::span<const std::uint8_t> heat, int width, int rows);

// Draws the frame's coronas and flames; nothing unless the effects are ready.
void DrawEffects();

// State for tests and the options screen.
int FlamesEnabledFlag();                    // the flag of the last InitFlames
int FlamesReady();                          // 1 while the effects draw
int EffectsFrameCounter();                  // DrawEffects calls that drew
std::span<const std::uint8_t> FlameHeat();  // 64 x 66 bytes; empty while not ready
// Test seam: frame counter and fire timer back to 0.
void ResetFlameCountersForTest();
