#pragma once
// Module music (MOD, XM, S3M, IT, ...) decoded by libopenmpt and rendered into the mix of
// Audio.h at 44100 Hz stereo. The calls follow the tracker library the game was written
// for: start and stop of the player, modules loaded from memory as small integer handles,
// play, free, amplification, pause and resume, and the code of the last error.
//
// Results: the calls return 1 on success and 0 on failure (ModMusicLoad: a handle, 0 on
// failure); after a failure ModMusicErrorCode tells why. Any thread may call; rendering
// happens on the mixer's thread.
#include <cstddef>
#include <cstdint>

namespace platform {

using ModHandle = std::uint32_t;  // 0 = none

// Error numbers of ModMusicErrorCode.
enum ModMusicError : int {
    kModOk = 0,
    kModErrorMemory = 1,    // out of memory
    kModErrorHandle = 5,    // no module has that handle
    kModErrorInit = 8,      // ModMusicInit was not called
    kModErrorStart = 9,     // output not started (ModMusicStart)
    kModErrorAlready = 14,  // already initialised
    kModErrorParam = 20,    // bad argument (no data, size 0)
    kModErrorFormat = 41,   // not a module libopenmpt reads
};

// Load flag: loop the module for ever (repeat count -1). Others are accepted and ignored
// (libopenmpt always ramps volume changes).
constexpr std::uint32_t kModLoop = 0x4;

// Opens the audio output (AudioOpen) and joins the mix. 0 when already initialised.
int ModMusicInit();
// Starts or stops the music output: while stopped, no module advances.
int ModMusicStart();
int ModMusicStop();
// Frees every module and leaves the mix (the audio output stays open).
int ModMusicFree();

// Copies nothing: the module is decoded from data at once, data may be freed afterwards.
ModHandle ModMusicLoad(const void* data, std::size_t size, std::uint32_t flags);
// Plays from the current position (a new module from its start).
int ModMusicPlay(ModHandle handle);
int ModMusicFreeModule(ModHandle handle);
// Amplification 0..100 (clamped); a new module has 50, its own level (gain = amplify / 50).
int ModMusicSetAmplify(ModHandle handle, int amplify);
int ModMusicPause(ModHandle handle);
int ModMusicResume(ModHandle handle);
int ModMusicErrorCode();

// Linear gain applied for an amplification value (see ModMusicSetAmplify).
float ModMusicAmplifyGain(int amplify);
// State queries for tests and logs: playing (started, not paused, output running).
bool ModMusicIsPlaying(ModHandle handle);
int ModMusicGetAmplify(ModHandle handle);  // -1 for an unknown handle

}  // namespace platform
