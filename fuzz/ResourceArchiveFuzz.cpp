// Pelliwhirl's resource archive: a byte gives the
// capacity of a line buffer, two more the index length, then come the
// index ("grumm.ndx") and the data ("grumm.wad"). The parsed archive is installed and every
// member is found by name and read through the file layer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "render3d/ResourceArchive.h"
#include "render3d/WadFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    _wad_SetQuiet(true);
    fuzzsupport::Input in(data, size);
    const int capacity = in.Byte();
    const std::size_t indexLength = std::min<std::size_t>(in.U16(), in.Rest().size());
    const auto index = in.Rest().first(indexLength);
    const auto bytes = in.Rest().subspan(indexLength);

    ResourceArchive parsed = ParseArchive(index, bytes);
    if (!parsed.loaded || parsed.dataLength != bytes.size() ||
        parsed.data.size() != bytes.size() + 1 ||
        parsed.entries.size() > index.size() / kArchiveEntrySize)
        __builtin_trap();
    for (const ArchiveEntry& e : parsed.entries) {
        if (!std::memchr(e.name, '\0', kArchiveNameSize) ||
            std::uint64_t{e.offset} + e.size > parsed.dataLength)
            __builtin_trap();
    }

    _wad_UnloadArchive();
    _wad_Archive() = std::move(parsed);
    std::vector<char> line(static_cast<std::size_t>(capacity) + 1);
    std::vector<std::uint8_t> chunk(64);
    int n = 0;
    for (const ArchiveEntry& e : _wad_Archive().entries) {
        if (++n > 32)
            break;
        std::uint32_t found = 0;
        const std::uint8_t* member = wad_FindFile(e.name, &found);
        if (!member)
            continue;  // a name with capitals, or an earlier entry of the same name
        WadHandle h = wad_fopen(e.name, "rb");
        if (!h || wad_flength(h) != found)
            __builtin_trap();
        for (int k = 0; k < 256 && wad_fgets(line.data(), capacity, h); ++k) {
        }
        wad_fseek(h, 0, kWadSeekStart);
        while (wad_fread(h, chunk.data(), static_cast<std::uint32_t>(chunk.size()))) {
        }
        wad_fseek(h, -static_cast<std::int32_t>(capacity), kWadSeekEnd);
        wad_fread(h, chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        wad_fgets(line.data(), capacity, h);
        wad_fclose(h);
    }
    _wad_UnloadArchive();
    return 0;
}
