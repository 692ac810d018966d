/*
 * Holds the record of the running game and its session globals, all zero at start.
 */
#include "game/GameState.h"

#include <cstring>

GameStateRecord GameState = {};
std::int32_t GameSubState = SubStatePlaying;
bool SessionRunning = false;
std::uint32_t GameFrameCounter = 0;

int OscillateGameCounter(int period) {
    if (period <= 0)
        return 0;
    const std::uint32_t p = static_cast<std::uint32_t>(period);
    const std::uint32_t phase = GameFrameCounter / p;
    const std::uint32_t rest = GameFrameCounter % p;
    // Even phases fall, odd ones rise: period 4 gives 4, 3, 2, 1, 0, 1, 2, 3.
    return static_cast<int>(phase % 2 ? rest : p - rest);
}

void ResetGameState() {
    const std::int32_t keep = GameState.episodeIndex;
    std::memset(&GameState, 0, sizeof GameState);
    GameState.episodeIndex = keep;
}
