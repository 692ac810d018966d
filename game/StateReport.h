#pragma once
// The game's state as one line of "name=value" pairs, for the state reports of a scripted
// session (platform/Script.md): the screen, and while a game runs the sub-state, the map
// position, the hero and the counters of GameState.
#include <string>

std::string GameStateReportLine();
