#pragma once
// Base of every full-screen state of the game (title, menu, options, game, shop, ...).
// Exactly one screen is current; the screen manager (ScreenManager.h) ticks it once per
// frame and passes window events to it. Every screen is one object with static lifetime.
#include <cstdint>

#include "platform/Surface.h"

// The whole 800 x 600 display, the rectangle screens clear and copy their pictures over.
inline constexpr platform::Rect kWholeScreen{0, 0, 800, 600};

class Screen {
public:
    // Resets the screen stack's top: the screens are built before the program runs, so
    // the stack starts empty.
    Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    virtual ~Screen();

    // A typed character (Latin-1, with 13 for Enter and 8 for Backspace).
    virtual void OnChar(int character) = 0;
    // The class name, used in log lines only.
    virtual const char* GetName() = 0;
    // Loads the screen's pictures and creates its surfaces; also called on reactivation.
    virtual int InitSurface() = 0;
    // Releases the screen's surfaces: on leaving, on deactivation and at exit. Must be safe
    // to call repeatedly and with no surfaces present.
    virtual int ReleaseSurface() = 0;
    // Per-visit set-up when the screen becomes current; previous is the screen that was
    // current before (none for the first screen). Screens return 1.
    virtual int OnDisplay(Screen* previous, int argument) = 0;
    // One frame of input and drawing: 1 normally, 0 when it switched to another screen.
    virtual int Run() = 0;

    // Makes this screen current, remembering the current one on the stack. Returns 1.
    int Show(int argument);
    // Leaves this screen for the one on top of the stack. Returns 1.
    int Back(int argument);
    // Triangle wave over the frames shown: f mod period when (f / period) is odd, else
    // period - (f mod period). period must be positive.
    int Oscillate(int period) const;

    int FramesShown = 0;             // counted up before each Run; 0 when shown or returned to
    std::uint32_t LastCharTime = 0;  // TimeMs of the last typed character; 0 when shown
};
