#pragma once
// Scripted sessions: a program run driven by a script of timed events instead of a person.
//
// When the environment variable KR_SCRIPT names a script file, the clock becomes virtual
// (Clock.h) and the window's event pump (Window.h) takes its input from the script: each
// frame, the script's events for that frame are fed through the same translation as real
// SDL events, and real keyboard, mouse and focus events are ignored. A frame ends whenever
// the pump finds no event waiting; the virtual clock then advances by the frame step. The
// script format is described in Script.md beside this file.
//
// The script can also save the presented frame as a PNG file. The presentation layer
// provides the picture through SetFrameCaptureHook; without a hook a black frame of the
// window's size is saved.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Png.h"

namespace platform {

struct ScriptEvent {
    enum class Kind {
        KeyDown,    // scancode
        KeyUp,      // scancode
        Text,       // text (UTF-8)
        MouseMove,  // x, y
        MouseDown,  // button
        MouseUp,    // button
        FocusLost,
        FocusGained,
        Close,    // the window's close button
        Quit,     // a quit request from outside (as SIGTERM gives)
        Capture,  // text holds the PNG file name
        Report,   // text holds the file the state line is appended to
    };
    std::uint32_t frame = 0;
    Kind kind = Kind::Close;
    int scancode = 0;  // SDL scancode number
    int x = 0;
    int y = 0;
    int button = 0;  // 1 left, 2 middle, 3 right
    std::string text;
    int line = 0;  // line of the script it came from
};

struct Script {
    std::uint32_t stepMs = 16;        // virtual time per frame
    std::uint32_t startMs = 100000;   // virtual clock at the start of the run
    std::vector<ScriptEvent> events;  // sorted by frame, file order within a frame
};

// Parses script text. On failure returns false with a message naming the line.
bool ParseScript(std::string_view text, Script& out, std::string& error);

// Starts the session named by KR_SCRIPT. 0: no KR_SCRIPT (nothing changes); 1: started;
// -1: the script cannot be read or parsed (the reason goes to stderr).
int BeginScriptedSessionFromEnvironment();
// Starts a session from a parsed script: enables virtual time at script.startMs.
void BeginScriptedSession(Script script);
// Ends the session and returns the clock to real time.
void EndScriptedSession();
bool ScriptedSessionActive();

// The frame the session is in (0 for the first frame).
std::uint32_t ScriptFrame();
// Removes and returns the events of the current frame that were not yet taken, captures
// and reports excluded: those are carried out here, in script order, before the events
// are returned.
std::vector<ScriptEvent> TakeScriptFrameEvents();
// Ends the current frame: the frame number goes up by one and the clock by the step.
void EndScriptFrame();
// True when every event has been taken.
bool ScriptFinished();

// The presentation layer's view of the last presented frame. The hook fills `out` with
// the picture as the player saw it and returns true; false when there is none yet. It is
// called on the window thread, from inside PollEvent, only when a capture is due.
using FrameCaptureHook = std::function<bool(RgbaImage& out)>;
// Installs the hook (an empty function removes it).
void SetFrameCaptureHook(FrameCaptureHook hook);
// The last presented frame: the hook's picture, or an opaque black frame of the window's
// size when no hook is installed or the hook has none.
RgbaImage CaptureFrame();
// Saves CaptureFrame() as a PNG file; false (reason on stderr) when it cannot be written.
bool CaptureFrameToPng(const std::string& path);

// The program's state as one line of text (what a test of a whole run wants to check);
// called on the window thread, from inside PollEvent, only when a report is due.
using StateReportHook = std::function<std::string()>;
// Installs the hook (an empty function removes it).
void SetStateReportHook(StateReportHook hook);
// Appends "frame N: " and the hook's line (nothing after the colon without a hook) to the
// file; false (reason on stderr) when it cannot be written.
bool AppendStateReport(const std::string& path);

}  // namespace platform
