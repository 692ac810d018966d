#pragma once
// The OpenGL 2.1 compatibility back end of the 3D device, over an SDL2 window.
//
// The back buffer is an off-screen framebuffer object (RGBA8 colour texture and a 24-bit
// depth buffer), so its content survives a present; presenting copies (and stretches) it
// into the window. The back buffer is locked in pixel code 4 (0x00RRGGBB). Textures keep a
// CPU copy in their exact format, uploaded with the matching packed type. Lighting, fog,
// blending and the colour key use the fixed-function pipeline set up as Direct3D 6's
// defaults: clockwise front faces culled counter-clockwise, depth test LESSEQUAL with depth
// writes on (blended triangles included), texture colour times lit diffuse, texture alpha.
//
// Full screen: losing the window focus marks the surfaces lost (as DirectDraw would) until
// RestoreAllSurfaces. Works under SDL's offscreen video driver (EGL, Mesa llvmpipe).
#include <memory>

#include "platform/Device3D.h"

namespace platform {

std::unique_ptr<Device3D> CreateDevice3DGl();

// Posts a focus-lost event for the window of the current OpenGL context, as a scripted
// session's "focus lost" does, and pumps the events.
void PostFocusLost3D();

}  // namespace platform
