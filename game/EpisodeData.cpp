#include "game/EpisodeData.h"

char LastEpisodeIniPath[256] = "Levels\\Castle\\episode.ini";
