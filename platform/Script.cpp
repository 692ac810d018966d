/*
 * Turns script text into a list of events ordered by frame and plays that list back through one
 * session shared by the whole module. ParseScript builds the list, and BeginScriptedSession stores
 * it and switches the clock to virtual time. From then on the caller alternates
 * TakeScriptFrameEvents, which hands out what is due, with EndScriptFrame, which moves frame
 * number and clock on together. Captures and reports are carried out during the take, through
 * hooks that other code installs.
 */
#include "platform/Script.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Window.h"

namespace platform {
namespace {

// next is the index of the first event not yet taken. It only moves forward, which works because
// ParseScript leaves the events sorted by frame.
struct Session {
    bool active = false;
    Script script;
    std::size_t next = 0;
    std::uint32_t frame = 0;
};

Session session;
// The hooks live outside Session, so resetting the session at begin or end leaves them installed.
FrameCaptureHook captureHook;
StateReportHook reportHook;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word; the rest keeps its inner blanks.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
    return word;
}

// Succeeds only when the whole view is a number: from_chars stops at the x of "12x", and the
// pointer check then rejects it. Signs, leading blanks and values too large for 32 bits fail as
// well.
bool ParseU32(std::string_view s, std::uint32_t& out) {
    if (s.empty())
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && ptr == s.data() + s.size();
}

bool ParseInt(std::string_view s, int& out) {
    if (s.empty())
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && ptr == s.data() + s.size();
}

// Leaves out untouched when the name is unknown.
bool ParseButton(std::string_view s, int& out) {
    if (s == "left" || s == "1") {
        out = 1;
    } else if (s == "middle" || s == "2") {
        out = 2;
    } else if (s == "right" || s == "3") {
        out = 3;
    } else {
        return false;
    }
    return true;
}

// The result is constantly false, so a parse step can report and leave in one return statement.
bool Fail(std::string& error, int line, const std::string& message) {
    error = "line " + std::to_string(line) + ": " + message;
    return false;
}

}  // namespace

bool ParseScript(std::string_view text, Script& out, std::string& error) {
    // Clears what the caller had in out. After a failure out holds the events parsed up to the bad
    // line, so it should be used only on success.
    out = Script{};
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before blank lines and comments are skipped, so messages give the line as an
        // editor shows it.
        ++lineNo;
        // Drops the carriage return of a CRLF ending. Trim removes just blanks and tabs, so it
        // would otherwise stay on the last argument.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view rest = Trim(line);
        if (rest.empty() || rest.front() == '#')
            continue;

        std::string_view first = NextWord(rest);
        if (first == "step" || first == "start") {
            // step and start hold for the whole run wherever they stand in the script; a later one
            // replaces an earlier one.
            std::uint32_t value = 0;
            if (!ParseU32(Trim(rest), value))
                return Fail(error, lineNo, "expected a number");
            if (first == "step") {
                if (value == 0)
                    return Fail(error, lineNo, "the frame step must be at least 1 ms");
                out.stepMs = value;
            } else {
                out.startMs = value;
            }
            continue;
        }

        ScriptEvent ev;
        ev.line = lineNo;
        if (!ParseU32(first, ev.frame))
            return Fail(error, lineNo, "expected a frame number, step or start");
        std::string_view command = NextWord(rest);
        // The argument text starts after one separating blank.
        std::string_view args = rest.empty() ? rest : rest.substr(1);

        using K = ScriptEvent::Kind;
        // press and click release in the next frame, which must not wrap round to frame 0.
        if ((command == "press" || command == "click") && ev.frame == UINT32_MAX)
            return Fail(error, lineNo, "the release would fall after the last frame");
        if (command == "keydown" || command == "keyup" || command == "press") {
            // The whole remainder is the name, so key names with blanks inside work.
            std::string name(Trim(args));
            ev.scancode = ScancodeFromName(name);
            if (ev.scancode == 0)
                return Fail(error, lineNo, "unknown key name '" + name + "'");
            ev.kind = command == "keyup" ? K::KeyUp : K::KeyDown;
            out.events.push_back(ev);
            if (command == "press") {
                // The release is a copy with the same scancode: a press at frame 10 becomes
                // KeyDown at 10 and KeyUp at 11.
                ScriptEvent up = ev;
                up.kind = K::KeyUp;
                up.frame = ev.frame + 1;
                out.events.push_back(up);
            }
        } else if (command == "text") {
            ev.kind = K::Text;
            // Not trimmed, so extra leading blanks are typed too: "5 text  hi" gives " hi" with
            // one blank. Trailing blanks are already gone, cut when the line was trimmed.
            ev.text = std::string(args);
            out.events.push_back(ev);
        } else if (command == "mousemove" || command == "click") {
            std::string_view a = args;
            // The || evaluates left to right, so the first word goes to x and the second to y. A
            // missing word is empty, which ParseInt refuses.
            if (!ParseInt(NextWord(a), ev.x) || !ParseInt(NextWord(a), ev.y)) {
                return Fail(error, lineNo, "expected X and Y");
            }
            // A click also starts with this move, so the pointer is at the position before the
            // button goes down.
            ev.kind = K::MouseMove;
            out.events.push_back(ev);
            if (command == "click") {
                std::string_view b = NextWord(a);
                // A click that names no button uses the left one.
                int button = 1;
                if (!b.empty() && !ParseButton(b, button))
                    return Fail(error, lineNo, "unknown mouse button");
                ScriptEvent down = ev;
                down.kind = K::MouseDown;
                down.button = button;
                out.events.push_back(down);
                ScriptEvent up = down;
                up.kind = K::MouseUp;
                up.frame = ev.frame + 1;
                out.events.push_back(up);
            }
            // For mousemove this catches a third word; for click, anything after the button.
            if (!Trim(a).empty())
                return Fail(error, lineNo, "unexpected text after the arguments");
        } else if (command == "mousedown" || command == "mouseup") {
            if (!ParseButton(Trim(args), ev.button))
                return Fail(error, lineNo, "unknown mouse button");
            ev.kind = command == "mousedown" ? K::MouseDown : K::MouseUp;
            out.events.push_back(ev);
        } else if (command == "focus") {
            std::string_view what = Trim(args);
            if (what == "lost") {
                ev.kind = K::FocusLost;
            } else if (what == "gained") {
                ev.kind = K::FocusGained;
            } else {
                return Fail(error, lineNo, "expected 'focus lost' or 'focus gained'");
            }
            out.events.push_back(ev);
        } else if (command == "close" || command == "quit") {
            if (!Trim(args).empty())
                return Fail(error, lineNo, "unexpected text after the command");
            ev.kind = command == "close" ? K::Close : K::Quit;
            out.events.push_back(ev);
        } else if (command == "capture" || command == "report") {
            ev.text = std::string(Trim(args));
            if (ev.text.empty())
                return Fail(error, lineNo, "expected a file name");
            ev.kind = command == "capture" ? K::Capture : K::Report;
            out.events.push_back(ev);
        } else {
            return Fail(error, lineNo, "unknown command '" + std::string(command) + "'");
        }
    }
    // Sorting is needed because lines may come in any order and releases are pushed early: a press
    // at 10 followed by a text at 10 yields frames 10, 11, 10. Stability keeps file order within a
    // frame, so a key goes down before text written after it.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

