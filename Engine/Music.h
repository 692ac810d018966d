#pragma once
// Background music: tracker modules named in the music table "Music\Music.ini", started by
// name or cycled by a playlist of (name, seconds) tracks, each faded out over about 50
// frames before the next starts. The whole play state is one MusicState block that screens
// save on entry and restore on exit, so an interrupted track resumes.
//
// Modules are played through a MusicBackend (the platform's module player unless a test
// installs another). Times are the u32 millisecond clock of platform/Clock.h, compared by
// wrap-safe differences. Window thread only.
#include <cstddef>
#include <cstdint>

constexpr int kMusicEntries = 16;
constexpr int kPlaylistTracks = 32;
// Load flags: loop for ever with volume ramping.
constexpr std::uint32_t kMusicLoadFlags = 517;

struct MusicEntry {
    char name[32];
    char file[68];
};

struct MusicTable {
    int count;
    MusicEntry entries[kMusicEntries];
};

struct PlaylistTrack {
    char name[32];
    int duration;  // ms
};

struct MusicState {
    std::uint32_t handle;  // module handle, 0 = none (a small id, never a pointer)
    int index;             // music table index, -1 = none
    std::uint32_t startTime;
    PlaylistTrack playlist[kPlaylistTracks];
    int playlistCount;
    int playlistPosition;
    std::uint32_t endTime;  // of the current playlist track
    int remaining;          // ms, filled when the state is saved
};

// The calls the music makes of the module player. Results as the player's: 1 (or a
// handle) on success, 0 on failure; ErrorCode explains the last failure.
class MusicBackend {
public:
    virtual ~MusicBackend() = default;
    virtual int Init();
    virtual int Start();
    virtual int Stop();
    virtual int Free();
    virtual std::uint32_t Load(const void* data, std::size_t size, std::uint32_t flags);
    virtual int Play(std::uint32_t handle);
    virtual int FreeModule(std::uint32_t handle);
    virtual int SetAmplify(std::uint32_t handle, int amplify);
    virtual int Pause(std::uint32_t handle);
    virtual int Resume(std::uint32_t handle);
    virtual int ErrorCode();
};

MusicBackend& GetMusicBackend();
// Installs a backend (tests); none restores the platform player.
void SetMusicBackend(MusicBackend* backend);

extern MusicTable Musics;
extern MusicState Music;
// The state before anything played: handle 0, index -1, empty playlist.
MusicState MusicInitialState();

// Reads "Music\Music.ini" (count 0 first): each MUSIC record adds its name and FILE.
void FXLoadMusicList();
void FXAddMusic(const char* name, const char* file);  // ignored when the table is full
int FXFindMusic(const char* name);                    // index or -1, case-insensitive

// 1 when a module started or music is switched off; 0 otherwise.
int FXPlayMusic(const char* name, int keepOld, int clearPlaylist);
void FXStopMusic(int keep);
void FXFadeMusic();
void FXPauseMusic(int active);
void FXSetMusicVolume(int volume);
int FXGetMusicVolume();
void FXSavePlayStatus(MusicState* out);
void FXRestorePlayStatus(const MusicState* in);
void FXClearPlaylist();
void FXLoadPlaylist(const char* path);
// Once per frame: the fade and the playlist.
void FXUpdateMusic();

// Fade state (outside the saved block), for tests and the options screen.
int FXMusicFading();
float FXMusicFadeFactor();
// Resets the table, the state and the fade (start of a test, or a new run).
void FXResetMusic();
