/*
 * Parses a block-text animation file into sprite sheets and timed frame lists, and plays them back
 * against a state the caller holds. Load works in three passes, parameters, SURFACE records, then
 * ANIMATION records, because sheets need the frame size and frames look up their sheet by name.
 * Pictures are copied into the cells of a sheet in the order they are listed, and frames refer to
 * them by cell number. At run time Advance moves a state along by the clock, while GetFrame and
 * GetFrameRecord turn the same state into a source rectangle and an event. All three reach the
 * frame through CurrentFrame, which does the range checks.
 */
#include "Engine/AnimationSet.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/Bitmap.h"
#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Log.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace {

// Selects how LoadCell reads a picture. The values exclude each other, so a later FLIP line
// replaces an earlier one instead of adding to it.
enum Mirror { kMirrorNone, kMirrorX, kMirrorY };

// Copies text cut to size - 1 characters, always terminated.
void CopyName(char* out, std::size_t size, const char* text) {
    // A null text counts as empty. One byte of size is kept back for the terminator, so size must
    // be at least 1.
    const std::size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

// Up to count integers separated by commas and/or blanks; missing ones stay as they were.
int ReadInts(const char* text, int* out, int count) {
    // Separators are skipped in runs, so an empty field does not hold a place: "64,,48" gives 64
    // and 48. Reading stops at the first thing that is not a number, and the result says how many
    // values were stored.
    int n = 0;
    const char* p = text;
    while (n < count) {
        while (*p == ' ' || *p == ',' || *p == '\t') ++p;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        // The clamp keeps the cast to int in range where long is wider: 3000000000 is stored as
        // 1000000000.
        out[n++] = static_cast<int>(std::clamp<long>(v, -1000000000L, 1000000000L));
        p = end;
    }
    return n;
}

// The block of the record whose value starts at pos: its '{' and the position behind the
// matching '}', or none when the record has no block before the next record.
bool RecordBlock(const char* pos, const char** open, const char** end) {
    // A '*' ahead of the first '{' means that brace belongs to a later record, so this one has no
    // block.
    const char* brace = std::strchr(pos, '{');
    const char* star = std::strchr(pos, '*');
    if (!brace || (star && star < brace))
        return false;
    *open = brace;
    *end = blocktext::FindBlock(pos);
    return *end != nullptr;
}

// Static lifetime lets GetFrameRecord hand out its address for states that have no frame.
const AnimationEvent kNoEvent{};

}  // namespace

AnimationSet::AnimationSet() {
    std::memset(path, 0, sizeof path);
    frameWidth = frameHeight = walkSpeed = height = 0;
    width = 16;
    std::memset(surfaces, 0, sizeof surfaces);
    std::memset(animations, 0, sizeof animations);
    surfaceCount = 0;
    // Counting starts at 1 because FindAnimation returns 0 for "none"; slot 0 stays zeroed and has
    // no frames.
    animationCount = 1;
}

// Sets with static lifetime die after Graphics::Release has already freed every surface.
AnimationSet::~AnimationSet() {
    if (GetVideoDevice())
        Reset();
}

void AnimationSet::Reset() {
    for (AnimationSurface& s : surfaces) {
        // Surfaces must be released before the memset below wipes the pointers to them.
        if (s.surface)
            ReleaseSurface(s.surface);
    }
    std::memset(surfaces, 0, sizeof surfaces);
    std::memset(animations, 0, sizeof animations);
    surfaceCount = 0;
    animationCount = 1;
}

