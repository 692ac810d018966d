#pragma once
// The local table of the ten best scores, kept in "kr2.hsc" in the working directory: ten
// records of 72 bytes in rank order, no header. A record is a zero-terminated name of 64
// bytes, the score and the new-entry marker, both little-endian 32-bit integers. The
// marker is 1 for the entry added during the current visit of the score screen and is
// cleared whenever the table is read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kHighScoreRanks = 10;
constexpr int kHighScoreRecords = kHighScoreRanks + 1;  // the ranks and a place for a new one
constexpr int kHighScoreNameBytes = 64;
constexpr std::size_t kHighScoreRecordSize = 72;
constexpr std::size_t kHighScoreFileSize = kHighScoreRanks * kHighScoreRecordSize;
constexpr const char* kHighScoreFileName = "kr2.hsc";

struct HighScoreRecord {
    char name[kHighScoreNameBytes];  // zero-terminated, Latin-1
    std::int32_t score;
    std::int32_t isNew;  // 1 for the entry added in this visit
};

struct HighScoreTable {
    HighScoreRecord records[kHighScoreRecords];
};

// Every record empty: no name, score 0, no marker.
void ClearHighScores(HighScoreTable& table);
// The table of a first start: ten entries "..." scoring 20000 down to 2000 in steps of 2000.
void DefaultHighScores(HighScoreTable& table);
// Sets a record's name, cut to 63 bytes; the rest of the field is zeroed.
void SetHighScoreName(HighScoreRecord& record, std::string_view name);

// What ReadHighScores found in the bytes of a file.
struct HighScoreReadResult {
    int wholeRecords = 0;  // records read, 0..10
    bool damaged = false;  // the size is not exactly ten records
};

// Clears the table, then takes the whole records among the first ten in the bytes; ranks
// past the last whole record stay empty. Names are cut at their 64th byte; markers are
// cleared.
HighScoreReadResult ReadHighScores(std::span<const std::uint8_t> bytes, HighScoreTable& table);
// The ten ranks as the file holds them, markers included.
std::vector<std::uint8_t> EncodeHighScores(const HighScoreTable& table);

// Reads "kr2.hsc" (found without regard to case); a missing or unreadable file gives the
// default table, a file of another size than ten records logs a line and keeps its whole
// records. 1 when the file was read, 0 when the defaults were used.
int LoadHighScores(HighScoreTable& table);
// The same for the file at this path (a missing one gives the default table and 0).
int LoadHighScoresFrom(const std::string& path, HighScoreTable& table);
// Replaces "kr2.hsc" with the ten ranks, atomically, so a failed write keeps the old file.
// 1 on success; 0 (logged) when the file cannot be written, which callers ignore.
int SaveHighScores(const HighScoreTable& table);

// Places a score in the table when it beats the lowest of the ten ranks: record 11 gets
// the score with no name and the marker, and the eleven records are sorted by score,
// highest first, keeping the order of equal scores (so the new entry stays below an equal
// old one). Returns the new entry's rank (0..9), or -1 when the score does not enter.
int InsertHighScore(HighScoreTable& table, std::int32_t score);
