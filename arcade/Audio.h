#pragma once
// Sound effects and music of the arcade game. Every sound is a member of the resource
// archive under "audio\", read whole through the file layer and handed to the sound library
// (platform/ArcadeSound.h) from memory. Samples and songs are loaded on first use by name
// and kept in two caches until the game clears a screen; game objects keep pointers to the
// cached sample entries, which must not outlive that clearing.
//
// With the sound flag at 0 (before InitSound, or when the library could not start) every
// operation does nothing and loads give failure, without reading any file.
//
// One game thread calls these functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arcade/CursorList.h"
#include "platform/ArcadeSound.h"

inline constexpr int kSoundChannels = 32;

struct SampleEntry {
    SampleEntry* next = nullptr;
    SampleEntry* prev = nullptr;
    platform::arcadesound::SampleHandle sample = 0;  // 0 when not loaded
    std::uint32_t unused0 = 0;
    std::uint32_t unused1 = 1;
    std::uint32_t unused2 = 8;
    std::string name;           // in full, as requested, without the folder
    std::int32_t channel = -1;  // of the last play; -1 before any, or when it was dropped

    // Loads "audio\<name>", looping when loop is non-zero; replaces a sample it holds.
    // 1 on success (the name is stored), else 0.
    int Load(const char* sampleName, int loop);
    // On any free channel.
    void Play();
    void Free();
};

struct SongEntry {
    SongEntry* next = nullptr;
    SongEntry* prev = nullptr;
    platform::arcadesound::SongHandle song = 0;  // 0 when not loaded
    std::uint32_t unused0 = 0;
    std::uint32_t unused1 = 0;
    std::int32_t volume = 25;  // the song's own volume factor in percent
    std::uint32_t unused2 = 0;
    std::string name;  // in full, as requested

    // Loads "audio\<name>"; replaces a song it holds. 1 on success (the name is stored).
    int Load(const char* songName);
    void Play();
    void Pause();
    void Resume();
};

// 1 while the sound library runs (set at the start of InitSound, cleared when every start
// attempt failed).
extern std::uint32_t SoundFlag;
// 32, halved once by the third start attempt.
extern std::int32_t ChannelCount;

extern CursorList<SampleEntry> SampleCache;
extern CursorList<SongEntry> SongCache;

// Starts the library, all mixing in software, at 44100 Hz, else 22050 Hz, else 22050 Hz
// with half the channels; sets SoundFlag.
void InitSound();
// Frees every song and sample, closes the library and clears SoundFlag, so that later
// calls, and the release at process exit, do nothing.
void ShutdownSound();

// The cached entry of that name (the loop argument is then ignored), or a new entry loaded
// from the archive; null when it cannot be loaded (the cache is then as it was).
SampleEntry* GetSample(const char* name, int loop);
// The first entry of exactly that name (case-sensitive); the cursor rests on it, or returns
// to the first entry when none matches.
SampleEntry* FindSample(const char* name);
void FreeAllSamples();

SongEntry* GetSong(const char* name);
SongEntry* FindSong(const char* name);
void FreeAllSongs();

// Music and effect volumes in percent; the third argument is not used. A song plays at
// truncate(its volume x music x 255 / 10000), effects at truncate(effects x 2.55), each
// held to 0 .. 255 (a volume of -1 is silence, not a negative gain).
void SetVolumes(float music, float effects, float unused);

// The whole member through the file layer, or none when it is missing or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* name);
