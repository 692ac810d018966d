// The music table "Music\Music.ini" and a playlist file, read from the scratch folder: the
// input's first byte chooses the reader, the rest is the file. Every entry read is found
// again by its name, and every text read stays inside its field.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Engine/DataFile.h"
#include "Engine/Music.h"
#include "FuzzSupport.h"
#include "QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        fuzzsupport::QuietLog();
        if (chdir(fuzzsupport::ScratchDir().c_str()) != 0)
            std::abort();
        std::filesystem::create_directories("Music");
        DataSources.Clear();
        return true;
    }();
    (void)started;
    fuzzsupport::Input in(data, size);
    const bool table = (in.Byte() & 1) == 0;
    FXResetMusic();
    if (table) {
        fuzzsupport::WriteScratchFile("Music/Music.ini", in.Rest());
        FXLoadMusicList();
        if (Musics.count < 0 || Musics.count > kMusicEntries)
            __builtin_trap();
        for (int i = 0; i < Musics.count; ++i) {
            fuzzsupport::CheckTerminated(Musics.entries[i].name);
            fuzzsupport::CheckTerminated(Musics.entries[i].file);
            const int found = FXFindMusic(Musics.entries[i].name);
            if (found < 0 || found > i)
                __builtin_trap();
        }
    } else {
        fuzzsupport::WriteScratchFile("list.txt", in.Rest());
        FXLoadPlaylist("list.txt");
        if (Music.playlistCount < 0 || Music.playlistCount > kPlaylistTracks ||
            Music.playlistPosition < 0 ||
            (Music.playlistCount > 0 && Music.playlistPosition >= Music.playlistCount))
            __builtin_trap();
        for (int i = 0; i < Music.playlistCount; ++i)
            fuzzsupport::CheckTerminated(Music.playlist[i].name);
    }
    FXResetMusic();
    return 0;
}
