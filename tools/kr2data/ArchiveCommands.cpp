// Archive subcommands: pack a folder into a "KR2.dat", list it, print one member.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "Engine/DataFile.h"
#include "platform/FileIO.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

namespace fs = std::filesystem;

// Turns a folder tree into one archive image and reads such archives back through DataArchive. The
// handlers share no state; each is handed to a static Registration at the end as a function
// pointer, together with its argument count. They index args without checking its size, so that
// count must match what the handler reads. Errors go to stderr, which keeps standard output for
// the listing or the member's bytes.
constexpr const char* kPrefix = "DATA\\";

// Works in stages: collect the paths, read the files into memory, sort, build the image, then
// write it. A failure before the last stage leaves an existing archive untouched.
int Pack(std::span<char* const> args) {
    const fs::path dir = args[0];
    const std::string archivePath = args[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "kr2data pack: '%s' is not a folder\n", args[0]);
        return kFailed;
    }
    std::vector<fs::path> files;
    // The error_code overloads report instead of throwing. A failed start or step ends the loop
    // just as reaching the end does, so ec has to be checked after it.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "kr2data pack: cannot walk '%s': %s\n", args[0], ec.message().c_str());
        return kFailed;
    }
    std::vector<DataArchiveMember> members;
    // If the archive does not exist yet, equivalent returns false and puts the error in ec, so the
    // file is packed as usual.
    for (const fs::path& file : files) {
        // An archive written into the folder it packs is not packed into itself.
        if (fs::equivalent(file, archivePath, ec))
            continue;
        // Names are relative to DIR: packing "data" turns "data/map/cells.ini" into
        // "DATA\map\cells.ini". generic_string yields forward slashes on each platform, so one
        // replace is enough.
        std::string name = kPrefix + file.lexically_relative(dir).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        auto bytes = platform::ReadWholeFile(file.string());
        if (!bytes) {
            std::fprintf(stderr, "kr2data pack: cannot read '%s'\n", file.c_str());
            return kFailed;
        }
        members.push_back({std::move(name), std::move(*bytes)});
    }
    // Directory order is unspecified; sorting by name gives the same tree the same member order
    // wherever it is packed.
    std::sort(
        members.begin(), members.end(),
        [](const DataArchiveMember& a, const DataArchiveMember& b) { return a.name < b.name; });
    // An empty image is the failure signal, so it must be caught before the write replaces an
    // older archive.
    std::vector<std::uint8_t> image = BuildDataArchive(members);
    if (image.empty()) {
        std::fprintf(stderr,
                     "kr2data pack: cannot build the archive (a name over 255 "
                     "characters, or more than 2 GB of data)\n");
        return kFailed;
    }
    if (!platform::WriteFileAtomic(archivePath, image)) {
        std::fprintf(stderr, "kr2data pack: cannot write '%s'\n", archivePath.c_str());
        return kFailed;
    }
    return kOk;
}

int List(std::span<char* const> args) {
    DataArchive archive;
    if (!archive.Open(args[0])) {
        std::fprintf(stderr, "kr2data list: cannot open archive '%s'\n", args[0]);
        return kFailed;
    }
    for (const DataArchiveEntry& e : archive.Entries()) {
        std::printf("%s\t%d\n", e.name.c_str(), e.unpackedSize);
    }
    return kOk;
}

// Writes the bytes as they are, with no newline added. Nothing reaches standard output until the
// member has been found and unpacked.
int Cat(std::span<char* const> args) {
    DataArchive archive;
    if (!archive.Open(args[0])) {
        std::fprintf(stderr, "kr2data cat: cannot open archive '%s'\n", args[0]);
        return kFailed;
    }
    int size = 0;
    DataFilePtr member(archive.FindMember(args[1], &size));
    if (!member) {
        std::fprintf(stderr, "kr2data cat: no readable member '%s'\n", args[1]);
        return kFailed;
    }
    // A full disk or closed pipe may show only when the buffer is flushed, so success needs both
    // the full count and a clean fflush.
    if (std::fwrite(member.get(), 1, static_cast<std::size_t>(size), stdout) !=
            static_cast<std::size_t>(size) ||
        std::fflush(stdout) != 0) {
        return kFailed;
    }
    return kOk;
}

// These objects exist for their constructors, which register the commands during static
// initialisation; nothing here refers to them by name.
const Registration packCommand({"pack", "DIR ARCHIVE",
                                "pack every file under DIR into ARCHIVE as a member "
                                "\"DATA\\relative\\path\", one zlib stream each",
                                2, Pack});
const Registration listCommand({"list", "ARCHIVE",
                                "print each member's name, a tab and its unpacked size", 1, List});
const Registration catCommand({"cat", "ARCHIVE MEMBER",
                               "write a member's bytes to standard output (status 1 when it "
                               "is missing or damaged)",
                               2, Cat});

}  // namespace
}  // namespace kr2data
