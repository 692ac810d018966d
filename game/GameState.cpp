#include "game/GameState.h"

#include <cstring>

GameStateRecord GameState = {};
std::int32_t GameSubState = SubStatePlaying;
bool SessionRunning = false;
std::uint32_t GameFrameCounter = 0;

void ResetGameState() {
    const std::int32_t keep = GameState.episodeIndex;
    std::memset(&GameState, 0, sizeof GameState);
    GameState.episodeIndex = keep;
}
