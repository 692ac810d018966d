// The high-score file: any bytes are read as the table, a score taken from the input is
// placed in it, and the table written out must read back the same.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "game/HighScores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t score = 0;
    if (size >= 4) {
        std::memcpy(&score, data, 4);
        data += 4;
        size -= 4;
    }
    const std::vector<std::uint8_t> file(data, data + size);  // exactly the file's bytes
    HighScoreTable table;
    const HighScoreReadResult read = ReadHighScores(file, table);
    if (read.wholeRecords < 0 || read.wholeRecords > kHighScoreRanks)
        __builtin_trap();
    for (const HighScoreRecord& r : table.records)
        if (r.isNew != 0 || std::memchr(r.name, 0, sizeof r.name) == nullptr)
            __builtin_trap();

    const int rank = InsertHighScore(table, score);
    if (rank < -1 || rank >= kHighScoreRanks || (rank >= 0 && table.records[rank].isNew != 1))
        __builtin_trap();

    const std::vector<std::uint8_t> bytes = EncodeHighScores(table);
    HighScoreTable back;
    if (bytes.size() != kHighScoreFileSize || ReadHighScores(bytes, back).damaged)
        __builtin_trap();
    for (int i = 0; i < kHighScoreRanks; ++i)
        if (back.records[i].score != table.records[i].score ||
            std::strcmp(back.records[i].name, table.records[i].name) != 0)
            __builtin_trap();
    return 0;
}