int AnimationSet::Load(const char* dir, const char* file) {
    // The file is read before Reset, so a missing file returns 0 and leaves the set that was
    // loaded earlier untouched.
    DataFilePtr text(LoadDataFile(file));
    if (!text)
        return 0;
    Reset();
    CopyName(path, sizeof path, file);
    const char* t = text.get();

    frameWidth = frameHeight = height = 0;
    width = 16;
    // The parameters come first wherever they stand in the file, since LoadSurfaceBlock multiplies
    // the frame size by the columns and rows to size each sheet.
    if (const char* pos = blocktext::FindKey("PARAMS", t, nullptr)) {
        const char *open, *end;
        if (RecordBlock(pos, &open, &end)) {
            char key[blocktext::kMaxKeyword + 1];
            for (const char* p = blocktext::NextKey(open, end, key); p;
                 p = blocktext::NextKey(p, end, key)) {
                char value[64];
                blocktext::ReadLineValue(p, value, 1);
                if (platform::EqualsNoCase(key, "BITMAP_SIZE")) {
                    int wh[2] = {0, 0};
                    ReadInts(value, wh, 2);
                    frameWidth = wh[0];
                    frameHeight = wh[1];
                    // The frame height is a fallback for a missing HEIGHT. With BITMAP_SIZE 32,48
                    // and no HEIGHT, height becomes 48; a nonzero HEIGHT wins whether it comes
                    // before or after.
                    if (height == 0)
                        height = frameHeight;
                    // Width starts at 16, so this applies only after an earlier WIDTH line has set
                    // it to 0.
                    if (width == 0)
                        width = frameWidth;
                } else if (platform::EqualsNoCase(key, "WALK_SPEED")) {
                    ReadInts(value, &walkSpeed, 1);
                } else if (platform::EqualsNoCase(key, "WIDTH")) {
                    ReadInts(value, &width, 1);
                } else if (platform::EqualsNoCase(key, "HEIGHT")) {
                    ReadInts(value, &height, 1);
                }
            }
        }
    }

    // Surfaces are loaded before animations because each FRAME is resolved to a surface index as
    // it is read. Records past the table's limit are stepped over without being stored.
    for (const char* pos = blocktext::FindKey("SURFACE", t, nullptr); pos;) {
        const char *open, *end;
        const bool hasBlock = RecordBlock(pos, &open, &end);
        if (surfaceCount < kAnimSurfaces) {
            char name[64];
            blocktext::ReadLineValue(pos, name, 1);
            // A record without a block is passed as the empty range pos to pos, and the search
            // then goes on from pos instead of from a block end.
            LoadSurfaceBlock(name, hasBlock ? open : pos, hasBlock ? end : pos, dir);
        }
        pos = blocktext::FindKey("SURFACE", hasBlock ? end : pos, nullptr);
    }

    for (const char* pos = blocktext::FindKey("ANIMATION", t, nullptr); pos;) {
        const char *open, *end;
        const bool hasBlock = RecordBlock(pos, &open, &end);
        if (animationCount < kAnimAnimations) {
            char line[64];
            blocktext::ReadLineValue(pos, line, 1);
            // An animation's name ends at its first blank; the rest of the line is dropped.
            char* blank = std::strpbrk(line, " \t");
            if (blank)
                *blank = '\0';
            LoadAnimationBlock(line, hasBlock ? open : pos, hasBlock ? end : pos);
        }
        pos = blocktext::FindKey("ANIMATION", hasBlock ? end : pos, nullptr);
    }
    LogSetLevel(0);
    return 1;
}

