// Kestrunde2's data archive: the input is written as an archive file, opened, and every
// member it lists is read; then the same file is mounted and members are loaded by name.
#include <cstdint>
#include <cstring>
#include <string>

#include "Engine/DataFile.h"
#include "FuzzSupport.h"
#include "QuietLog.h"
#include "platform/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLogOnce();
    const std::string path = fuzzsupport::WriteScratchFile("KR2.dat", {data, size});

    DataArchive archive;
    if (archive.Open(path.c_str())) {
        int n = 0;
        for (const DataArchiveEntry& e : archive.Entries()) {
            if (++n > 64)
                break;
            DataFilePtr p(archive.ReadMember(e.dataOffset, e.packedSize, e.unpackedSize));
            if (p) {
                // The buffer holds the member and two zero bytes.
                if (p.get()[e.unpackedSize] != 0 || p.get()[e.unpackedSize + 1] != 0)
                    __builtin_trap();
            }
            int found = -1;
            DataFilePtr q(archive.FindMember(e.name.c_str(), &found));
        }
        archive.Close();
    }

    // The game's mount: archive, else the plain folder.
    DataSourceList sources;
    if (sources.Mount(path.c_str(), "DATA\\", 3)) {
        DataArchive probe;
        if (probe.Open(path.c_str())) {
            int n = 0;
            for (const DataArchiveEntry& e : probe.Entries()) {
                if (++n > 8)
                    break;
                if (e.name.size() > 5 && platform::EqualsNoCase(e.name.substr(0, 5), "DATA\\")) {
                    DataFilePtr p(sources.Load(e.name.substr(5).c_str()));
                    if (p && sources.LastSize() < 0)
                        __builtin_trap();
                }
            }
        }
        DataFilePtr missing(sources.Load("no such member.txt"));
    }
    sources.Clear();
    return 0;
}
