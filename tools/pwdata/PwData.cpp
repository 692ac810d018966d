// pwdata: Pelliwhirl's data tool. Every subcommand goes through the 3D layer's own readers
// and writers, so what it makes is what the game reads.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIO.h"
#include "render3d/MessageBox.h"
#include "render3d/PackedBlock.h"
#include "render3d/ResourceArchive.h"
#include "render3d/WadFile.h"
#include "tools/pwdata/FileCommands.h"
#include "tools/pwdata/ModelCommands.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLevWindow = 1u << 20;

// Returns 2 so that main can pass it on as the exit status, apart from the 1 of a command that
// failed.
int Usage() {
    std::fputs(
        "usage: pwdata COMMAND ARGS\n"
        "  pack DIR OUTDIR        write OUTDIR/grumm.ndx and grumm.wad from the files under DIR\n"
        "  list OUTDIR            one line per archive member: name and size\n"
        "  cat OUTDIR MEMBER      write a member's bytes to standard output\n"
        "  lev-pack TEXT OUT.lev  pack and scramble a text into a .lev file\n"
        "  lev-unpack IN.lev OUT  unscramble and unpack a .lev file\n"
        "  unpack IN OUT          unpack one bare packed block\n"
        "  model FILE             print a model file as the 3D layer reads it\n"
        "  model-write DESC OUT   write a model file from a text description\n"
        "  scores FILE            print a pack's score file as its high-score table shows it\n"
        "  display FILE           print a display.dat as the display-settings dialog reads it\n",
        stderr);
    return 2;
}

// Missing members are reported on stderr; the tool never shows a box.
int PrintMessage(const char* text, const char* caption, unsigned /*flags*/) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    return 1;
}

// Reports a failed read itself, so callers only have to return; bytes is left untouched in that
// case.
bool ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes) {
    auto read = platform::ReadWholeFile(path);
    if (!read) {
        std::fprintf(stderr, "pwdata: cannot read %s\n", path.c_str());
        return false;
    }
    bytes = std::move(*read);
    return true;
}

bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (!platform::WriteFileAtomic(path, bytes)) {
        std::fprintf(stderr, "pwdata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Opens the archive in folder as the game does: from the working directory.
bool EnterArchive(const std::string& folder) {
    // wad_LoadArchive takes no path, so the folder has to be entered first. The change lasts for
    // the rest of the process, and relative paths used afterwards start from there.
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "pwdata: no folder %s\n", folder.c_str());
        return false;
    }
    // Drops an archive loaded earlier, so that the load below starts from the new folder.
    _wad_UnloadArchive();
    wad_LoadArchive();
    return true;
}

// Lists the files, reads them all into memory, sorts them and builds both outputs before it writes
// anything. An output folder inside dir therefore adds nothing from this run, though files already
// lying there are packed like the others.
int Pack(const std::string& dir, const std::string& outDir) {
    std::error_code ec;
    std::vector<fs::path> files;
    // The error code versions keep a folder that cannot be read from throwing. An error ends the
    // loop and is reported after it, so a partial list is never packed.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "pwdata: cannot list %s\n", dir.c_str());
        return 1;
    }
    std::vector<ArchiveMember> members;
    for (const fs::path& file : files) {
        ArchiveMember m;
        m.name = fs::relative(file, dir).generic_string();
        // Stored names use backslashes and small letters: Sub/Tex.BMP becomes sub\tex.bmp. Only A
        // to Z are changed, so the result does not depend on the locale.
        std::replace(m.name.begin(), m.name.end(), '/', '\\');
        for (char& c : m.name) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // The name has to stay shorter than kArchiveNameSize, which leaves room for a closing
        // zero.
        if (m.name.size() >= kArchiveNameSize) {
            std::fprintf(stderr, "pwdata: member name too long (63 characters at most): %s\n",
                         m.name.c_str());
            return 1;
        }
        if (!ReadInput(file.string(), m.bytes))
            return 1;
        members.push_back(std::move(m));
    }
    // A directory is listed in no fixed order, so sorting makes the member order depend only on
    // the names. It comes after the renaming, so the order is that of the names as stored.
    std::sort(members.begin(), members.end(),
              [](const ArchiveMember& a, const ArchiveMember& b) { return a.name < b.name; });
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> data;
    if (!BuildArchive(members, index, data)) {
        std::fputs("pwdata: the members do not fit an archive\n", stderr);
        return 1;
    }
    const fs::path out(outDir);
    fs::create_directories(out, ec);
    // The data file is written only if the index was, and either failure gives status 1.
    return WriteOutput((out / "grumm.ndx").string(), index) &&
                   WriteOutput((out / "grumm.wad").string(), data)
               ? 0
               : 1;
}

