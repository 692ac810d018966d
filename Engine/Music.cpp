/*
 * Plays tracker modules from a table of names, with a fade and a playlist that advance once per
 * frame. FXPlayMusic looks a name up, gives up the old module, loads and starts the new one and
 * records it in Music. FXUpdateMusic lowers the fade, frees the module at its end and starts the
 * next playlist track on a later frame. Saving pauses the module and copies the whole state out;
 * restoring frees whatever module replaced it and resumes. The volume sits outside that state, so
 * a restore keeps the latest setting.
 */
#include "Engine/Music.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "Engine/SoundBank.h"
#include "platform/Clock.h"
#include "platform/ModMusic.h"
#include "platform/Paths.h"

MusicState MusicInitialState() {
    MusicState s{};
    s.index = -1;
    return s;
}

MusicTable Musics;
// No module and no table index: the first start of any module, the first entry's too,
// is not taken for "already playing".
MusicState Music = MusicInitialState();

namespace {

// factor runs from 1 down to 0 and scales what is sent to the player; volume keeps the chosen
// level unchanged, so the next module can start at it.
struct FadeState {
    int fading = 0;
    float factor = 1.0f;
    int volume = 50;
} fade;

MusicBackend platformBackend;
MusicBackend* backend = &platformBackend;

// Frees the playing module (logged, as the game does); with resetIndex the table index is
// forgotten too, so the same module can start again.
void FreeCurrentModule(bool resetIndex) {
    LogPrint("FXStopMusic handle = 0%x\n", Music.handle);
    const bool wasPlaying = Music.handle != 0;
    backend->FreeModule(Music.handle);
    Music.handle = 0;
    if (resetIndex && wasPlaying)
        Music.index = -1;
}

void StopMusic(int keep, bool resetIndex) {
    // With keep set the module stays loaded and just its handle is dropped here, so whoever saved
    // the state beforehand must still restore or free it.
    if (keep == 0)
        FreeCurrentModule(resetIndex);
    Music.handle = 0;
}

// Copies text cut to size - 1 characters, always terminated.
void Copy(char* out, std::size_t size, const char* text) {
    // Null text gives an empty string. size must be at least 1, as the terminator needs a place; a
    // 40-character name in a 32-byte field keeps 31.
    const std::size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

int MusicBackend::Init() {
    return platform::ModMusicInit();
}
int MusicBackend::Start() {
    return platform::ModMusicStart();
}
int MusicBackend::Stop() {
    return platform::ModMusicStop();
}
int MusicBackend::Free() {
    return platform::ModMusicFree();
}
std::uint32_t MusicBackend::Load(const void* data, std::size_t size, std::uint32_t flags) {
    return platform::ModMusicLoad(data, size, flags);
}
int MusicBackend::Play(std::uint32_t h) {
    return platform::ModMusicPlay(h);
}
int MusicBackend::FreeModule(std::uint32_t h) {
    return platform::ModMusicFreeModule(h);
}
int MusicBackend::SetAmplify(std::uint32_t h, int a) {
    return platform::ModMusicSetAmplify(h, a);
}
int MusicBackend::Pause(std::uint32_t h) {
    return platform::ModMusicPause(h);
}
int MusicBackend::Resume(std::uint32_t h) {
    return platform::ModMusicResume(h);
}
int MusicBackend::ErrorCode() {
    return platform::ModMusicErrorCode();
}

MusicBackend& GetMusicBackend() {
    return *backend;
}
void SetMusicBackend(MusicBackend* b) {
    backend = b ? b : &platformBackend;
}

void FXResetMusic() {
    // Nothing is freed here, so a module that is still playing has to be stopped first. The volume
    // and the backend stay as they are.
    Musics = MusicTable{};
    Music = MusicInitialState();
    fade.fading = 0;
    fade.factor = 1.0f;
}

void FXAddMusic(const char* name, const char* file) {
    if (Musics.count >= kMusicEntries)
        return;
    MusicEntry& e = Musics.entries[Musics.count++];
    Copy(e.name, sizeof e.name, name);
    Copy(e.file, sizeof e.file, file);
}

void FXLoadMusicList() {
    // Emptied before the load, so a missing file leaves an empty table and not the old one.
    Musics.count = 0;
    DataFilePtr file(LoadDataFile("Music\\Music.ini"));
    if (!file)
        return;
    const char* text = file.get();
    for (const char* pos = blocktext::FindKey("MUSIC", text, nullptr); pos;) {
        char name[64];
        blocktext::ReadLineValue(pos, name, 1);
        char musicFile[128] = {};
        const char* open = std::strchr(pos, '{');
        const char* next = std::strchr(pos, '*');
        // A brace that comes after the next '*' belongs to a later record. This record then gets
        // an empty file name, and the search goes on from its own line.
        const char* end = (open && (!next || open < next)) ? blocktext::FindBlock(pos) : nullptr;
        if (end) {
            char key[blocktext::kMaxKeyword + 1];
            for (const char* p = blocktext::NextKey(open, end, key); p;
                 p = blocktext::NextKey(p, end, key)) {
                if (platform::EqualsNoCase(key, "FILE"))
                    blocktext::ReadLineValue(p, musicFile, 1);
            }
        }
        FXAddMusic(name, musicFile);
        pos = blocktext::FindKey("MUSIC", end ? end : pos, nullptr);
    }
}

int FXFindMusic(const char* name) {
    if (!name)
        return -1;
    // With duplicate names the first entry wins.
    for (int i = 0; i < Musics.count; ++i) {
        if (platform::EqualsNoCase(Musics.entries[i].name, name))
            return i;
    }
    return -1;
}

// With music switched off nothing changes, neither the module nor the index. An unknown name
// forgets the index but leaves the current module playing. A name that is already current returns
// 0 without starting over.
int FXPlayMusic(const char* name, int keepOld, int clearPlaylist) {
    if (!FXMusicEnabled())
        return 1;
    // With sound off the module player never started: nothing can play.
    if (!FXSoundReady())
        return 0;
    const int index = FXFindMusic(name);
    if (index < 0) {
        Music.index = -1;
        return 0;
    }
    if (index == Music.index)
        return 0;
    // Set before the load, so a module that cannot be loaded or started is not loaded again at
    // each later call with the same name; the playlist can make that call every frame.
    Music.index = index;
    // The old module goes before the new one is loaded, so with keepOld 0 a failed load leaves
    // silence.
    StopMusic(keepOld, false);
    if (clearPlaylist)
        FXClearPlaylist();
    // A fade begun for the old module must not go on lowering the new one.
    fade.factor = 1.0f;
    fade.fading = 0;

    char path[96];
    std::snprintf(path, sizeof path, "Music\\%s", Musics.entries[index].file);
    DataFilePtr file(LoadDataFile(path));
    if (!file)
        return 0;
    // The size comes from a separate call, so no other data file may be loaded in between.
    const std::uint32_t handle =
        backend->Load(file.get(), static_cast<std::size_t>(LastDataFileSize()), kMusicLoadFlags);
    file.reset();
    if (!handle) {
        LogPrint("Failed BASS_MusicLoad error code = %d\n", backend->ErrorCode());
        return 0;
    }
    if (!backend->Play(handle)) {
        LogPrint("Failed BASS_MusicPlay error code = %d\n", backend->ErrorCode());
        // The handle is not in Music yet, so it has to be freed here or it would be lost.
        backend->FreeModule(handle);
        return 0;
    }
    Music.handle = handle;
    Music.startTime = platform::TimeMs();
    backend->SetAmplify(handle, fade.volume);
    LogPrint("FXPlayMusic Song handle = 0%x\n", handle);
    return 1;
}

void FXStopMusic(int keep) {
    StopMusic(keep, true);
}

void FXFadeMusic() {
    // A second request during a fade is ignored, otherwise the factor would jump back to 1.
    if (!fade.fading && Music.handle) {
        fade.fading = 1;
        fade.factor = 1.0f;
    }
}

void FXPauseMusic(int active) {
    if (!Music.handle)
        return;
    // Nonzero resumes the module, 0 pauses it.
    if (active)
        backend->Resume(Music.handle);
    else
        backend->Pause(Music.handle);
}

void FXSetMusicVolume(int volume) {
    fade.volume = volume;
    // During a fade this sends the full level, until the next FXUpdateMusic scales it again.
    if (Music.handle)
        backend->SetAmplify(Music.handle, volume);
}

int FXGetMusicVolume() {
    return fade.volume;
}

void FXSavePlayStatus(MusicState* out) {
    // The time left, negative when the track is overdue. With an end time of 10000 and a clock of
    // 7000 it is 3000; a restore at 50000 then sets the end time to 53000, so the interruption
    // does not count.
    Music.remaining = static_cast<int>(Music.endTime - platform::TimeMs());
    if (Music.handle)
        backend->Pause(Music.handle);
    if (out)
        *out = Music;
    LogPrint("FXSavePlayStatus Song handle = 0%x\n", Music.handle);
}

void FXRestorePlayStatus(const MusicState* in) {
    if (!in)
        return;
    // The interrupting module is freed, unless it is the saved one itself (no other
    // module was started in between), which must survive to be resumed.
    if (Music.handle != in->handle) {
        FreeCurrentModule(false);
    } else {
        LogPrint("FXStopMusic handle = 0%x\n", Music.handle);
    }
    Music = *in;
    Music.endTime = platform::TimeMs() + static_cast<std::uint32_t>(Music.remaining);
    if (Music.handle) {
        // A save during a fade would leave the faded level behind.
        backend->SetAmplify(Music.handle, fade.volume);
        backend->Resume(Music.handle);
    }
}

void FXClearPlaylist() {
    // The module now playing goes on; there is just no next track to follow it.
    Music.playlistCount = 0;
    Music.playlistPosition = 0;
}

// A missing file leaves the list and the music as they were. Otherwise the new tracks overwrite
// the old ones, and after the fade FXUpdateMusic starts the one at playlistPosition.
void FXLoadPlaylist(const char* path) {
    DataFilePtr file(LoadDataFile(path));
    if (!file)
        return;
    int count = 0;
    for (const char* pos = blocktext::FindKey("TRACK", file.get(), nullptr);
         pos && count < kPlaylistTracks; pos = blocktext::FindKey("TRACK", pos, nullptr)) {
        char value[128];
        blocktext::ReadLineValue(pos, value, 1);
        PlaylistTrack& t = Music.playlist[count++];
        // The text before the comma is the name, the number after it the seconds: "Cave ,90" gives
        // "Cave" and 90000 ms. Without a comma the duration is 0.
        char* comma = std::strchr(value, ',');
        long long seconds = 0;
        if (comma) {
            *comma = '\0';
            // Held to what a duration in milliseconds can hold.
            seconds = std::clamp(std::strtoll(comma + 1, nullptr, 10), -2147483LL, 2147483LL);
        }
        std::size_t len = std::strlen(value);
        while (len > 0 && (value[len - 1] == ' ' || value[len - 1] == '\t')) value[--len] = '\0';
        Copy(t.name, sizeof t.name, value);
        t.duration = static_cast<int>(seconds * 1000);
    }
    Music.playlistCount = count;
    // A position left from a longer list would name a stale entry.
    if (Music.playlistPosition >= count || Music.playlistPosition < 0)
        Music.playlistPosition = 0;
    FXFadeMusic();
}

void FXUpdateMusic() {
    if (!FXMusicEnabled())
        return;
    if (fade.fading) {
        if (fade.factor > 0.0f) {
            // Held at 0 so that rounding cannot make the level negative. At volume 50 a factor of
            // 0.5 sends 25.
            fade.factor = std::max(fade.factor - 0.02f, 0.0f);
            backend->SetAmplify(Music.handle, static_cast<int>(fade.volume * fade.factor));
        } else {
            // The fade ends here; the next playlist track starts on the following frame.
            fade.fading = 0;
            // Forgetting the index lets a playlist of one track start the same module again;
            // FXPlayMusic would otherwise take it for current.
            FreeCurrentModule(true);
            return;
        }
    }
    if (Music.playlistCount > 0) {
        const std::uint32_t now = platform::TimeMs();
        if (!Music.handle) {
            const PlaylistTrack& t = Music.playlist[Music.playlistPosition];
            Music.endTime = now + static_cast<std::uint32_t>(t.duration);
            // The last argument stays 0, because clearing would empty the very list being played.
            if (FXPlayMusic(t.name, 0, 0) == 1)
                LogPrint("Playing '%s'\n", t.name);
        } else if (!fade.fading && static_cast<std::int32_t>(now - Music.endTime) > 0) {
            FXFadeMusic();
            // Moved on while the old module still fades, so the start after the fade reads the
            // following track. After the last of 3 tracks, position 2 wraps to 0.
            Music.playlistPosition = (Music.playlistPosition + 1) % Music.playlistCount;
        }
    }
}

int FXMusicFading() {
    return fade.fading;
}
float FXMusicFadeFactor() {
    return fade.factor;
}
