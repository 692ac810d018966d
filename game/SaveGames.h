#pragma once
// Save games: slot 0 is the quick save (F6 and F9 during play), slots 1 to 5 are offered by
// the game screen's save and load lists. Files "game<slot>.sav" in the working directory.
#include <span>

// 1 when written (or when nothing is written on game over), 0 when it cannot be.
int SaveGame(int slot);
// 1 when the game was restored.
int LoadGame(int slot);
// 1 for a valid file, with the episode's display name in outName; 0 and an empty name
// otherwise.
int ReadSaveSummary(int slot, std::span<char16_t> outName);
