#pragma once
// pwdata's views of the files the game keeps beside itself: a pack's score file as its
// high-score table shows it, and "display.dat" as the display-settings dialog reads it.
#include <string>

// pwdata scores FILE: the title, the two heading lines and the ten rows; 1 when the file
// cannot be read.
int ScoresDump(const std::string& file);
// pwdata display FILE: driver, device, mode and detail; 1 when the file cannot be read or
// holds no whole word.
int DisplayDump(const std::string& file);
