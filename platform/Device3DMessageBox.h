#pragma once
// Internal to the 3D device back ends: the test hook of message boxes.
#include <cstdint>

namespace platform {

// True when a hook is set; its answer goes to answer.
bool CallMessageBoxHook3D(const char* text, const char* caption, std::uint32_t flags, int& answer);

}  // namespace platform
