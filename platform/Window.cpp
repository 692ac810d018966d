/*
 * Turns SDL's events into one queue that PollEvent hands out an event at a time, and owns the SDL
 * window they come from. Real and scripted events both pass through Translate, which first updates
 * the shared key, mouse or activation state and then appends to the queue, so that state can be
 * ahead of the events the program has taken. PollEvent serves the queue first, then the script's
 * events, then everything SDL holds, and answers false only when all three are empty. OpenWindow
 * has to come before real events can arrive, and it starts with an empty queue and cleared state.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "platform/DisplayLoss.h"
#include "platform/Script.h"

namespace platform {
namespace {

// The window is released by CloseWindow or ShutdownPlatform, never by an exit handler:
// destroying it after the display is gone would wait for ever on the dead connection.
SDL_Window* window = nullptr;
// Kept from the last OpenWindow call, even when that call failed or the window has since been
// closed, so the size functions have an answer at any time.
WindowSettings current;
std::string lastError;
// Translated events not yet taken, oldest first. Push adds at the back and may overwrite the last
// entry; TakePending removes from the front.
std::deque<Event> pending;
// The activation the program was last told about; PushActivate compares against it to report
// changes only.
bool appActive = false;
// KeyboardState hands out a view of this array, not a copy, so a span the caller keeps shows later
// key changes too.
std::array<std::uint8_t, kScancodeCount> keys{};
MouseState mouse;

// Only neighbouring size events of a shown window merge: 810x600, 820x600 and 830x600 in a row
// leave one event with 830x600, but a move in between keeps both sides. A minimise (active 0)
// neither replaces the entry before it nor is replaced by the next, so the program still sees it.
void Push(const Event& e) {
    // The size changes of one drag arrive as a burst: one event carries the burst's last
    // size, so the program handles (and asks about) a resize once, not once per step.
    if (e.type == EventType::Size && e.active && !pending.empty() &&
        pending.back().type == EventType::Size && pending.back().active) {
        pending.back() = e;
        return;
    }
    pending.push_back(e);
}

void PushChar(int character) {
    Event e;
    e.type = EventType::Char;
    e.character = character;
    e.keyData = 0;  // bit 31 clear: a key going down
    Push(e);
}

// OpenWindow sets appActive itself, so a focus gain that arrives just after the window opens
// produces no event.
void PushActivate(bool active) {
    if (active == appActive)
        return;  // like WM_ACTIVATEAPP: only changes are reported
    appActive = active;
    Event e;
    e.type = EventType::Activate;
    e.active = active ? 1 : 0;
    Push(e);
}

// One Char per code point of the UTF-8 text that fits a byte; malformed bytes and code
// points above 255 are dropped.
void PushTextChars(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned c = *p;
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            ++p;  // a stray continuation or invalid lead byte
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The text's closing zero is not a continuation byte either, so a sequence cut short
            // stops here and p never passes the end. The byte that broke the sequence is not
            // consumed; the outer loop reads it as the start of a new character.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 0x29 gives
            // 0xE9, character 233.
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        // The check comes after the whole sequence is read, so a character such as the euro sign
        // (E2 82 AC, 0x20AC) disappears as one and leaves no stray bytes behind.
        if (ok && cp >= 1 && cp <= 0xFF)
            PushChar(static_cast<int>(cp));
    }
}

// Focus changes count as input because they become Activate events. Size, move, close and quit
// events are not in the list and still get through during a scripted session.
bool IsInputEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return true;
        case SDL_WINDOWEVENT:
            return e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                   e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        default:
            return false;
    }
}

// The one translation every event goes through, real or scripted.
void Translate(const SDL_Event& e, bool scripted) {
    // A scripted session owns the input: real input would make runs differ.
    if (!scripted && ScriptedSessionActive() && IsInputEvent(e))
        return;
    switch (e.type) {
        case SDL_QUIT: {
            Event q;
            q.type = EventType::Quit;
            Push(q);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: {
                    Event c;
                    c.type = EventType::Close;
                    Push(c);
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    PushActivate(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    PushActivate(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: {
                    Event s;
                    s.type = EventType::Size;
                    s.active = e.window.event == SDL_WINDOWEVENT_MINIMIZED ? 0 : 1;
                    // Of these four events only the size change carries the size in its data
                    // fields, so the window is asked for all of them. Without a window x and y
                    // stay 0.
                    if (window)
                        SDL_GetWindowSize(window, &s.x, &s.y);
                    Push(s);
                    break;
                }
                case SDL_WINDOWEVENT_MOVED: {
                    Event m;
                    m.type = EventType::Move;
                    m.x = e.window.data1;
                    m.y = e.window.data2;
                    Push(m);
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int sc = e.key.keysym.scancode;
            // The scancode indexes keys, so one outside the array must not get past here. 0 is
            // SDL's unknown key and is dropped as well.
            if (sc <= 0 || sc >= kScancodeCount)
                break;
            const bool down = e.type == SDL_KEYDOWN;
            keys[static_cast<std::size_t>(sc)] = down ? 1 : 0;
            Event k;
            k.type = down ? EventType::KeyDown : EventType::KeyUp;
            k.scancode = sc;
            k.keycode = static_cast<int>(e.key.keysym.sym);
            k.repeat = e.key.repeat != 0;
            // Queued before any Char the key causes, so the program sees KeyDown first and the
            // character after it.
            Push(k);
            // SDL gives no text for these keys; WM_CHAR did.
            if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))
                PushChar(13);
            if (down && sc == SDL_SCANCODE_BACKSPACE)
                PushChar(8);
            break;
        }
        case SDL_TEXTINPUT:
            PushTextChars(e.text.text);
            break;
        case SDL_MOUSEMOTION: {
            mouse.x = e.motion.x;
            mouse.y = e.motion.y;
            Event m;
            m.type = EventType::MouseMove;
            m.x = mouse.x;
            m.y = mouse.y;
            Push(m);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = e.button.button;
            // SDL counts buttons from 1 and the mask has 32 bits, so the range keeps the shift
            // within 0 to 31. Button 3 sets bit 2, value 4.
            if (b < 1 || b > 32)
                break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const std::uint32_t bit = 1u << (b - 1);
            mouse.buttons = down ? (mouse.buttons | bit) : (mouse.buttons & ~bit);
            mouse.x = e.button.x;
            mouse.y = e.button.y;
            Event m;
            m.type = down ? EventType::MouseDown : EventType::MouseUp;
            m.button = b;
            m.x = mouse.x;
            m.y = mouse.y;
            Push(m);
            break;
        }
        default:
            break;
    }
}

// Builds the SDL events a scripted event stands for.
std::vector<SDL_Event> ToSdlEvents(const ScriptEvent& s) {
    std::vector<SDL_Event> out;
    SDL_Event e;
    // Fields not filled in below must read as zero: Translate looks at key.repeat, for example,
    // and a scripted key press is no repeat.
    SDL_zero(e);
    const Uint32 windowId = window ? SDL_GetWindowID(window) : 0;
    switch (s.kind) {
        case ScriptEvent::Kind::KeyDown:
        case ScriptEvent::Kind::KeyUp:
            e.type = s.kind == ScriptEvent::Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = windowId;
            e.key.state = s.kind == ScriptEvent::Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = static_cast<SDL_Scancode>(s.scancode);
            e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(s.scancode));
            out.push_back(e);
            break;
        case ScriptEvent::Kind::Text: {
            // SDL carries text in pieces of at most 31 bytes, cut between characters.
            std::size_t i = 0;
            const std::string& t = s.text;
            while (i < t.size()) {
                // One byte is held back for the closing zero, which SDL_zero has already put there
                // and PushTextChars needs to stop.
                std::size_t n = std::min<std::size_t>(t.size() - i, sizeof e.text.text - 1);
                // Shortens the piece while the next one would begin inside a character. With 30
                // letters and then a two-byte character, n starts at 31, byte 31 is a
                // continuation, and n drops to 30, so the character opens the next piece.
                while (n > 0 && i + n < t.size() &&
                       (static_cast<unsigned char>(t[i + n]) & 0xC0) == 0x80) {
                    --n;
                }
                // Reached only with malformed text, a run of continuation bytes that fills the
                // piece. Taking one byte keeps i moving, so the loop ends.
                if (n == 0)
                    n = 1;
                SDL_Event te;
                SDL_zero(te);
                te.type = SDL_TEXTINPUT;
                te.text.windowID = windowId;
                SDL_memcpy(te.text.text, t.data() + i, n);
                out.push_back(te);
                i += n;
            }
            break;
        }
        case ScriptEvent::Kind::MouseMove:
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = windowId;
            e.motion.x = s.x;
            e.motion.y = s.y;
            // Measured from the position the previous event left, which Translate has not yet
            // changed for this one.
            e.motion.xrel = s.x - mouse.x;
            e.motion.yrel = s.y - mouse.y;
            e.motion.state = mouse.buttons;
            out.push_back(e);
            break;
        case ScriptEvent::Kind::MouseDown:
        case ScriptEvent::Kind::MouseUp:
            e.type =
                s.kind == ScriptEvent::Kind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = windowId;
            e.button.button = static_cast<Uint8>(s.button);
            e.button.state = s.kind == ScriptEvent::Kind::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            // A button event happens wherever the mouse was last moved to; only s.button is taken
            // from the script event.
            e.button.x = mouse.x;
            e.button.y = mouse.y;
            out.push_back(e);
            break;
        case ScriptEvent::Kind::FocusLost:
        case ScriptEvent::Kind::FocusGained:
        case ScriptEvent::Kind::Close:
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = windowId;
            e.window.event = s.kind == ScriptEvent::Kind::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST
                             : s.kind == ScriptEvent::Kind::FocusGained
                                 ? SDL_WINDOWEVENT_FOCUS_GAINED
                                 : SDL_WINDOWEVENT_CLOSE;
            out.push_back(e);
            break;
        case ScriptEvent::Kind::Quit:
            e.type = SDL_QUIT;
            out.push_back(e);
            break;
        case ScriptEvent::Kind::Capture:
        case ScriptEvent::Kind::Report:
            break;  // carried out by the script module
    }
    return out;
}

// Leaves out untouched when the queue is empty.
bool TakePending(Event& out) {
    if (pending.empty())
        return false;
    out = pending.front();
    pending.pop_front();
    return true;
}

}  // namespace

// An earlier window is closed first, so a failure leaves no window at all rather than the old one.
int OpenWindow(const WindowSettings& settings) {
    CloseWindow();
    current = settings;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lastError = SDL_GetError();
        return 0;
    }
    WatchForLostDisplay();
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (settings.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (settings.opengl)
        flags |= SDL_WINDOW_OPENGL;
    if (settings.resizable && !settings.fullscreen)
        flags |= SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                              SDL_WINDOWPOS_UNDEFINED, settings.width, settings.height, flags);
    if (!window) {
        lastError = SDL_GetError();
        return 0;
    }
    // Both minimums have to be positive to take effect; SDL accepts no zero size here.
    if (settings.resizable && settings.minWidth > 0 && settings.minHeight > 0)
        SDL_SetWindowMinimumSize(window, settings.minWidth, settings.minHeight);
    // SDL sends typed characters as SDL_TEXTINPUT only while text input is on, and nearly all Char
    // events come from there.
    SDL_StartTextInput();
    // The window's appearance may queue focus and exposure events; the application counts
    // as active once the window is shown, so they carry nothing new. Quit requests stay.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    pending.clear();
    appActive = true;
    // CloseWindow leaves this state alone, so without the reset a key held when an earlier window
    // closed would still read as down.
    keys.fill(0);
    mouse = MouseState{};
    return 1;
}

// Events not yet taken go with the window, a waiting Quit included. The settings, the last error
// and the key and mouse state are left as they are.
void CloseWindow() {
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
    pending.clear();
}

// The window goes before SDL_Quit, while its handle is still valid, and WindowOpen then answers
// false.
void ShutdownPlatform() {
    CloseWindow();
    SDL_Quit();
}

bool WindowOpen() {
    return window != nullptr;
}

const std::string& LastWindowError() {
    return lastError;
}

// The size asked for, not followed when the user resizes the window; WindowClientArea gives the
// present one.
int WindowWidth() {
    return current.width;
}
int WindowHeight() {
    return current.height;
}

SDL_Window* NativeWindow() {
    return window;
}

void WindowClientArea(int& x, int& y, int& width, int& height) {
    x = y = width = height = 0;
    if (!window)
        return;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
}

bool PollEvent(Event& out) {
    if (TakePending(out))
        return true;
    if (ScriptedSessionActive()) {
        for (const ScriptEvent& s : TakeScriptFrameEvents()) {
            // Each scripted event is translated before the next is built, because ToSdlEvents
            // reads the mouse position: a move to 100, 50 followed by a press gives a press at
            // 100, 50.
            for (const SDL_Event& e : ToSdlEvents(s)) Translate(e, true);
        }
        if (TakePending(out))
            return true;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // Everything SDL holds is translated first, so that a burst of size changes merges.
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e, false);
        if (TakePending(out))
            return true;
    }
    // A caller that loops until PollEvent returns false therefore ends one script frame per loop.
    if (ScriptedSessionActive())
        EndScriptFrame();
    return false;
}

// The events wait in SDL's own queue untranslated, so the key and mouse state does not move until
// PollEvent runs.
void PumpEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_PumpEvents();
}

// The translated queue is checked first because SDL knows nothing of it and would block although
// an event is ready. The null argument makes SDL leave the event it waited for in its queue.
void WaitEvent() {
    if (!pending.empty() || ScriptedSessionActive())
        return;
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEvent(nullptr);
}

int DisplayRefreshRate() {
    if (!window)
        return 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void ShowMouseCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void KeepDisplayAwake() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_DisableScreenSaver();
}

std::span<const std::uint8_t, kScancodeCount> KeyboardState() {
    return keys;
}

MouseState GetMouseState() {
    return mouse;
}

// The stored position changes at once, so GetMouseState is right immediately after the call,
// before any motion event for the move has been polled. No event is pushed from here.
void WarpMouse(int x, int y) {
    mouse.x = x;
    mouse.y = y;
    if (window && !ScriptedSessionActive())
        SDL_WarpMouseInWindow(window, x, y);
}

int ScancodeFromName(const std::string& name) {
    SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    return sc == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<int>(sc);
}

}  // namespace platform