void AnimationSet::LoadSurfaceBlock(const char* name, const char* block, const char* end,
                                    const char* dir) {
    AnimationSurface& rec = surfaces[surfaceCount];
    rec = AnimationSurface{};
    CopyName(rec.name, sizeof rec.name, name);
    rec.colorKey = static_cast<int>(kDefaultColorKey);

    char key[blocktext::kMaxKeyword + 1];
    // SIZE is looked up ahead of the walk over the keys, so the sheet exists before any FILES line
    // needs it, whatever their order in the block.
    if (const char* p = blocktext::FindKey("SIZE", block, end)) {
        char value[64];
        blocktext::ReadLineValue(p, value, 1);
        int cr[2] = {0, 0};
        ReadInts(value, cr, 2);
        rec.columns = cr[0];
        rec.rows = cr[1];
    }
    LogPrint("Surface name '%s'\n", rec.name);
    // A sheet without a usable size (no SIZE, or zero) is one that could not be created.
    if (rec.columns > 0 && rec.rows > 0 && frameWidth > 0 && frameHeight > 0 &&
        static_cast<long long>(frameWidth) * rec.columns <= 16384 &&
        static_cast<long long>(frameHeight) * rec.rows <= 16384) {
        DXCreateSurface(frameWidth * rec.columns, frameHeight * rec.rows, &rec.surface,
                        SurfacePlainCaps);
    }
    if (!rec.surface) {
        // Zero columns and rows mark the sheet as unusable for GetFrame, while its record keeps
        // its name and index.
        rec.columns = rec.rows = 0;
    }

    // A FLIP line affects the FILES lines after it, until the next FLIP line, so one sheet can mix
    // plain and mirrored pictures.
    int mirror = kMirrorNone;
    for (const char* p = blocktext::NextKey(block, end, key); p;
         p = blocktext::NextKey(p, end, key)) {
        char value[1024];
        blocktext::ReadLineValue(p, value, 1);
        if (platform::EqualsNoCase(key, "FILES")) {
            char* save = nullptr;
            for (char* tok = strtok_r(value, ", ", &save); tok;
                 tok = strtok_r(nullptr, ", ", &save)) {
                char picture[320];
                // The longest result just fits: 255 for the directory, 60 for the name, 4 for
                // ".bmp" and the terminator make 320.
                std::snprintf(picture, sizeof picture, "%.255s%.60s.bmp", dir ? dir : "", tok);
                LoadCell(rec, picture, mirror);
            }
        } else if (platform::EqualsNoCase(key, "DIRECTION_OFFSET")) {
            ReadInts(value, &rec.directionOffset, 1);
        } else if (platform::EqualsNoCase(key, "COLORKEY")) {
            ReadInts(value, &rec.colorKey, 1);
        } else if (platform::EqualsNoCase(key, "FLIP_X")) {
            mirror = kMirrorX;
        } else if (platform::EqualsNoCase(key, "FLIP_Y")) {
            mirror = kMirrorY;
        } else if (platform::EqualsNoCase(key, "FLIP_NONE")) {
            mirror = kMirrorNone;
        }
    }
    // The key is set after the walk, so COLORKEY may stand anywhere in the block.
    SetSurfaceColorKey(rec.surface, RgbTo16(static_cast<std::uint32_t>(rec.colorKey)));
    ++surfaceCount;
}

void AnimationSet::LoadCell(AnimationSurface& rec, const char* picturePath, int mirror) {
    if (!rec.surface)
        return;
    // A sheet of 4 columns and 2 rows takes 8 pictures; a ninth is logged and dropped.
    if (rec.cellsLoaded >= rec.columns * rec.rows) {
        LogPrint("Surface '%s' is full: '%s' ignored\n", rec.name, picturePath);
        return;
    }
    // The cell is claimed before the picture is loaded, so one missing file does not shift the
    // numbers of the pictures after it.
    const int k = rec.cellsLoaded++;
    Bitmap picture;
    if (!picture.Load(picturePath))
        return;  // the cell stays empty but is used
    Bitmap converted;
    const Bitmap* image = &picture;
    // Pixel16 returns 0 for other depths, so an 8 or 32 bit picture is first converted at its own
    // size.
    if (picture.bits != 16) {
        converted.Allocate(picture.width, picture.height, 16);
        if (!converted.pixels)
            return;
        converted.Convert(picture);
        image = &converted;
    }
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    if (!LockSurface(rec.surface, &pixels, &pitch))
        return;
    // Cells run left to right, then down. Cell 5 of a 4 column sheet with 32x48 frames starts at x
    // = 1 * 32 = 32, y = 1 * 48 = 48.
    const int x0 = (k % rec.columns) * frameWidth;
    const int y0 = (k / rec.columns) * frameHeight;
    // A larger picture is cropped to the frame, and a smaller one fills just the top left part of
    // its cell.
    const int w = std::min(frameWidth, image->width);
    const int h = std::min(frameHeight, image->height);
    for (int r = 0; r < h; ++r) {
        const int sy = mirror == kMirrorY ? image->height - 1 - r : r;
        // The pitch is added to a 16-bit pointer, so it counts pixels and not bytes.
        std::uint16_t* dst = pixels + static_cast<std::size_t>(y0 + r) * pitch + x0;
        for (int c = 0; c < w; ++c) {
            // Mirroring counts from the picture's own far edge, not the frame's. A 40 pixel wide
            // picture in a 32 pixel frame gives its columns 39 down to 8.
            const int sx = mirror == kMirrorX ? image->width - 1 - c : c;
            dst[c] = image->Pixel16(sx, sy);
        }
    }
    UnlockSurface(rec.surface);
}

