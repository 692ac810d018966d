#pragma once
// The 3D layer's error text: every failing r3d_ call leaves three lines behind (function
// name, failing call or broken rule, description of the DirectX result code), which the
// game shows in a message box. The buffer is never cleared; a later failure overwrites it.
#include <cstddef>
#include <cstdint>

// Capacity of the error buffer, terminator included; longer texts are cut.
inline constexpr std::size_t kR3dErrorBufferSize = 4096;

// Formats "function\nmessage\nr3d_ErrorText(code)\n" into the error buffer.
void r3d_SetError(const char* function, const char* message, std::uint32_t code);

// The text of the last failure (empty before the first one).
const char* r3d_GetErrorText();

// A constant English text for a DirectX result code: "" for 0, "Unrecognized error
// value." for every code the table does not know.
const char* r3d_ErrorText(std::uint32_t code);
