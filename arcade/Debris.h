#pragma once
// Explosion debris: a fixed pool of 3000 small animated sprite shards, used as a ring, and
// the ten explosion banks of 16 frame models whose textures are painted from colour and
// mask images. A shard plays the frames of one bank, drifting and spinning, and ends after
// the bank's last frame. Bullets take shards from the same pool for their trails.
//
// The frame models of bank b are the registry entries 16 b .. 16 b + 15, so the bank
// models must be the first 160 entries of the model registry, bank by bank.
//
// Nothing here allocates after start-up: spawning, ending and resetting only set fields
// and links. One game thread uses all of this; nothing is locked.
#include <cstdint>
#include <span>

#include "arcade/GameObject.h"

inline constexpr int kDebrisPoolSize = 3000;
inline constexpr int kExplosionBanks = 10;
inline constexpr int kBankFrames = 16;
inline constexpr float kDebrisFactor = 24.0f;  // shards = factor x 1.5 x radius
inline constexpr float kDebrisSpeedScale = 0.003f;
inline constexpr float kDebrisDamping = 0.998f;
inline constexpr int kDebrisFrameTime = 48;
inline constexpr int kDefaultColourFrameTime = 64;
inline constexpr int kClusterBonus = 500;
inline constexpr int kClusterCount = 32;  // clusters 1 .. 31 of a level stage

struct DebrisShard : GameObject {
    DebrisShard* next = nullptr;  // links in DebrisList
    DebrisShard* prev = nullptr;
    std::int32_t frame = 0;      // registry index of the frame model shown
    std::int32_t age = 0;        // ticks spent on the current frame
    std::int32_t frameTime = 0;  // the frame advances when age exceeds it
    bool live = false;           // linked in DebrisList

    DebrisShard();  // kind 4
    // One logic tick; 0 when the shard has passed its bank's last frame. On the frame's
    // last logic tick the shard also turns about z by 0.004 radians per tick of the frame.
    int Update(bool lastTickOfFrame = false);
};

// The live shards, in front-to-back spawn order. The list owns nothing: its shards belong
// to the pool, and unlinking one frees nothing.
using DebrisChain =
    CursorList<DebrisShard, &DebrisShard::next, &DebrisShard::prev, ListOwnership::kLinksOnly>;

// Made once at program start and never freed, so that no shard is torn down at exit.
extern const std::span<DebrisShard, kDebrisPoolSize> DebrisPool;
extern std::int32_t DebrisRing;  // the shard the next spawn takes
extern DebrisChain DebrisList;
extern std::int32_t DebrisEndedCount;  // shards that ended in the latest UpdateDebris
// Registry index of "ed0", set after the banks are built; -1 before that, or when "ed0" is
// not registered: explosions then make no debris.
extern std::int32_t FirstDebrisFrame;

// Starts s (normally DebrisPool[DebrisRing]): damping, spin, a random upward or sideways
// speed, a frame of bank 1 from 0 .. 4, and links it unless it is live already. Returns the
// ring index taken and advances the ring.
int SpawnDebris(DebrisShard& s);

// One logic tick of every live shard; ended shards are unlinked and counted. The cursor
// ends on the first shard.
void UpdateDebris(bool lastTickOfFrame = false);

// Ends every shard: the list empties, the ring and the ended count go back to 0.
void ResetDebrisPool();

// Appends every live shard to the frame's draw list (2 polygons each) and sorts the shards'
// entries far first.
void AddDebrisToDrawList();

// Paints (and, when repaintOnly is 0, scales) the 160 frame models of the ten banks.
void BuildExplosionBanks(int repaintOnly);

// The configuration loader's step after its models are loaded: builds the banks and records
// FirstDebrisFrame from "ed0". Logs once when the 160 bank models are not the registry's
// entries 0 .. 159, bank by bank, as the shards' frame numbers rely on.
void LoadExplosionBanks();

// Writes one frame's texture: the colour image with its alpha from the mask's red byte
// scaled by alphaScale / 256 (changed in place in the image cache), blitted into the
// texture of the model's first component.
void PaintMaskedTexture(const char* modelName, const char* colourImage, const char* maskImage,
                        int alphaScale);
// The same, every pixel the colour (r, g, b) with the mask's alpha.
void PaintTintedMaskTexture(const char* modelName, const char* colourImage, const char* maskImage,
                            int r, int g, int b, int alphaScale);

// What an explosion changes in the running level stage: the stage's own counters, pointed
// at while it runs (ExplosionStageState null: no stage; a null member: nothing counted).
struct ExplosionStage {
    std::int32_t* clusterMembers = nullptr;  // kClusterCount entries: members left per cluster
    std::int32_t* killCount = nullptr;
    const char* scoreFontName = nullptr;  // the stage's score font; null: no popups
};
extern ExplosionStage* ExplosionStageState;
