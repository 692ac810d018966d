// Pelliwhirl: the arcade shooter.
#include "arcade/App.h"
#include "platform/Script.h"
#include "platform/Window.h"

int main() {
    // The command line is not used.
    if (platform::BeginScriptedSessionFromEnvironment() < 0)
        return 1;
    const int result = PelliwhirlMain();
    platform::EndScriptedSession();
    // SDL is not shut down: the 3D device keeps the OpenGL library loaded for the whole
    // process, and SDL's shutdown would drop its hold on the driver's data without freeing
    // it. The window is gone already; the process ends here.
    platform::CloseWindow();
    return result;
}
