// Sprite table subcommand: print a sprite rectangle file as the game reads it.
#include <cstdio>

#include "Engine/FramesHolder.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

// One line per entry: its index, its name, then left, top, right and bottom (right and
// bottom exclusive) and the size.
int Frames(std::span<char* const> args) {
    FramesHolder frames;
    if (!frames.Init(args[0])) {
        std::fprintf(stderr, "kr2data frames: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    for (int i = 0; i < frames.Count(); ++i) {
        platform::Rect r;
        frames.GetRectByIndex(i, &r);
        std::printf("%d %s %d %d %d %d (%d x %d)\n", i, frames.NameAt(i), r.left, r.top, r.right,
                    r.bottom, r.right - r.left, r.bottom - r.top);
    }
    std::printf("%d sprites\n", frames.Count());
    return kOk;
}

const Registration framesCommand({"frames", "FILE",
                                  "print a sprite rectangle file (.frm, cells.ini) as the game "
                                  "reads it: index, name and rectangle of each sprite",
                                  1, Frames});

}  // namespace
}  // namespace kr2data
