// The scripted-session script parser.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Script script;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::ParseScript(text, script, error)) {
        if (script.stepMs == 0)
            __builtin_trap();
        for (std::size_t i = 1; i < script.events.size(); ++i) {
            if (script.events[i - 1].frame > script.events[i].frame)
                __builtin_trap();  // events must come sorted by frame
        }
        // A line that gives a press and a release (press, click) must deliver the press
        // first.
        using K = platform::ScriptEvent::Kind;
        std::set<int> pressLines;
        for (const auto& ev : script.events) {
            if (ev.kind == K::KeyDown || ev.kind == K::MouseDown)
                pressLines.insert(ev.line);
        }
        std::set<int> pressed;
        for (const auto& ev : script.events) {
            if (ev.kind == K::KeyDown || ev.kind == K::MouseDown)
                pressed.insert(ev.line);
            if ((ev.kind == K::KeyUp || ev.kind == K::MouseUp) && pressLines.count(ev.line) &&
                !pressed.count(ev.line))
                __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();  // a failure names its line
    }
    return 0;
}
