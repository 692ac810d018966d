// Reading and writing the save files is not built yet: saving and loading report failure
// and every slot reads as empty.
#include "game/SaveGames.h"

#include "Engine/Log.h"

int SaveGame(int slot) {
    LogPrint("Save game %d: saving is not available\n", slot);
    return 0;
}

int LoadGame(int slot) {
    LogPrint("Save game %d: loading is not available\n", slot);
    return 0;
}

int ReadSaveSummary(int, std::span<char16_t> outName) {
    if (!outName.empty())
        outName[0] = 0;
    return 0;
}
