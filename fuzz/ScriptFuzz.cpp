// The scripted-session script parser.
#include <cstdint>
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
    } else if (error.empty()) {
        __builtin_trap();  // a failure names its line
    }
    return 0;
}
