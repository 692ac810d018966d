/*
 * Shows an error box through SDL and falls back to stderr when the session is headless or SDL
 * cannot show the box.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

int ShowMessageBox(const char* text, const char* caption) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless =
        std::getenv("KR_SCRIPT") != nullptr ||
        (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0));
    // SDL returns 0 on success; any other result falls through to the print below.
    if (!headless && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text,
                                              SDL_GL_GetCurrentWindow()) == 0) {
        return 1;
    }
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    return 0;
}

}  // namespace platform
