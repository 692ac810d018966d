#pragma once
// The game's sound layer on the platform's manual output, where nothing plays on by itself,
// and back to silence after a test.
#include "arcade/Audio.h"
#include "platform/Audio.h"

namespace arcadetest {

// The manual output open, the sound layer not started.
inline void OpenManualSound() {
    platform::AudioOpenManual();
    SoundFlag = 0;
    ChannelCount = kSoundChannels;
}

// The sound layer shut down and the output closed, with the start values again.
inline void CloseManualSound() {
    ShutdownSound();
    SoundFlag = 0;
    ChannelCount = kSoundChannels;
    platform::Mixer().Reset();
    platform::AudioClose();
}

}  // namespace arcadetest
