// Media subcommands: look up a text-table value, step an animation through time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/AnimationSet.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/TextTable.h"
#include "platform/Clock.h"
#include "platform/Video.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

int Text(std::span<char* const> args) {
    TextTable table;
    if (!table.Load(args[0])) {
        std::fprintf(stderr, "kr2data text: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    char16_t key[TextTable::kKeyChars];
    WidenString(args[1], key);
    std::printf("%s\n", Utf16ToUtf8(table.Get(key)).c_str());
    // The value is printed either way; the exit code tells a script whether the key was really in
    // the table.
    return table.FindIndex(key) >= 0 ? kOk : kFailed;
}

// Loads the set with a memory display, so its sheets are real surfaces; then starts the
// animation at time 0 and advances it once per millisecond (the name is given only at the
// start, so follow-ups show), printing the state at each requested time.
int Anim(std::span<char* const> args) {
    std::vector<long> times;
    long last = 0;
    // Times start at the third argument. They are all checked before any graphics are set up, and
    // last becomes the end of the simulation.
    for (std::size_t i = 2; i < args.size(); ++i) {
        char* end = nullptr;
        const long t = std::strtol(args[i], &end, 10);
        // end == args[i] means no digits were read, and a nonzero *end means something follows the
        // number, as in "10ms".
        if (end == args[i] || *end || t < 0 || t > 3600000) {
            std::fprintf(stderr, "kr2data anim: '%s' is not a time in ms (0..3600000)\n", args[i]);
            return kUsage;
        }
        times.push_back(t);
        last = std::max(last, t);
    }
    // The memory device has to be set before Graphics::Init, which is the call that picks it up.
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    Graphics::Init(800, 600, 0, 0);
    std::string dir = args[0];
    // Keeps the closing slash: "art/hero.ani" gives "art/", and a bare file name gives an empty
    // folder.
    const auto slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    int status = kOk;
    {
        // The set lives in its own block so that it is destroyed, along with the surfaces it
        // holds, before Graphics::Release.
        auto set = std::make_unique<AnimationSet>();
        if (!set->Load(dir.c_str(), args[0])) {
            std::fprintf(stderr, "kr2data anim: cannot read '%s'\n", args[0]);
            status = kFailed;
        } else if (!set->FindAnimation(args[1])) {
            std::fprintf(stderr, "kr2data anim: no animation '%s'\n", args[1]);
            status = kFailed;
        } else {
            // The clock is virtual and moves only by the 1 ms step at the end of the loop, so the
            // result does not depend on the machine's speed.
            platform::EnableVirtualTime(0);
            AnimationState state{};
            // One slot for each requested time: the times may come unsorted or repeated, and the
            // output still follows the order of the arguments. "100 0 100" prints three lines, the
            // first and last alike.
            std::vector<std::string> lines(times.size());
            for (long t = 0; t <= last; ++t) {
                // Advance also runs for the milliseconds nobody asked about, because state carries
                // over from one step to the next.
                set->Advance(state, t == 0 ? args[1] : nullptr);
                for (std::size_t i = 0; i < times.size(); ++i) {
                    if (times[i] != t)
                        continue;
                    const AnimationEvent* e = set->GetFrameRecord(state);
                    char line[160];
                    std::snprintf(line, sizeof line, "%ld\t%s\tframe %d", t,
                                  set->animations[state.animation].name, state.frame);
                    lines[i] = line;
                    if (e->name[0]) {
                        std::snprintf(line, sizeof line, "\tevent %s %d %d %d", e->name,
                                      e->values[0], e->values[1], e->values[2]);
                        lines[i] += line;
                    }
                }
                platform::AdvanceVirtualTime(1);
            }
            for (const std::string& l : lines) std::printf("%s\n", l.c_str());
        }
    }
    Graphics::Release();
    return status;
}

const Registration textCommand({"text", "FILE KEY",
                                "prints the text-table value of KEY (UTF-8); '###' when absent", 2,
                                Text});
// -3 means at least three arguments: the file, the animation and one time.
const Registration animCommand({"anim", "FILE ANIMATION MS...",
                                "prints the animation, frame and event at each time after start",
                                -3, Anim});

}  // namespace
}  // namespace kr2data
