#pragma once
// The one record of the game in progress and the session globals beside it. StartEpisode
// zero-fills GameState (keeping episodeIndex); the rest of the game reads and changes it.

#include <cstdint>

struct GameStateRecord {
    char16_t displayName[64];  // display name of the running episode
    char folder[64];           // "Levels\<folder>"
    std::int32_t score;        // the player's gold, which is also the score
    std::int32_t keysFound;
    std::int32_t lives;       // spare lives; 1 at the start
    std::int32_t heroType;    // 1 or 2
    std::uint32_t startTime;  // TimeMs() when the session started
    std::uint32_t endTime;    // TimeMs() when the session ended
    std::int32_t moneyBet;
    std::int32_t moneyWon;
    std::int32_t endCountdown;  // frames left until the episode ends; 0 = none
    std::int32_t cheaterCount;
    std::int32_t gameOver;
    std::int32_t overlayMenuOpen;  // the exit menu or the save/load list is open
    std::int32_t ring2Worn;        // set again every frame an active "Ring2" is carried
    std::int32_t hasMap;
    std::int32_t hasCompass;
    std::int32_t hasPendant;
    std::int32_t episodeIndex;  // 0-based index into the episode table
    std::int32_t itemsFound;
    std::int32_t itemsTotal;  // ordinary items placed in all level files of the episode
    std::int32_t secretItemsFound;
    std::int32_t secretItemsTotal;
    std::int32_t loadingSave;  // 1 while a saved game is being rebuilt
};

extern GameStateRecord GameState;

// The in-game sub-state.
enum GameSubStateValue : std::int32_t {
    SubStatePlaying = 0,
    SubStateMapView = 1,
    SubStateLevelMessage = 2,
    SubStateExitMenu = 3,
    SubStateSaveLoadList = 4
};

extern std::int32_t GameSubState;
extern bool SessionRunning;             // a game session has begun and not ended
extern std::uint32_t GameFrameCounter;  // frames of play since the session started
// A triangle wave of GameFrameCounter between 0 and period; 0 for a period of 0 or less.
int OscillateGameCounter(int period);

// Zero-fills GameState, keeping episodeIndex.
void ResetGameState();