void AnimationSet::LoadAnimationBlock(const char* name, const char* block, const char* end) {
    Animation& anim = animations[animationCount];
    std::memset(&anim, 0, sizeof anim);
    CopyName(anim.name, sizeof anim.name, name);
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = blocktext::NextKey(block, end, key); p;
         p = blocktext::NextKey(p, end, key)) {
        char value[256];
        blocktext::ReadLineValue(p, value, 1);
        if (platform::EqualsNoCase(key, "FRAME")) {
            if (anim.frameCount >= kAnimFrames)
                continue;
            AnimationFrame& f = anim.frames[anim.frameCount++];
            // The surface name runs to the first comma, followed by the cell and the delay, as in
            // "body, 3, 120". Numbers left out count as 0.
            char* comma = std::strchr(value, ',');
            if (comma)
                *comma = '\0';
            char surfaceName[64];
            blocktext::ReadLineValue(value, surfaceName, 1);
            std::size_t len = std::strlen(surfaceName);
            while (len && surfaceName[len - 1] == ' ') surfaceName[--len] = '\0';
            f.surface = FindSurface(surfaceName);
            int rest[2] = {0, 0};
            if (comma)
                ReadInts(comma + 1, rest, 2);
            f.cell = rest[0];
            // The default is taken as it stands now, so DELAY affects the frames below it. After
            // DELAY 100, "body, 3" lasts 100 ms and "body, 3, 250" lasts 250.
            f.delay = rest[1] != 0 ? rest[1] : anim.defaultDelay;
        } else if (platform::EqualsNoCase(key, "DELAY")) {
            ReadInts(value, &anim.defaultDelay, 1);
        } else if (platform::EqualsNoCase(key, "GOTO")) {
            // The target is kept as a name and looked up by Advance, so it may be an animation
            // defined further down the file.
            CopyName(anim.next, sizeof anim.next, value);
        } else if (platform::EqualsNoCase(key, "EVENT")) {
            // An event belongs to the FRAME line before it; one ahead of the first frame is
            // ignored.
            if (anim.frameCount == 0)
                continue;
            AnimationEvent& e = anim.frames[anim.frameCount - 1].event;
            // Clearing first means a second EVENT replaces the whole record, and values not given
            // are 0: "step 4,5" yields 4, 5, 0.
            e = AnimationEvent{};
            char* blank = std::strpbrk(value, " \t,");
            if (blank) {
                *blank = '\0';
                ReadInts(blank + 1, e.values, 3);
            }
            CopyName(e.name, sizeof e.name, value);
        }
        // LOOP: accepted, no effect.
    }
    ++animationCount;
}

// Case is ignored, and the first of several surfaces with the same name wins.
int AnimationSet::FindSurface(const char* name) const {
    if (!name)
        return -1;
    for (int i = 0; i < surfaceCount; ++i) {
        if (platform::EqualsNoCase(surfaces[i].name, name))
            return i;
    }
    return -1;
}

