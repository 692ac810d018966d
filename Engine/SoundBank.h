#pragma once
// Sound effects: Ogg Vorbis files decoded once at start into static buffers of the
// platform mixer, grouped by theme and played by "Group.Name" with volume 0..100 and pan
// 0..100. A play duplicates the sample's buffer into one of its voices, so one sample can
// overlap itself up to its voice limit. The sound layer also starts and stops the module
// player that Music.h drives.
//
// Return convention of this layer: 0 on success, an error number on failure (FXInit: 2
// when no audio output could be started), slot functions a slot index or -1.
// Window thread only (the mixer itself runs on the audio thread).
#include <cstdint>
#include <vector>

#include "platform/Audio.h"

constexpr int kSoundSlots = 128;
constexpr int kMaxVoices = 16;

struct SoundSlot {
    int inUse = 0;
    char name[64] = {};                               // group name, '.', sound name
    platform::AudioBufferId staticBuffer = 0;         // owned
    platform::AudioBufferId voices[kMaxVoices] = {};  // duplicates, owned
    int voicesPlaying = 0;                            // counted at the last play
    int maxVoices = kMaxVoices;                       // 1..16
};

// Growable byte buffer of the decoder: capacity starts at 65,536 bytes and doubles.
class ByteBuffer {
public:
    ByteBuffer();
    void Append(const void* data, std::size_t size);
    void Clear() { size_ = 0; }
    const std::uint8_t* Data() const { return data_.data(); }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return data_.size(); }

private:
    std::vector<std::uint8_t> data_;
    std::size_t size_ = 0;
};

// The settings this layer reads: the game points them at its configuration values ("Sound
// enable", "Music enable", "Parent option"); unbound, sound and music are on and child
// mode is off. Any pointer may be none to keep the default.
void FXBindSettings(int* soundEnabled, int* musicEnabled, int* childMode);
int FXSoundEnabled();
int FXMusicEnabled();
int FXChildMode();

// Starts the audio output and the module player, loads every sound group and the music
// table. 0 on success, 2 when the output could not be started. The window is not needed
// here and may be none.
int FXInit(void* window);
int FXInitDirectSound(void* window);
// 1 while the output runs (between a successful FXInit and FXShutdown).
int FXSoundReady();

void FXLoadAllSounds(const char* folder);
// 1 when the group file "<folder>\<group>.ini" was read, 0 when missing.
int FXLoadSoundGroup(const char* group);
// Loads one SOUND record's block (the text from its '{' to the matching '}'); 1 when the
// record was handled (loaded, or skipped in child mode), 0 when its file is missing.
int FXLoadSound(const char* block, const char* blockEnd, const char* name);
// Decodes an Ogg Vorbis file into a slot; the slot index or -1.
int FXCreateSample(const char* name, const void* bytes, int size, int maxVoices);
// Decodes Ogg Vorbis bytes into a RIFF/WAVE image ("data" tag without a size field, then
// the samples); 1 on success, 0 on failure with a diagnostic on stderr.
int FXDecodeOgg(const void* bytes, int size, ByteBuffer& out);

// Plays a named sample if it exists; other names are ignored. Always 0.
int FXPlaySound(const char* name, int volume, int pan);
// 0; 5 for a slot not in use.
int FXPlaySample(int slot, int volume, int pan);
int FXFindSample(const char* name);
int FXFindFreeSample();
void FXFreeSample(int slot);
const SoundSlot* FXGetSlot(int slot);  // none outside 0..127

void FXSetSoundVolume(int volume);
int FXGetSoundVolume();

// Frees the music, every sample and the output. Always 0.
int FXShutdown();

// The hundredths of a decibel a play uses: 40 x v - 4000 with v = volume x sample volume
// / 100, and 200 x pan - 10000.
int FXVolumeToHundredths(int volume, int sampleVolume);
int FXPanToHundredths(int pan);
