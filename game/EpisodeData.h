#pragma once
// The episode's data: element groups and elements, "episode.ini" settings, the map.

// The episode.ini read last; start-up may take it from the level editor's settings.
extern char LastEpisodeIniPath[256];
