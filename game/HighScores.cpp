/*
 * Converts the score table between plain structs in memory and a fixed byte layout, with the file
 * access kept apart from the decoding. A load resolves the path, reads the bytes, hands them to
 * ReadHighScores, and falls back to DefaultHighScores when there is nothing to decode. A save
 * encodes the ranks first and passes the finished bytes to the writer. InsertHighScore borrows the
 * record behind the ranks as a place for the newcomer, and the encoder leaves that record out.
 */
#include "game/HighScores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Engine/Log.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

namespace {

std::int32_t ReadI32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. The bytes D0 07 00 00 give 0x7D0, which is 2000, on a machine
    // of any byte order.
    const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                            (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(v);
}

void WriteI32(std::uint8_t* p, std::int32_t value) {
    // The unsigned copy keeps the bit pattern of a negative score, so -1 is written as FF FF FF FF
    // and ReadI32 gives -1 back.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void ClearHighScores(HighScoreTable& table) {
    std::memset(&table, 0, sizeof table);
}

void DefaultHighScores(HighScoreTable& table) {
    ClearHighScores(table);
    for (int i = 0; i < kHighScoreRanks; ++i) {
        SetHighScoreName(table.records[i], "...");
        table.records[i].score = 20000 - 2000 * i;
    }
}

void SetHighScoreName(HighScoreRecord& record, std::string_view name) {
    // Zeroing first supplies the terminator and keeps bytes of a longer old name out of the saved
    // file. The name must therefore not point into this same record, or it would be wiped before
    // the copy.
    std::memset(record.name, 0, sizeof record.name);
    const std::size_t n = std::min(name.size(), sizeof record.name - 1);
    std::memcpy(record.name, name.data(), n);
}

HighScoreReadResult ReadHighScores(std::span<const std::uint8_t> bytes, HighScoreTable& table) {
    ClearHighScores(table);
    HighScoreReadResult result;
    result.damaged = bytes.size() != kHighScoreFileSize;
    // The division drops a partial record at the end: 150 bytes give 2 records and the last 6
    // bytes are ignored. The minimum keeps a longer file from writing past the ranks.
    result.wholeRecords = static_cast<int>(
        std::min<std::size_t>(bytes.size() / kHighScoreRecordSize, kHighScoreRanks));
    for (int i = 0; i < result.wholeRecords; ++i) {
        const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(i) * kHighScoreRecordSize;
        HighScoreRecord& r = table.records[i];
        std::memcpy(r.name, p, sizeof r.name);
        // The terminator is forced because a file may fill all 64 bytes of the name, and later
        // string reads would then run into the score.
        r.name[sizeof r.name - 1] = '\0';
        r.score = ReadI32(p + kHighScoreNameBytes);
        r.isNew = 0;
    }
    return result;
}

std::vector<std::uint8_t> EncodeHighScores(const HighScoreTable& table) {
    std::vector<std::uint8_t> out(kHighScoreFileSize, 0);
    for (int i = 0; i < kHighScoreRanks; ++i) {
        std::uint8_t* p = out.data() + static_cast<std::size_t>(i) * kHighScoreRecordSize;
        const HighScoreRecord& r = table.records[i];
        std::memcpy(p, r.name, sizeof r.name);
        WriteI32(p + kHighScoreNameBytes, r.score);
        WriteI32(p + kHighScoreNameBytes + 4, r.isNew);
    }
    return out;
}

int LoadHighScores(HighScoreTable& table) {
    const std::string path = platform::ResolveExisting(kHighScoreFileName);
    if (path.empty()) {
        DefaultHighScores(table);
        return 0;
    }
    return LoadHighScoresFrom(path, table);
}

int LoadHighScoresFrom(const std::string& path, HighScoreTable& table) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        DefaultHighScores(table);
        return 0;
    }
    // One byte more than a whole table tells a longer file from an exact one.
    std::uint8_t bytes[kHighScoreFileSize + 1];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    // A short count from fread alone does not tell the end of the file from a read error, so the
    // error flag is asked before the bytes are used.
    if (std::ferror(file.get())) {
        LogPrint("Can't read kr2.hsc\n");
        DefaultHighScores(table);
        return 0;
    }
    const HighScoreReadResult read = ReadHighScores(std::span(bytes, got), table);
    if (read.damaged) {
        if (got > kHighScoreFileSize)
            LogPrint("kr2.hsc is longer than %d records; only the first %d are read\n",
                     kHighScoreRanks, kHighScoreRanks);
        else
            LogPrint(
                "kr2.hsc is short (%d bytes): %d whole records read, the other ranks are "
                "empty\n",
                static_cast<int>(got), read.wholeRecords);
    }
    // A damaged file still counts as read. Even an empty one returns 1, with every rank cleared
    // rather than set to the defaults.
    return 1;
}

int SaveHighScores(const HighScoreTable& table) {
    const std::string path = platform::ResolveForWrite(kHighScoreFileName);
    if (path.empty() || !platform::WriteFileAtomic(path, EncodeHighScores(table))) {
        LogPrint("Can't write kr2.hsc\n");
        return 0;
    }
    return 1;
}

int InsertHighScore(HighScoreTable& table, std::int32_t score) {
    auto ranks = std::span(table.records, kHighScoreRanks);
    const auto lowest = std::min_element(
        ranks.begin(), ranks.end(),
        [](const HighScoreRecord& a, const HighScoreRecord& b) { return a.score < b.score; });
    // The comparison is strict, so a score equal to the lowest rank does not enter. The negated
    // form tests only "less than", the same relation min_element uses.
    if (!(lowest->score < score))
        return -1;
    HighScoreRecord& added = table.records[kHighScoreRanks];
    SetHighScoreName(added, "");
    added.score = score;
    added.isNew = 1;
    // A stable sort gives what neighbour swaps until nothing moves give: equal scores keep
    // their order.
    std::stable_sort(
        std::begin(table.records), std::end(table.records),
        [](const HighScoreRecord& a, const HighScoreRecord& b) { return a.score > b.score; });
    // The newcomer beat at least one rank, so after the sort it lies at index 9 or above, and a
    // record with the lowest score has moved to index 10, where it is neither searched nor saved.
    for (int i = 0; i < kHighScoreRanks; ++i)
        if (table.records[i].isNew)
            return i;
    return -1;
}
