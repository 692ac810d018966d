#pragma once
// Animation sets: sprite sheets built from small pictures and named, timed frame sequences,
// read from block-text ".anm" files. A set holds no playback state; each user keeps an
// AnimationState and passes it to Advance every frame, so many creatures share one set.
//
// Times come from the u32 millisecond clock (platform/Clock.h), compared by unsigned
// difference so they survive its wrap. Window thread only.
#include <cstdint>

#include "Engine/Graphics/Graphics.h"

constexpr int kAnimSurfaces = 16;
constexpr int kAnimAnimations = 32;  // index 0 is never used: 0 means none
constexpr int kAnimFrames = 64;
constexpr std::uint32_t kDefaultColorKey = 0xFF00FF;

struct AnimationSurface {
    Surface* surface;  // owned; none when it could not be created
    char name[32];
    int columns;
    int rows;
    int cellsLoaded;
    int directionOffset;
    int colorKey;  // 0xRRGGBB
};

// A frame's event: its name followed by three integers, as users read it.
struct AnimationEvent {
    char name[32];
    int values[3];
};

struct AnimationFrame {
    int surface;  // index, -1 when the named surface does not exist
    int cell;
    int delay;  // ms
    AnimationEvent event;
};

struct Animation {
    char name[32];
    AnimationFrame frames[kAnimFrames];
    int frameCount;
    int defaultDelay;
    char next[32];  // GOTO, empty for none
};

struct AnimationState {
    int animation;
    std::uint32_t startTime;  // of the current frame
    int frame;
    int direction;  // multiplies the sheet's direction offset
};

class AnimationSet {
public:
    AnimationSet();
    ~AnimationSet();
    AnimationSet(const AnimationSet&) = delete;
    AnimationSet& operator=(const AnimationSet&) = delete;

    // Pictures are dir + token + ".bmp". 0 when the file is missing, otherwise 1.
    int Load(const char* dir, const char* path);
    // Releases the sheets and zeroes the surface and animation records (path and
    // parameters stay).
    void Reset();
    int FindSurface(const char* name) const;    // -1 when absent
    int FindAnimation(const char* name) const;  // 1.., 0 when absent
    // 1 when the state switched to another animation, 0 otherwise.
    int Advance(AnimationState& state, const char* name);
    // The current frame's sheet and source rectangle; *surface is none when nothing is to
    // be drawn (no animation, unknown sheet, a cell outside the sheet).
    void GetFrame(const AnimationState& state, Surface** surface, platform::Rect* rect) const;
    // The current frame's event; an empty record for a state outside the set.
    const AnimationEvent* GetFrameRecord(const AnimationState& state) const;

    char path[256];
    int frameWidth;
    int frameHeight;
    int walkSpeed;
    int width;
    int height;
    AnimationSurface surfaces[kAnimSurfaces];
    int surfaceCount;
    Animation animations[kAnimAnimations];
    int animationCount;

private:
    void LoadSurfaceBlock(const char* name, const char* block, const char* end, const char* dir);
    void LoadAnimationBlock(const char* name, const char* block, const char* end);
    void LoadCell(AnimationSurface& record, const char* picturePath, int mirror);
    const AnimationFrame* CurrentFrame(const AnimationState& state) const;
};
