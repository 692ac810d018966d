#pragma once
// Stand-in for DirectDraw 7 surfaces: 16-bit pixels in plain memory.
//
// A SurfaceHost (the DirectDraw object) creates and owns every surface; callers hold plain
// pointers and hand a surface back with Release(), after which the pointer is dead. Pixels
// are one 16-bit word each in the display format (5-6-5, or 5-5-5 in tests); the pitch is
// counted in pixels and is at least the width (a host may pad rows).
//
// Loss: while the program is inactive every surface except system-memory ones is "lost":
// Lock and blits answer DDERR_SURFACELOST until RestoreAllSurfaces (or Restore) runs. The
// pixels survive, since they are plain memory; owners still reload them as on Windows.
//
// Result codes are DirectDraw's numbers (DD_OK is 0), so callers can test and print them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

using DxResult = std::uint32_t;
inline constexpr DxResult DD_OK = 0;
inline constexpr DxResult DDERR_UNSUPPORTED = 0x80004001;
inline constexpr DxResult DDERR_GENERIC = 0x80004005;
inline constexpr DxResult DDERR_OUTOFMEMORY = 0x8007000E;
inline constexpr DxResult DDERR_INVALIDPARAMS = 0x80070057;
inline constexpr DxResult DDERR_INVALIDOBJECT = 0x88760082;
inline constexpr DxResult DDERR_INVALIDRECT = 0x88760096;
inline constexpr DxResult DDERR_SURFACEBUSY = 0x887601AE;
inline constexpr DxResult DDERR_SURFACELOST = 0x887601C2;
inline constexpr DxResult DDERR_WASSTILLDRAWING = 0x8876021C;
inline constexpr DxResult DDERR_WRONGMODE = 0x8876024B;

// Where a surface lives; only system memory survives deactivation.
enum class SurfaceKind { Plain, System, Texture, BackBuffer };

// A rectangle with exclusive right and bottom, as a blit source.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class SurfaceHost;

class Surface {
public:
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }  // in pixels
    SurfaceKind Kind() const { return kind_; }
    std::size_t Bytes() const { return static_cast<std::size_t>(width_) * height_ * 2; }

    // The first pixel and the pitch in pixels of the whole surface.
    DxResult Lock(std::uint16_t** pixels, int* pitch);
    DxResult Unlock();

    // Source colour key for keyed blits (one value as low and high bound).
    void SetColorKey(std::uint16_t key);
    bool HasColorKey() const { return hasKey_; }
    std::uint16_t ColorKey() const { return key_; }

    // Copies src's rectangle (none: the whole source) to (x, y) on this surface. The source
    // rectangle is first cut to the source surface, then the result to this surface, moving
    // the other side along; an empty or inverted rectangle copies nothing and succeeds.
    // With useKey, source pixels equal to src's colour key are skipped. src may be this.
    DxResult BltFast(int x, int y, Surface& src, const Rect* srcRect, bool useKey);
    // Fills the rectangle (none: the whole surface), cut to the surface, with one colour.
    DxResult Fill(const Rect* rect, std::uint16_t colour);

    bool IsLost() const { return lost_; }
    DxResult Restore();
    // Hands the surface back to its host; the object is destroyed.
    void Release();

    // Direct pixel access that ignores locking and loss (presenter, screenshots, tests).
    std::span<std::uint16_t> Pixels() { return pixels_; }
    std::span<const std::uint16_t> Pixels() const { return pixels_; }

    // Test seam: every later Lock answers this code (DD_OK restores normal locking).
    void FailLocksForTest(DxResult code) { lockFailure_ = code; }

private:
    friend class SurfaceHost;
    Surface(SurfaceHost* host, int width, int height, int pitch, SurfaceKind kind);

    SurfaceHost* host_;
    int width_;
    int height_;
    int pitch_;
    SurfaceKind kind_;
    bool hasKey_ = false;
    std::uint16_t key_ = 0;
    bool lost_ = false;
    int lockCount_ = 0;
    DxResult lockFailure_ = DD_OK;
    std::vector<std::uint16_t> pixels_;
};

// The DirectDraw object's surface side: creation, ownership, loss and restore.
class SurfaceHost {
public:
    SurfaceHost() = default;
    SurfaceHost(const SurfaceHost&) = delete;
    SurfaceHost& operator=(const SurfaceHost&) = delete;
    virtual ~SurfaceHost();

    // A new zeroed surface; DDERR_INVALIDPARAMS for a size outside 1..16384,
    // DDERR_OUTOFMEMORY when the memory cannot be had.
    virtual DxResult CreateSurface(int width, int height, SurfaceKind kind, Surface** out);
    // Clears the loss of every surface; DDERR_WRONGMODE (nothing restored) while inactive.
    DxResult RestoreAllSurfaces();
    // Inactive: all surfaces but system-memory ones become lost (and new ones start lost).
    void SetActive(bool active);
    bool Active() const { return active_; }

    std::size_t BytesHeld() const;
    int SurfaceCount() const { return static_cast<int>(surfaces_.size()); }

protected:
    // Row pitch in pixels for a new surface of this width; hosts may pad.
    virtual int PitchFor(int width) const { return width; }

private:
    friend class Surface;
    void Destroy(Surface* surface);

    bool active_ = true;
    std::vector<std::unique_ptr<Surface>> surfaces_;
};

}  // namespace platform
