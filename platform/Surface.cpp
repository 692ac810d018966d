/*
 * Implements 16-bit surfaces in ordinary memory, with the loss and restore behaviour of
 * DirectDraw. SurfaceHost owns the surfaces and sets their lost flags when it is deactivated;
 * Lock, BltFast and Fill refuse to work while the flag is set. Blits clip first and copy row by
 * row afterwards, so the copy loops need no bounds checks. Pitches are in pixels throughout and
 * are doubled only where bytes are needed.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Eight pixels per step: the source replaces the destination wherever it is not the key.
using Pixels8 = std::uint16_t __attribute__((vector_size(16)));
using Mask8 = std::int16_t __attribute__((vector_size(16)));

// Copies w pixels except those equal to key. The two rows must not partly overlap, which BltFast
// ensures with its scratch row.
void KeyedCopy(std::uint16_t* d, const std::uint16_t* s, int w, std::uint16_t key) {
    const Pixels8 keys = Pixels8{} + key;
    int i = 0;
    for (; i + 8 <= w; i += 8) {
        Pixels8 sv, dv;
        // memcpy, because a row may start at any pixel and need not be aligned to 16 bytes.
        std::memcpy(&sv, s + i, sizeof sv);
        std::memcpy(&dv, d + i, sizeof dv);
        // The comparison sets a lane to all ones where the pixel differs from the key and to zero
        // where it matches, so the masks below pick source or destination per pixel.
        const Pixels8 take = reinterpret_cast<Pixels8>(static_cast<Mask8>(sv != keys));
        dv = (sv & take) | (dv & ~take);
        std::memcpy(d + i, &dv, sizeof dv);
    }
    // Handles the pixels left over: a width of 21 takes two steps of eight and then five single
    // ones.
    for (; i < w; ++i) {
        if (s[i] != key) {
            d[i] = s[i];
        }
    }
}

}  // namespace

Surface::Surface(SurfaceHost* host, int width, int height, int pitch, SurfaceKind kind)
    : host_(host), width_(width), height_(height), pitch_(pitch), kind_(kind) {
    pixels_.assign(static_cast<std::size_t>(pitch) * height, 0);
}

DxResult Surface::Lock(std::uint16_t** pixels, int* pitch) {
    // Tested before the loss, so a code set for a test wins even on a lost surface.
    if (lockFailure_ != DD_OK) {
        return lockFailure_;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    ++lockCount_;
    if (pixels) {
        *pixels = pixels_.data();
    }
    if (pitch) {
        *pitch = pitch_;
    }
    return DD_OK;
}

DxResult Surface::Unlock() {
    // A surplus Unlock leaves the count at 0 and still succeeds.
    if (lockCount_ > 0) {
        --lockCount_;
    }
    return DD_OK;
}

void Surface::SetColorKey(std::uint16_t key) {
    hasKey_ = true;
    key_ = key;
}

DxResult Surface::BltFast(int x, int y, Surface& src, const Rect* srcRect, bool useKey) {
    if (lost_ || src.lost_) {
        return DDERR_SURFACELOST;
    }
    const Rect given = srcRect ? *srcRect : Rect{0, 0, src.width_, src.height_};
    // Clipped in 64 bits, so rectangles and positions anywhere in the int range are safe.
    std::int64_t left = given.left, top = given.top, right = given.right, bottom = given.bottom;
    std::int64_t dx = x, dy = y;
    // Cut to the source surface, moving the destination along.
    if (left < 0) {
        // left is negative, so this moves the destination right: left -5 with x 10 gives left 0
        // and dx 15, and the remaining pixels land where they would have.
        dx -= left;
        left = 0;
    }
    if (top < 0) {
        dy -= top;
        top = 0;
    }
    right = std::min<std::int64_t>(right, src.width_);
    bottom = std::min<std::int64_t>(bottom, src.height_);
    // Cut to this surface.
    if (dx < 0) {
        // The mirror case: a dx of -3 skips the first three source columns.
        left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        top -= dy;
        dy = 0;
    }
    // Limits the width to the room right of dx: at dx 630 on a 640 wide surface, a source of 0 to
    // 32 is cut to 0 to 10.
    right = std::min(right, left + (width_ - dx));
    bottom = std::min(bottom, top + (height_ - dy));
    if (right <= left || bottom <= top) {
        return DD_OK;
    }
    // Everything now lies inside both surfaces.
    const Rect r{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                 static_cast<int>(bottom)};
    x = static_cast<int>(dx);
    y = static_cast<int>(dy);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const bool keyed = useKey && src.hasKey_;
    const std::uint16_t key = src.key_;
    // Rows are copied through a scratch row when source and destination overlap.
    const bool same = &src == this;
    std::vector<std::uint16_t> scratch;
    if (same) {
        scratch.resize(w);
    }
    // When a surface is copied downwards onto itself, rows go bottom first. Moving rows 0 to 9
    // down by 2 from the top would overwrite row 2 before it was read.
    const int firstRow = (same && y > r.top) ? h - 1 : 0;
    const int step = (same && y > r.top) ? -1 : 1;
    for (int n = 0, row = firstRow; n < h; ++n, row += step) {
        const std::uint16_t* s =
            src.pixels_.data() + static_cast<std::size_t>(r.top + row) * src.pitch_ + r.left;
        std::uint16_t* d = pixels_.data() + static_cast<std::size_t>(y + row) * pitch_ + x;
        if (same) {
            // The scratch row holds the source unchanged while the same row is written, as a
            // sideways move within one surface requires.
            std::memcpy(scratch.data(), s, static_cast<std::size_t>(w) * 2);
            s = scratch.data();
        }
        if (!keyed) {
            std::memmove(d, s, static_cast<std::size_t>(w) * 2);
        } else {
            KeyedCopy(d, s, w, key);
        }
    }
    return DD_OK;
}

DxResult Surface::Fill(const Rect* rect, std::uint16_t colour) {
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    Rect r = rect ? *rect : Rect{0, 0, width_, height_};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_);
    r.bottom = std::min(r.bottom, height_);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint16_t* d = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
        // The max turns an inverted rectangle into an empty range.
        std::fill(d + r.left, d + std::max(r.left, r.right), colour);
    }
    return DD_OK;
}

DxResult Surface::Restore() {
    // Refused while the host is inactive. Otherwise just the flag is cleared; the pixels are as
    // they were.
    if (!host_->active_) {
        return DDERR_WRONGMODE;
    }
    lost_ = false;
    return DD_OK;
}

void Surface::Release() {
    // Destroys this object, so no member may be touched after the call.
    host_->Destroy(this);
}

SurfaceHost::~SurfaceHost() = default;

DxResult SurfaceHost::CreateSurface(int width, int height, SurfaceKind kind, Surface** out) {
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        return DDERR_INVALIDPARAMS;
    }
    // Holds the pitch at the width or more, even if a host's PitchFor returns less.
    const int pitch = std::max(PitchFor(width), width);
    std::unique_ptr<Surface> surface;
    try {
        surface.reset(new Surface(this, width, height, pitch, kind));
        // If growing the list throws, the unique_ptr still owns the surface and frees it, and the
        // caller's pointer stays null.
        surfaces_.push_back(std::move(surface));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    Surface* s = surfaces_.back().get();
    s->lost_ = !active_ && kind != SurfaceKind::System;
    *out = s;
    return DD_OK;
}

DxResult SurfaceHost::RestoreAllSurfaces() {
    if (!active_) {
        return DDERR_WRONGMODE;  // as DirectDraw: nothing comes back while inactive
    }
    for (auto& s : surfaces_) {
        s->lost_ = false;
    }
    return DD_OK;
}

void SurfaceHost::SetActive(bool active) {
    active_ = active;
    // Activation alone does not clear the loss; the owner must still call Restore or
    // RestoreAllSurfaces.
    if (!active) {
        for (auto& s : surfaces_) {
            if (s->kind_ != SurfaceKind::System) {
                s->lost_ = true;
            }
        }
    }
}

std::size_t SurfaceHost::BytesHeld() const {
    std::size_t n = 0;
    for (const auto& s : surfaces_) {
        // Bytes counts width times height, so row padding is not included.
        n += s->Bytes();
    }
    return n;
}

void SurfaceHost::Destroy(Surface* surface) {
    // Looks the surface up by address; a pointer this host does not own is ignored.
    auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                           [surface](const auto& p) { return p.get() == surface; });
    if (it != surfaces_.end()) {
        surfaces_.erase(it);
    }
}

}  // namespace platform
