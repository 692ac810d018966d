/*
 * Keeps texture mip levels in memory for devices to lock, and holds the one function that can
 * answer message boxes in place of a window.
 */
#include "platform/Device3D.h"

#include <utility>

#include "platform/Device3DMessageBox.h"

namespace platform {

namespace {
std::function<int(const char*, const char*, std::uint32_t)>& Hook() {
    static std::function<int(const char*, const char*, std::uint32_t)> hook;
    return hook;
}
}  // namespace

int TexelBytes3D(int formatCode) {
    switch (formatCode) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 2;
        case 3:
            return 4;
        default:
            return 0;
    }
}

void TexelLevels3D::Allocate(int textureSide, int formatCode, bool mipmap, std::uint8_t fill) {
    side = textureSide;
    code = formatCode;
    levels.clear();
    // Halves the side per level: side 4 in code 3 gives 64, 16 and 4 bytes. The break at 1 is
    // needed, since s would otherwise stay at 0 forever.
    for (int s = side;; s /= 2) {
        levels.emplace_back(std::size_t(s) * s * TexelBytes3D(code), fill);
        if (!mipmap || s <= 1) {
            break;
        }
    }
}

Result3D TexelLevels3D::Lock(int level, Lock3D& lock) {
    if (!HasLevel(level)) {
        return kResultNotFound;
    }
    // The pointer is valid until the next Allocate. Rows are tightly packed: side 8, level 1, code
    // 0 gives a pitch of 4 * 2 = 8 bytes.
    lock.bits = levels[level].data();
    lock.pitch = (side >> level) * TexelBytes3D(code);
    return kResultOk;
}

void SetMessageBoxHook3D(
    std::function<int(const char* text, const char* caption, std::uint32_t flags)> hook) {
    Hook() = std::move(hook);
}

bool CallMessageBoxHook3D(const char* text, const char* caption, std::uint32_t flags, int& answer) {
    if (!Hook()) {
        return false;
    }
    answer = Hook()(text, caption, flags);
    return true;
}

}  // namespace platform
