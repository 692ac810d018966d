#pragma once
// One frame of a running game: the in-game sub-states, the world update, the hero's death
// and lives, teleports, belt items and rings, the episode's end countdown, the quick save
// keys and the cheat words. Also the eight player actions read from keyboard or joystick.
// Window thread only.
#include <cstdint>

inline constexpr int kCheatRingSize = 256;
inline constexpr int kCheatWordCount = 6;
inline constexpr int kEndCountdownFrames = 600;
inline constexpr int kCheatEndCountdownFrames = 60;

struct CheatRingRecord {
    char characters[kCheatRingSize] = {};
    int position = 0;
};

extern int ShowFps;
extern CheatRingRecord CheatRing;
// Set by the tick every frame the hero carries an active "ItemPin".
extern std::int32_t ItemPinActive;

void GameTick();

// Nonzero while the action holds: left, right, up, down, jump and fire while held; next and
// map on the frame they are pressed, each read once per frame (InputFrame) so that every
// query in that frame, the hero's included, gets the same answer. In a namespace of their own: the
// binding table's enumerators (Config.h) already use these names.
namespace GameActions {
int ActionLeft();
int ActionRight();
int ActionUp();
int ActionDown();
int ActionJump();
int ActionFire();
int ActionNext();
int ActionMap();
}  // namespace GameActions

void OpenExitMenu();
void OpenSaveLoadList(int mode);
void CloseSaveLoadList();
void OpenMapView();
struct LevelMessage;
void ShowLevelMessage(LevelMessage* message);
void MessageStateInput();

void CheatInput(int character);
void ApplyCheat(int index);

// Clears the joystick press memory, the cheat ring and ShowFps (a new session).
void ResetGameTick();
