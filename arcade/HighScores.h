#pragma once
// High-score tables: every pack keeps the ten best results in a 280-byte score file beside
// the program. The high-score screens run ScoreProcesses, made by the configuration tags
// PROCESS_HIGH_SCORES (name entry, mode 0), PROCESS_HIGH_SCORES_LIST (the animated table,
// mode 1) and PROCESS_INFO_MESSAGE (a message that waits for a key, mode 2).
//
// Score file, little-endian, ten entries of 28 bytes: name (20 bytes, zero-terminated and
// zero-padded), score (u32), level reached (u32, shown as "WON" above 16), sorted by score,
// highest first. A missing file reads as ten empty entries; a file of another length is
// read as far as it goes, the rest as zeros, so that the next save keeps what it held.
//
// One game thread uses all of this; nothing is locked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "arcade/CursorList.h"

inline constexpr int kScoreEntryCount = 10;
inline constexpr std::size_t kScoreNameSize = 20;  // at most 19 characters
inline constexpr std::size_t kScoreEntryBytes = 28;
inline constexpr std::size_t kScoreFileBytes = kScoreEntryCount * kScoreEntryBytes;  // 280
inline constexpr std::size_t kCursorLineSize = 32;
inline constexpr std::uint32_t kWonLevel = 16;  // a level above this shows "WON"
inline constexpr char kDefaultScoreFileName[] = "pack1.hs";

struct ScoreEntry {
    char name[kScoreNameSize] = {};
    std::uint32_t score = 0;
    std::uint32_t level = 0;
};
using ScoreTable = std::array<ScoreEntry, kScoreEntryCount>;

enum ScoreProcessState : std::int32_t {
    SCORE_NAME_ENTRY = 0,
    SCORE_TABLE_SHOWN = 1,
    SCORE_MESSAGE_SHOWN = 2,
    SCORE_BUILD_TABLE = 3,
};

struct ScoreProcess {
    ScoreProcess* next = nullptr;
    ScoreProcess* prev = nullptr;
    std::int32_t state = SCORE_NAME_ENTRY;
    char typedName[kScoreNameSize] = {};
    char cursorLine[kCursorLineSize] = {};

    // Once per frame from the panel pass: true while the process runs, false when it is
    // finished (the caller then removes it).
    bool Tick();
};

// The running stage's score processes; while it is not empty the controls are not polled.
extern CursorList<ScoreProcess> ScoreProcessList;

// The current pack's score file ("pack1.hs" until a pack is chosen). Kept whole, whatever
// the length of the pack file's name; found in the working folder whatever its case.
extern std::string ScoreFileName;
void SetScoreFileName(std::string_view name);

// -1 when a's score is greater, 1 when smaller, 0 when equal (unsigned scores).
int CompareScoreEntries(const ScoreEntry& a, const ScoreEntry& b);

// Decodes the bytes into table, as far as they go (the rest reads as zeros); true for
// exactly 280 bytes. Names are always terminated within their 20 bytes.
bool DecodeScoreTable(std::span<const std::uint8_t> bytes, ScoreTable& table);
std::array<std::uint8_t, kScoreFileBytes> EncodeScoreTable(const ScoreTable& table);

// Score file names are looked up with their case ignored when no file has the name exactly
// ("Pack2.hs" finds "pack2.hs"); a file written anew gets the name as spelt.
//
// Reads the score file: 1 when it was read (a file of another length than 280 bytes leaves
// a log line), 0 when it is missing (the table is then all zeros).
int ReadScoreFile(const char* fileName, ScoreTable& table);
// Replaces the score file atomically; 0 when it could not be written.
int WriteScoreFile(const char* fileName, const ScoreTable& table);
// True when the file can be opened for reading.
bool ScoreFileExists(const char* fileName);

// Writes the default table to each of "pack1.hs" .. "pack9.hs" that cannot be read.
void WriteDefaultScoreFiles();
const ScoreTable& DefaultScoreTable();

// The table's title for a score file name ("pack1.hs" gives "PACK 1 HIGH SCORES", "pack12.hs"
// "PACK 12 HIGH SCORES").
std::string ScoreTableTitle(std::string_view fileName);
// Row `index` (0..9) of the table: 40 characters in the columns RANK, NAME, SCORE, LEV.
std::string ScoreTableRow(int index, const ScoreEntry& entry);

// The loader's PROCESS_* tags: a ScoreProcess in the current stage (modes 0, 1, 2).
void AddScoreProcess(int mode);
// The panel pass: ticks every process of ScoreProcessList and removes the finished ones.
void TickScoreProcesses();

// Connects the tags, the panel step and the frame loop's poll guard.
void ConnectHighScores();
// Empties ScoreProcessList and sets the score file back to "pack1.hs" (tests).
void ResetHighScores();
