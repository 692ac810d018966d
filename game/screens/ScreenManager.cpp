#include "game/screens/ScreenManager.h"

#include <array>

#include "Engine/Input.h"
#include "Engine/Log.h"
#include "platform/Clock.h"

namespace {

std::array<Screen*, kScreenStackSize> stack{};
int top = 0;
Screen* current = nullptr;

const char* NameOf(Screen* s) {
    return s ? s->GetName() : "none";
}

// Pushes a previous screen. A full stack drops its oldest entry above entry 1, so "none"
// and the first screen (the title) stay at the bottom for ResetToRootScreen.
void Push(Screen* s) {
    if (top >= kScreenStackSize) {
        LogPrint("Screen stack full, dropping %s\n", NameOf(stack[2]));
        for (int i = 2; i + 1 < kScreenStackSize; ++i) stack[i] = stack[i + 1];
        top = kScreenStackSize - 1;
    }
    stack[top++] = s;
}

}  // namespace

Screen::Screen() {
    top = 0;
}

// The current screen's surfaces were released by CloseScreens; at static destruction the
// graphics layer is gone, so nothing is released here.
Screen::~Screen() = default;

int Screen::Show(int argument) {
    FramesShown = 0;
    LastCharTime = 0;
    Screen* previous = current;
    Push(previous);
    if (previous)
        previous->ReleaseSurface();
    current = this;
    LogPrint("Call %s::OnDisplay()\n", GetName());
    OnDisplay(previous, argument);
    LogPrint("Call %s::InitSurface()\n", GetName());
    InitSurface();
    LogPrint("Screen switched to %s\n\n", GetName());
    return 1;
}

int Screen::Back(int argument) {
    // Returning needs a real screen below; the bottom entry is "none".
    if (top <= 0 || stack[top - 1] == nullptr) {
        LogPrint("Screen stack empty, staying on %s\n", NameOf(current));
        return 1;
    }
    FramesShown = 0;
    LastCharTime = 0;
    ReleaseSurface();
    current = stack[--top];
    stack[top] = nullptr;
    LogPrint("%s::OnDisplay()\n", current->GetName());
    current->OnDisplay(this, argument);
    LogPrint("%s::InitSurface()\n", current->GetName());
    current->InitSurface();
    LogPrint("Screen switched to %s\n", current->GetName());
    return 1;
}

int Screen::Oscillate(int period) const {
    const int f = FramesShown;
    return (f / period) % 2 != 0 ? f % period : period - f % period;
}

void SwitchToScreen(Screen* screen, int argument) {
    // A key or button that led here must not act again on the next screen.
    ClearPressedKeys();
    ClearJoystickButtons();
    if (screen && screen != current)
        screen->Show(argument);
}

void ResetToRootScreen() {
    if (top < 2 || stack[1] == nullptr) {
        LogPrint("No root screen to return to\n");
        return;
    }
    Screen* old = current;
    if (old)
        old->ReleaseSurface();
    Screen* root = stack[1];
    current = root;
    root->ReleaseSurface();
    LogPrint("%s::InitSurface()\n", root->GetName());
    root->InitSurface();
    LogPrint("%s::OnDisplay()\n", root->GetName());
    root->OnDisplay(old, 0);
    LogPrint("Screen switched to %s\n", root->GetName());
    for (int i = 1; i < top; ++i) stack[i] = nullptr;
    top = 1;
    root->LastCharTime = 0;
    root->FramesShown = 0;
}

void DispatchChar(int character, std::uint32_t keyData) {
    if (current && (keyData & 0x80000000u) == 0) {
        current->LastCharTime = platform::TimeMs();
        current->OnChar(character);
    }
}

void SetScreenActive(int active) {
    if (!current)
        return;
    if (active) {
        current->InitSurface();
    } else {
        current->ReleaseSurface();
    }
}

void TickScreen() {
    if (!current)
        return;
    ++current->FramesShown;
    current->Run();
}

void CloseScreens() {
    if (current)
        current->ReleaseSurface();
    current = nullptr;
    stack.fill(nullptr);
    top = 0;
}

Screen* CurrentScreen() {
    return current;
}

int ScreenStackTop() {
    return top;
}

Screen* ScreenStackEntry(int i) {
    return i >= 0 && i < top ? stack[static_cast<std::size_t>(i)] : nullptr;
}
