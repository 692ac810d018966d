#pragma once
// Pelliwhirl's sound library: samples and module songs loaded from memory, played on a fixed
// set of software channels and mixed into the one output of Audio.h. The calls follow the
// sound library the game was written for: the number of hardware channels (always 0 here:
// everything is mixed in software), start-up with a mixing rate and a channel count,
// samples played on a free channel, songs played, paused, stopped and freed, a master
// volume per song and one for all sound effects, and close.
//
// Results: 1 on success, 0 on failure; loads give a handle, 0 on failure; PlaySample gives
// the channel, -1 on failure. Before Init (or after Close) loads fail and the other calls
// do nothing.
//
// Memory: the library holds whatever it loads (decoded samples in their own format, and the
// bytes of every loaded song), with no bound on the total; only a single sample that
// decodes to more than 64 MB is refused.
//
// Samples: RIFF WAVE (8- or 16-bit PCM) and Ogg Vorbis, 1 to 8 channels. Songs: every
// module format libopenmpt reads; a song loops when it reaches its end.
//
// Volumes: the effects master volume is 0 (silent) to 255 (full level), the master volume
// of a song 0 to 256 (full level, the default); both are linear gains.
//
// The game calls from one thread; rendering happens on the mixer's thread.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::arcadesound {

using SampleHandle = std::uint32_t;  // 0 = none
using SongHandle = std::uint32_t;    // 0 = none

constexpr int kFreeChannel = -1;  // PlaySample: any channel that is not playing
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 65535;
constexpr int kMaxChannels = 1024;
constexpr int kSfxVolumeMax = 255;
constexpr int kSongVolumeMax = 256;

// Only 0 is accepted: there are no hardware channels.
int SetMaxHardwareChannels(int count);

// Starts mixing with the given rate (kMinRate..kMaxRate; the output itself always runs at
// 44100 Hz) and 1..kMaxChannels software channels, and opens the audio output when it is
// not open yet. 0 for bad arguments or when already running.
int Init(int rate, int channels, unsigned flags);
// Stops and frees every sample, channel and song. The audio output stays open.
void Close();
bool Running();

SampleHandle SampleLoad(std::span<const std::uint8_t> data);
// Plays the sample in a loop from its next play on (true), or once (false).
int SampleSetLoop(SampleHandle sample, bool loop);
// Stops the channels that play it and frees it.
int SampleFree(SampleHandle sample);
// channel: kFreeChannel or 0..channels - 1. A free channel is one that is not playing;
// when all play, the new sound is dropped (-1) and the playing ones go on. The channel
// used, or -1.
int PlaySample(int channel, SampleHandle sample);
// 0..255 (clamped); applies to the playing channels at once.
int SetSfxMasterVolume(int volume);

SongHandle SongLoad(std::span<const std::uint8_t> data);
// Plays from the start.
int SongPlay(SongHandle song);
int SongSetPaused(SongHandle song, bool paused);
// Stops and rewinds to the start.
int SongStop(SongHandle song);
int SongFree(SongHandle song);
// 0..256 (clamped).
int SongSetMasterVolume(SongHandle song, int volume);

// State for tests and logs.
int SfxMasterVolume();
int SongMasterVolume(SongHandle song);  // -1 for an unknown song
bool SongIsPlaying(SongHandle song);    // playing and not paused
bool SongIsPaused(SongHandle song);
bool ChannelIsPlaying(int channel);
SampleHandle ChannelSample(int channel);  // 0 when idle or out of range
bool SampleIsLooping(SampleHandle sample);
int ChannelCount();  // 0 when not running
int SampleCount();
int SongCount();
std::size_t MemoryUsed();
int InitRate();  // the rate given to Init, 0 when not running

// Tests: the next `count` Init calls fail as if no output could start.
void _RefuseNextInits(int count);

}  // namespace platform::arcadesound
