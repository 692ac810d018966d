/*
 * Keeps a fixed table of 32-bit images that callers name by slot index. r3d_SurfaceCreate fills
 * the lowest free slot, the getters look it up, and destroying a surface returns its slot to the
 * initial state for reuse. Each slot owns its image, so pixel pointers and records handed out go
 * stale once the surface is destroyed.
 */
#include "render3d/Surface.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "render3d/ErrorText.h"

namespace {

// record.pixels points into the vector beside it, so the vector must not be resized once the
// record is filled.
struct SurfaceStore {
    _R3D_SURFACE record{};
    std::vector<std::uint32_t> pixels;
};

struct SurfaceSlot {
    // Zero exactly when surface is set. Valid tests only this flag, and the getters then use the
    // pointer without a check.
    std::uint32_t free = 1;
    std::unique_ptr<SurfaceStore> surface;
};

std::array<SurfaceSlot, kR3dSurfaceCount> surfaces;

bool Valid(int handle) {
    return handle >= 0 && handle < kR3dSurfaceCount && surfaces[handle].free == 0;
}

}  // namespace

int r3d_SurfaceCreate(int* handle, int width, int height) {
    int slot = 0;
    while (slot < kR3dSurfaceCount && surfaces[slot].free == 0) ++slot;
    if (slot == kR3dSurfaceCount)
        return 0;
    // A negative size would turn into a huge count in the casts below. Zero is allowed and gives a
    // surface without pixels.
    if (width < 0 || height < 0) {
        r3d_SetError("r3d_SurfaceCreate", "Can not allocate memory", 0);
        return 0;
    }
    try {
        auto store = std::make_unique<SurfaceStore>();
        store->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             0xFF000000u);
        store->record = {store->pixels.data(), width, height};
        surfaces[slot].surface = std::move(store);
    } catch (const std::bad_alloc&) {
        r3d_SetError("r3d_SurfaceCreate", "Can not allocate memory", 0);
        return 0;
    }
    // Cleared last, so a failed allocation leaves the slot free.
    surfaces[slot].free = 0;
    if (handle)
        *handle = slot;
    return 1;
}

int r3d_SurfaceDestroy(int handle) {
    if (!Valid(handle)) {
        r3d_SetError("r3d_SurfaceDestroy", "Invalid Surface Handle", 0);
        return 0;
    }
    surfaces[handle] = SurfaceSlot{};
    return 1;
}

int r3d_SurfaceDestroyAll() {
    for (int handle = 0; handle < kR3dSurfaceCount; ++handle) r3d_SurfaceDestroy(handle);
    return 1;
}

std::uint32_t* r3d_SurfaceGet(int handle) {
    if (!Valid(handle)) {
        r3d_SetError("r3d_SurfaceGet", "Invalid Surface Handle", 0);
        return nullptr;
    }
    return surfaces[handle].surface->record.pixels;
}

int r3d_SurfaceGetWidth(int handle) {
    if (!Valid(handle)) {
        r3d_SetError("r3d_SurfaceGetWidth", "Invalid Surface Handle", 0);
        return 0;
    }
    return surfaces[handle].surface->record.width;
}

int r3d_SurfaceGetHeight(int handle) {
    if (!Valid(handle)) {
        r3d_SetError("r3d_SurfaceGetHeight", "Invalid Surface Handle", 0);
        return 0;
    }
    return surfaces[handle].surface->record.height;
}

int r3d_SurfaceSave(int /*handle*/, const char* /*fileName*/) {
    return 1;
}

_R3D_SURFACE* _r3d_SurfaceRecord(int handle) {
    return Valid(handle) ? &surfaces[handle].surface->record : nullptr;
}

void _r3d_SurfaceTableReset() {
    // Clears the slots directly, so unlike r3d_SurfaceDestroyAll it sets no error text for slots
    // that are already free.
    for (SurfaceSlot& slot : surfaces) slot = SurfaceSlot{};
}
