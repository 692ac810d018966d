#pragma once
// The end of the program when its X display goes away (the session ends, a remote display
// drops). Xlib's own handler calls exit(), whose exit handlers would then wait for ever on
// the dead connection; this one writes one line to stderr and ends the process at once
// with status 1. Internal to the platform layer: called after every start of SDL's video.
namespace platform {

// Installs the handler when SDL's video runs on X11; nothing otherwise. Safe to call again.
void WatchForLostDisplay();

}  // namespace platform
