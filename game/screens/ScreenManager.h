#pragma once
// The current screen and the stack of previous ones. Forward moves push the current screen
// (SwitchToScreen, Screen::Show), Screen::Back pops it, ResetToRootScreen returns to the
// first screen shown (the title). Window thread only; TickScreen may be re-entered from a
// loading callback while a screen's Run is on the call stack.
#include <cstdint>

#include "game/screens/Screen.h"

constexpr int kScreenStackSize = 16;

// Makes screen current through Screen::Show(argument), unless it is current already.
void SwitchToScreen(Screen* screen, int argument);
// Releases the current screen, makes stack entry 1 current and keeps only entry 0.
void ResetToRootScreen();
// A typed character: reaches the current screen when bit 31 of keyData is clear.
void DispatchChar(int character, std::uint32_t keyData);
// Window activation: the current screen's InitSurface when active, ReleaseSurface otherwise.
void SetScreenActive(int active);
// One frame of the current screen.
void TickScreen();
// At exit: releases the current screen's surfaces; afterwards no screen is current and the
// stack is empty.
void CloseScreens();

Screen* CurrentScreen();
int ScreenStackTop();
// Entry i of the stack (0 <= i < ScreenStackTop()); none outside.
Screen* ScreenStackEntry(int i);
