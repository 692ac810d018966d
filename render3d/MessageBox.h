#pragma once
// The 3D layer's message box: a modal box over the game window (or a line on stderr when
// no display can show one). Returns the box's result, 1 for OK.
int r3d_MessageBox(const char* text, const char* caption, unsigned flags);

// Replaces the box, for tests; null restores the platform's box.
using R3dMessageBoxHook = int (*)(const char* text, const char* caption, unsigned flags);
void _r3d_SetMessageBoxHook(R3dMessageBoxHook hook);
