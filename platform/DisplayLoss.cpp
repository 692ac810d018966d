/*
 * Ends the process when Xlib loses its display connection, through a handler installed under SDL's
 * x11 driver.
 */
#include "platform/DisplayLoss.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

int OnDisplayLost(Display*) {
    static constexpr char kLine[] = "The connection to the display was lost; the program ends.\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

}  // namespace

void WatchForLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // The name is null before SDL's video starts; nothing is installed then.
    if (driver && std::strcmp(driver, "x11") == 0)
        XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace platform
