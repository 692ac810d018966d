#pragma once
// The resource archive of Pelliwhirl: an index file "grumm.ndx" (a flat array of 72-byte
// entries, no header) and a data file "grumm.wad" (the members' bytes), both read whole
// into memory at the first open and kept for the run.
//
// Entry, little-endian: name char[64] (lower case, backslash separators, NUL-terminated),
// offset u32 and size u32 of the member in "grumm.wad".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kArchiveEntrySize = 72;
inline constexpr std::size_t kArchiveNameSize = 64;

struct ArchiveEntry {
    char name[kArchiveNameSize];  // always NUL-terminated within the 64 bytes
    std::uint32_t offset;
    std::uint32_t size;
};

struct ResourceArchive {
    std::vector<ArchiveEntry> entries;  // in index order
    std::vector<std::uint8_t> data;     // the data file, plus one spare byte
    std::size_t dataLength = 0;
    bool loaded = false;
    // Why the archive is empty: "grumm.ndx is missing", "grumm.wad can't be read"; empty
    // when both files were read.
    std::string problem;
};

// The process's archive.
ResourceArchive& _wad_Archive();

// A name as printable text for messages: bytes outside printable ASCII as \xNN.
std::string _wad_PrintableName(const char* name);

// Drops the notes on damaged index entries that ParseArchive writes to stderr (fuzzing).
void _wad_SetQuiet(bool on);

// Loads "grumm.ndx" and "grumm.wad" from the working directory (names matched without
// regard to case) unless already loaded. A missing file leaves the archive loaded and
// empty, with the reason in its problem. Damaged entries are left out (see ParseArchive).
void wad_LoadArchive();

// Forgets the archive so the next open loads it again (tools, tests).
void _wad_UnloadArchive();

// The member's data and size. The name is lower-cased (A..Z only) and compared byte for
// byte; the first equal entry wins. Null and size 0 when there is none, including for
// names of 64 characters or more.
const std::uint8_t* wad_FindFile(const char* name, std::uint32_t* size);

// Builds an archive from the two files' bytes. A trailing partial entry is ignored; an
// entry whose offset + size lies past the data is left out, and a name without a NUL
// within its 64 bytes is cut at byte 63. Each left-out entry is reported on stderr.
ResourceArchive ParseArchive(std::span<const std::uint8_t> index,
                             std::span<const std::uint8_t> data);

// Writes the two files' bytes for the given members, in order. Names are lower-cased
// (A..Z) and stored as given otherwise; false when a name has 64 characters or more or the
// data would pass 4 GiB.
struct ArchiveMember {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
bool BuildArchive(std::span<const ArchiveMember> members, std::vector<std::uint8_t>& index,
                  std::vector<std::uint8_t>& data);
