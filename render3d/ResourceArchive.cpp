/*
 * Keeps the members of a two-file archive in memory and finds them by name. wad_LoadArchive reads
 * both files, passes their bytes to ParseArchive and stores the result in one file-wide archive,
 * which wad_FindFile then searches from front to back. A lookup returns a pointer straight into
 * that archive's data buffer, so it holds only until the archive is replaced. BuildArchive is the
 * reverse of ParseArchive and touches none of the shared state.
 */
#include "render3d/ResourceArchive.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/FileIO.h"
#include "platform/Paths.h"
#include "render3d/WadFile.h"

namespace {

ResourceArchive archive;
bool quiet = false;

// Joins the bytes one at a time, so neither the host's byte order nor the alignment of p matters:
// 48 00 00 00 in hex gives 72.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string _wad_PrintableName(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, the x, two hex digits and the NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

namespace {

// Reads one of the archive's two files; sets problem when it cannot.
std::optional<std::vector<std::uint8_t>> ReadArchiveFile(const char* name, std::string& problem) {
    const std::string path = platform::ResolveExisting(name);
    if (path.empty()) {
        // The first reason is kept: when both files are missing, the text names the index, because
        // it is read first.
        if (problem.empty())
            problem = std::string(name) + " is missing";
        return std::nullopt;
    }
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes && problem.empty())
        problem = std::string(name) + " can't be read";
    return bytes;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

ResourceArchive& _wad_Archive() {
    return archive;
}

ResourceArchive ParseArchive(std::span<const std::uint8_t> index,
                             std::span<const std::uint8_t> data) {
    ResourceArchive result;
    result.dataLength = data.size();
    result.data.assign(data.begin(), data.end());
    result.data.push_back(0);  // so even an empty data file has an address for its members
    // The division drops a partial entry: 150 bytes give 2 entries and the last 6 bytes are not
    // read.
    const std::size_t count = index.size() / kArchiveEntrySize;
    result.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* raw = index.data() + i * kArchiveEntrySize;
        ArchiveEntry entry{};
        std::memcpy(entry.name, raw, kArchiveNameSize);
        entry.name[kArchiveNameSize - 1] = '\0';
        entry.offset = ReadU32(raw + 64);
        entry.size = ReadU32(raw + 68);
        // Added in 64 bits, because offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
        // and pass. The limit is the real data length, without the spare byte; an entry ending
        // exactly there is kept.
        if (std::uint64_t{entry.offset} + entry.size > data.size()) {
            if (!quiet)
                std::fprintf(stderr,
                             "grumm.ndx: entry %zu (%s) lies past the end of grumm.wad; ignored\n",
                             i, _wad_PrintableName(entry.name).c_str());
            continue;
        }
        result.entries.push_back(entry);
    }
    result.loaded = true;
    return result;
}

void _wad_SetQuiet(bool on) {
    quiet = on;
}

void wad_LoadArchive() {
    if (archive.loaded)
        return;
    std::string problem;
    auto index = ReadArchiveFile("grumm.ndx", problem);
    auto data = ReadArchiveFile("grumm.wad", problem);
    if (!index || !data) {
        // The program says so once, from the problem kept here.
        archive = ResourceArchive{};
        archive.data.push_back(0);
        // Marked loaded though empty, so later calls return at the top and don't go back to the
        // disk until _wad_UnloadArchive.
        archive.loaded = true;
        archive.problem = problem;
        return;
    }
    archive = ParseArchive(*index, *data);
}

void _wad_UnloadArchive() {
    _wad_CloseAll();  // open handles point into the old buffers
    archive = ResourceArchive{};
}

const std::uint8_t* wad_FindFile(const char* name, std::uint32_t* size) {
    if (size)
        *size = 0;
    if (!name)
        return nullptr;
    char key[kArchiveNameSize] = {};
    std::size_t n = 0;
    for (; name[n] != '\0'; ++n) {
        // The key starts zeroed, so up to 63 characters stay terminated; a 64th (n = 63) would
        // overwrite the last NUL.
        if (n == kArchiveNameSize - 1)
            return nullptr;  // too long to match any entry
        key[n] = LowerAscii(name[n]);
    }
    // Only the caller's name was lowered, so an entry has to be stored in lower case to match.
    for (const ArchiveEntry& entry : archive.entries) {
        if (std::strcmp(entry.name, key) == 0) {
            if (size)
                *size = entry.size;
            return archive.data.data() + entry.offset;
        }
    }
    return nullptr;
}

bool BuildArchive(std::span<const ArchiveMember> members, std::vector<std::uint8_t>& index,
                  std::vector<std::uint8_t>& data) {
    // Both outputs are cleared first, and after a false result they hold the members written up to
    // the refused one.
    index.clear();
    data.clear();
    for (const ArchiveMember& member : members) {
        if (member.name.size() >= kArchiveNameSize)
            return false;
        if (data.size() + member.bytes.size() > 0xFFFFFFFFu)
            return false;
        char name[kArchiveNameSize] = {};
        for (std::size_t i = 0; i < member.name.size(); ++i) name[i] = LowerAscii(member.name[i]);
        index.insert(index.end(), name, name + kArchiveNameSize);
        // The offset is the data length before this member's bytes go in, so it has to be written
        // ahead of the insert below. Members of 10 and 5 bytes get offsets 0 and 10.
        PutU32(index, static_cast<std::uint32_t>(data.size()));
        PutU32(index, static_cast<std::uint32_t>(member.bytes.size()));
        data.insert(data.end(), member.bytes.begin(), member.bytes.end());
    }
    return true;
}