int AnimationSet::FindAnimation(const char* name) const {
    if (!name)
        return 0;
    for (int i = 1; i < animationCount; ++i) {
        if (platform::EqualsNoCase(animations[i].name, name))
            return i;
    }
    return 0;
}

const AnimationFrame* AnimationSet::CurrentFrame(const AnimationState& state) const {
    if (state.animation < 0 || state.animation >= kAnimAnimations)
        return nullptr;
    const Animation& a = animations[state.animation];
    // Unused animation slots are zeroed and so have a frame count of 0, which makes every frame
    // number invalid for them, slot 0 included.
    if (state.frame < 0 || state.frame >= std::min(a.frameCount, kAnimFrames))
        return nullptr;
    return &a.frames[state.frame];
}

// Passing the name of the running animation again does not restart it, so a caller can repeat the
// name on each call. A null name keeps whatever is running, and an unknown one switches the state
// to 0.
int AnimationSet::Advance(AnimationState& state, const char* name) {
    const std::uint32_t now = platform::TimeMs();
    if (name) {
        const int wanted = FindAnimation(name);
        if (wanted != state.animation) {
            state.animation = wanted;
            state.frame = 0;
            state.startTime = now;
            return 1;
        }
    }
    const AnimationFrame* f = CurrentFrame(state);
    const int delay = f ? f->delay : 0;
    // The unsigned difference holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A
    // negative delay is raised to 0 first, since the cast would turn it into a huge wait.
    if (now - state.startTime < static_cast<std::uint32_t>(std::max(delay, 0)))
        return 0;
    // The new frame is timed from now and one call moves at most one frame, so after a long pause
    // the animation resumes without skipping ahead.
    state.startTime = now;
    ++state.frame;
    const bool valid = state.animation >= 0 && state.animation < kAnimAnimations;
    if (valid && state.frame < animations[state.animation].frameCount)
        return 0;
    // Behind the last frame the GOTO target starts and 1 is returned, even if it names the same
    // animation. Without a GOTO the animation loops and 0 is returned.
    if (valid && animations[state.animation].next[0]) {
        state.animation = FindAnimation(animations[state.animation].next);
        state.frame = 0;
        state.startTime = now;
        return 1;
    }
    state.frame = 0;
    return 0;
}

void AnimationSet::GetFrame(const AnimationState& state, Surface** surface,
                            platform::Rect* rect) const {
    // Cleared up front so that every early return below reports nothing to draw; rect is left as
    // it was in those cases.
    if (surface)
        *surface = nullptr;
    const AnimationFrame* f = CurrentFrame(state);
    if (!f || state.animation == 0 || f->surface < 0 || f->surface >= surfaceCount)
        return;
    const AnimationSurface& sheet = surfaces[f->surface];
    if (!sheet.surface || sheet.columns <= 0 || sheet.rows <= 0)
        return;
    // Directions are laid out as blocks of cells. Cell 2 with an offset of 8 and direction 3 gives
    // 2 + 8 * 3 = 26, which in an 8 column sheet is column 2, row 3. The sum is taken in 64 bits
    // and range checked before it is narrowed.
    long long cell = f->cell;
    if (sheet.directionOffset != 0)
        cell += static_cast<long long>(sheet.directionOffset) * state.direction;
    if (cell < 0 || cell >= static_cast<long long>(sheet.columns) * sheet.rows)
        return;
    const int c = static_cast<int>(cell);
    if (rect) {
        rect->left = (c % sheet.columns) * frameWidth;
        rect->top = (c / sheet.columns) * frameHeight;
        rect->right = rect->left + frameWidth;
        rect->bottom = rect->top + frameHeight;
    }
    if (surface)
        *surface = sheet.surface;
}

// The result is never null. It points into the set's own tables, so its content changes with the
// next Reset or successful Load.
const AnimationEvent* AnimationSet::GetFrameRecord(const AnimationState& state) const {
    const AnimationFrame* f = CurrentFrame(state);
    return f ? &f->event : &kNoEvent;
}