int BeginScriptedSessionFromEnvironment() {
    const char* path = std::getenv("KR_SCRIPT");
    // An empty variable counts as not set.
    if (!path || !*path)
        return 0;
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "KR_SCRIPT: can't read %s\n", path);
        return -1;
    }
    Script script;
    std::string error;
    // The view borrows from bytes, which must live until parsing ends. Events copy their text, so
    // the script does not depend on it afterwards.
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!ParseScript(text, script, error)) {
        std::fprintf(stderr, "KR_SCRIPT %s: %s\n", path, error.c_str());
        return -1;
    }
    BeginScriptedSession(std::move(script));
    return 1;
}

void BeginScriptedSession(Script script) {
    // Starting over a running session is allowed: position and frame go back to 0 before the new
    // script moves in.
    session = Session{};
    session.script = std::move(script);
    session.active = true;
    // Reads the start time from the session, since the parameter has been moved from.
    EnableVirtualTime(session.script.startMs);
}

void EndScriptedSession() {
    session = Session{};
    DisableVirtualTime();
}

bool ScriptedSessionActive() {
    return session.active;
}

std::uint32_t ScriptFrame() {
    return session.frame;
}

std::vector<ScriptEvent> TakeScriptFrameEvents() {
    std::vector<ScriptEvent> out;
    if (!session.active)
        return out;
    const auto& events = session.script.events;
    // The comparison is <= so that events of a frame that ended without a take are delivered late
    // instead of blocking the rest. A second call in the same frame finds nothing more.
    while (session.next < events.size() && events[session.next].frame <= session.frame) {
        // next advances before the event is acted on, so a capture or report that fails is not
        // tried again. The hooks must not begin or end a session here, because ev refers into the
        // stored script.
        const ScriptEvent& ev = events[session.next++];
        if (ev.kind == ScriptEvent::Kind::Capture) {
            CaptureFrameToPng(ev.text);
        } else if (ev.kind == ScriptEvent::Kind::Report) {
            AppendStateReport(ev.text);
        } else {
            out.push_back(ev);
        }
    }
    return out;
}

void EndScriptFrame() {
    if (!session.active)
        return;
    // Both move together, so frame N runs at startMs + N * stepMs: with the defaults, frame 3 is
    // at 100048 ms.
    ++session.frame;
    AdvanceVirtualTime(session.script.stepMs);
}

bool ScriptFinished() {
    // Also true with no session, since the event list is then empty. Events taken in the current
    // frame count as done even before that frame ends.
    return session.next >= session.script.events.size();
}

void SetFrameCaptureHook(FrameCaptureHook hook) {
    captureHook = std::move(hook);
}

RgbaImage CaptureFrame() {
    RgbaImage image;
    // The hook's picture is used only if its buffer holds exactly four bytes per pixel; 640 by 480
    // needs 1228800. Anything else falls through to the black frame, which overwrites what the
    // hook left.
    if (captureHook && captureHook(image) && image.width > 0 && image.height > 0 &&
        image.pixels.size() ==
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        return image;
    }
    image.width = WindowWidth();
    image.height = WindowHeight();
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    // Alpha is the fourth byte of each pixel, so bytes 3, 7, 11 and so on make the black opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

bool CaptureFrameToPng(const std::string& path) {
    if (!WritePng(path, CaptureFrame())) {
        std::fprintf(stderr, "capture: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

void SetStateReportHook(StateReportHook hook) {
    reportHook = std::move(hook);
}

bool AppendStateReport(const std::string& path) {
    std::string line = "frame " + std::to_string(session.frame) + ":";
    if (reportHook)
        line += " " + reportHook();
    line += "\n";
    // Opened for appending and closed for each report, so earlier lines stay and the file is
    // created when missing.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // Buffered data may reach the disk only at fclose, so its failure counts as a failed write.
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "report: can't write %s\n", path.c_str());
    return ok;
}

}  // namespace platform