int List(const std::string& folder) {
    if (!EnterArchive(folder))
        return 1;
    for (const ArchiveEntry& e : _wad_Archive().entries) std::printf("%s %u\n", e.name, e.size);
    return 0;
}

int Cat(const std::string& folder, const std::string& member) {
    if (!EnterArchive(folder))
        return 1;
    // No message is printed here, since a missing member is reported through the hook that main
    // installs.
    const WadHandle h = wad_fopen(member.c_str(), "rb");
    if (!h)
        return 1;
    std::vector<std::uint8_t> bytes(wad_flength(h));
    wad_fread(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    wad_fclose(h);
    // An empty member is a success with no output, and fwrite is not called with what may be a
    // null pointer.
    if (bytes.empty())
        return 0;
    // A short write, such as to a full disk, gives status 1.
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

int LevPack(const std::string& in, const std::string& out) {
    std::vector<std::uint8_t> text;
    if (!ReadInput(in, text))
        return 1;
    std::vector<std::uint8_t> block;
    // A result of 0 means that nothing was packed and counts as failure. Scrambling comes after
    // packing, and LevUnpack undoes the two in reverse.
    if (PackBlock(text, block, kLevWindow, nullptr, false) == 0) {
        std::fprintf(stderr, "pwdata: cannot pack %s\n", in.c_str());
        return 1;
    }
    ScrambleLevBytes(block);
    return WriteOutput(out, block) ? 0 : 1;
}

// Unpacks a whole block; false (with a message) when it is not a complete one.
bool UnpackWhole(std::vector<std::uint8_t> block, const std::string& name,
                 std::vector<std::uint8_t>& text) {
    // The mark and the expected size must be taken before the block is moved into UnpackBuffer,
    // because its contents cannot be relied on afterwards.
    const bool magic = block.size() >= 2 && block[0] == 'Q' && block[1] == 'V';
    const std::uint32_t expected = GetPackedBlockSize(block.data(), block.size());
    std::size_t length = 0;
    text = UnpackBuffer(std::move(block), &length);
    // Unpacking runs first because the length it really produced is part of the test: a block
    // whose output falls short of the expected size is refused even if it begins with the right
    // mark.
    if (!magic || length != expected) {
        std::fprintf(stderr, "pwdata: %s is not a whole packed block\n", name.c_str());
        return false;
    }
    // Cuts the buffer to the length reported, so that the caller writes no spare bytes.
    text.resize(length);
    return true;
}

int LevUnpack(const std::string& in, const std::string& out) {
    std::vector<std::uint8_t> block;
    if (!ReadInput(in, block))
        return 1;
    // The same call that LevPack makes after packing; applied a second time it restores the packed
    // block.
    ScrambleLevBytes(block);
    std::vector<std::uint8_t> text;
    if (!UnpackWhole(std::move(block), in, text))
        return 1;
    return WriteOutput(out, text) ? 0 : 1;
}

// Differs from LevUnpack only in that the block is taken as it stands, with no unscrambling.
int Unpack(const std::string& in, const std::string& out) {
    std::vector<std::uint8_t> block;
    if (!ReadInput(in, block))
        return 1;
    std::vector<std::uint8_t> bytes;
    if (!UnpackWhole(std::move(block), in, bytes))
        return 1;
    return WriteOutput(out, bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before any command runs, so that messages from the 3D layer go to PrintMessage
    // from the start.
    _r3d_SetMessageBoxHook(PrintMessage);
    if (argc < 2)
        return Usage();
    const std::string_view cmd = argv[1];
    // Built only after the argc test: with no command, argv + 2 would lie beyond argv + argc and
    // the range would be invalid.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // A command matches only with its exact number of arguments. A known name with too many or too
    // few falls through all the tests to the usage text and status 2.
    if (cmd == "pack" && args.size() == 2)
        return Pack(args[0], args[1]);
    if (cmd == "list" && args.size() == 1)
        return List(args[0]);
    if (cmd == "cat" && args.size() == 2)
        return Cat(args[0], args[1]);
    if (cmd == "lev-pack" && args.size() == 2)
        return LevPack(args[0], args[1]);
    if (cmd == "lev-unpack" && args.size() == 2)
        return LevUnpack(args[0], args[1]);
    if (cmd == "unpack" && args.size() == 2)
        return Unpack(args[0], args[1]);
    if (cmd == "model" && args.size() == 1)
        return ModelDump(args[0]);
    if (cmd == "model-write" && args.size() == 2)
        return ModelWrite(args[0], args[1]);
    if (cmd == "scores" && args.size() == 1)
        return ScoresDump(args[0]);
    if (cmd == "display" && args.size() == 1)
        return DisplayDump(args[0]);
    return Usage();
}
