#pragma once
// The program's one top-level window and its event pump, standing in for a Win32 window
// with its message queue. Built on SDL2; nothing here exposes SDL types except the opaque
// native handle that other platform modules (the presentation) use.
//
// The pump turns SDL events into Events: focus changes into Activate (only on a change of
// state, like WM_ACTIVATEAPP), typed text into one Char per Latin-1 character (code points
// above 255 are dropped) with 13 and 8 synthesised from Enter and Backspace key-downs,
// repeats included (as WM_CHAR would give them), key and mouse changes, window moves, the
// close button and quit requests (SIGINT and SIGTERM arrive as quit requests through SDL).
// Size changes that follow each other in the queue (the steps of one drag) come out as one
// Size event with the last size.
// The pump also keeps the keyboard and mouse state that the input layer reads, so that
// scripted events (Script.h) drive it exactly as real ones do.
//
// Window thread only.
#include <cstdint>
#include <span>
#include <string>

struct SDL_Window;

namespace platform {

struct WindowSettings {
    std::string title;
    int width = 800;  // the picture's size; a full-screen window is scaled to the desktop
    int height = 600;
    bool fullscreen = true;  // desktop full screen, no mode switch
    bool opengl = false;     // the window is drawn by OpenGL (the 3D device)
    bool resizable = false;  // a windowed window the user may resize
    int minWidth = 0;        // smallest size the user may make it (resizable only)
    int minHeight = 0;
};

enum class EventType {
    Activate,   // active: 1 the application came to the foreground, 0 it left it
    Char,       // character: 1..255; keyData: bit 31 clear (a key going down)
    KeyDown,    // scancode, keycode, repeat
    KeyUp,      // scancode, keycode
    MouseMove,  // x, y
    MouseDown,  // button, x, y
    MouseUp,    // button, x, y
    Move,       // x, y: the window's new position on the desktop
    Size,       // x, y: the new client size; active: 0 minimised, 1 shown
    Close,      // the window's close button
    Quit,       // a quit request from outside the window (signal, session end)
};

struct Event {
    EventType type = EventType::Quit;
    int active = 0;
    int character = 0;
    std::uint32_t keyData = 0;
    int scancode = 0;  // SDL scancode number (USB usage order), 0..kScancodeCount-1
    int keycode = 0;   // SDL keycode of the key as the keyboard layout labels it
    bool repeat = false;
    int x = 0;
    int y = 0;
    int button = 0;  // 1 left, 2 middle, 3 right
};

constexpr int kScancodeCount = 512;

// Starts SDL's video and creates the window, shown. 1 on success, 0 on failure (the reason
// is in LastWindowError()). Events queued while the window appears are dropped: the
// application counts as active once the window is shown.
int OpenWindow(const WindowSettings& settings);
// Destroys the window (nothing when there is none).
void CloseWindow();
// Shuts SDL down completely (every subsystem). Safe to call at any time, on every exit path.
void ShutdownPlatform();
bool WindowOpen();
const std::string& LastWindowError();
// The picture size given to OpenWindow (800 x 600 before any window).
int WindowWidth();
int WindowHeight();
SDL_Window* NativeWindow();
// The window's client area on the desktop: position and size (all 0 without a window).
void WindowClientArea(int& x, int& y, int& width, int& height);

// Takes the next event; false when none is waiting. In a scripted session this is where the
// script's events enter, and a call that finds nothing waiting ends the frame.
bool PollEvent(Event& out);
// Lets the system see the program alive during long work outside the main loop: gathers
// the waiting events into the queue without taking any, so PollEvent still gets them all.
void PumpEvents();
// Blocks until an event is waiting (without taking it). Returns at once in a scripted
// session, where no real event is waited for.
void WaitEvent();

// The refresh rate in Hz of the display showing the window; 0 when there is no window or
// the driver does not say (headless drivers).
int DisplayRefreshRate();

void ShowMouseCursor(bool show);
// Keeps the display and the system from going to sleep while the game runs.
void KeepDisplayAwake();

// Keyboard state by SDL scancode: 1 while the key is down.
std::span<const std::uint8_t, kScancodeCount> KeyboardState();
struct MouseState {
    int x = 0;
    int y = 0;
    std::uint32_t buttons = 0;  // bit (button - 1) set while the button is down
};
MouseState GetMouseState();
// Puts the mouse cursor at x, y in the window (SetCursorPos); in a scripted session only the
// position GetMouseState reports moves.
void WarpMouse(int x, int y);

// The SDL scancode number for a key name as SDL spells it ("Left", "Space", "Return",
// "Left Ctrl", "PrintScreen"; case is ignored), or 0 when the name is unknown.
int ScancodeFromName(const std::string& name);

}  // namespace platform
