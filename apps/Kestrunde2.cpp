// Kestrunde2: the platform game.
#include <string>

#include "game/Startup.h"

int main(int argc, char** argv) {
    // The command line as one text, as the game's switches are matched in it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(commandLine);
}
