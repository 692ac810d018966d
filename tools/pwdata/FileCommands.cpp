/*
 * Prints a score file or a display settings file as text on standard output, leaving the decoding
 * and the score layout to functions shared with the game. Both commands return a process exit
 * status and send their complaints to stderr, so the listing itself stays free of them.
 */
#include "tools/pwdata/FileCommands.h"

#include <cstdio>
#include <filesystem>

#include "arcade/App.h"
#include "arcade/HighScores.h"
#include "platform/FileIO.h"

int ScoresDump(const std::string& file) {
    const auto bytes = platform::ReadWholeFile(file);
    if (!bytes) {
        std::fprintf(stderr, "pwdata: cannot read %s\n", file.c_str());
        return 1;
    }
    ScoreTable table;
    // A failed decode only warns: the rows are still printed from table, and the status stays 0.
    if (!DecodeScoreTable(*bytes, table))
        std::fprintf(stderr, "pwdata: %s is %zu bytes, not %zu; read as far as it goes\n",
                     file.c_str(), bytes->size(), kScoreFileBytes);
    // The title is chosen by the bare file name, so the folders in the path play no part.
    const std::string name = std::filesystem::path(file).filename().string();
    std::printf("%s\n", ScoreTableTitle(name).c_str());
    std::printf("RANK NAME                  SCORE     LEV\n");
    std::printf("---- -------------------   -----     ---\n");
    for (int i = 0; i < kScoreEntryCount; ++i)
        std::printf("%s\n", ScoreTableRow(i, table[std::size_t(i)]).c_str());
    return 0;
}

int DisplayDump(const std::string& file) {
    // The dialog's start values stand for whatever the file does not hold.
    DisplayChoiceRecord saved;
    std::int32_t highDetail = 1;
    if (!ReadDisplaySettings(file, saved, highDetail)) {
        std::fprintf(stderr, "pwdata: cannot read %s\n", file.c_str());
        return 1;
    }
    std::printf("driver %d\ndevice %d\nmode %d\nhigh detail %s\n", saved.driver, saved.device,
                saved.mode, highDetail ? "on" : "off");
    return 0;
}
