#pragma once
// A sample table over the mixer in manual mode, which plays nothing: a test sees which
// samples were played, how loud and where. The sound layer is shut down and the mixer reset
// when the spy goes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Engine/SoundBank.h"
#include "platform/Audio.h"
#include "tools/media/OggWriter.h"

namespace soundspy {

class SoundSpy {
public:
    // Opens the sound layer and makes a short tone sample of `voices` voices per name.
    explicit SoundSpy(std::initializer_list<const char*> names, int voices = 4) {
        platform::AudioOpenManual();
        platform::Mixer().Reset();
        EXPECT_EQ(FXInit(nullptr), 0);
        const auto ogg = oggwriter::EncodeOgg(oggwriter::Tone(440.0, 0.05, 22050), 1, 22050);
        for (const char* name : names)
            EXPECT_GE(FXCreateSample(name, ogg.data(), static_cast<int>(ogg.size()), voices), 0)
                << name;
    }
    ~SoundSpy() {
        FXShutdown();
        platform::Mixer().Reset();
    }
    SoundSpy(const SoundSpy&) = delete;
    SoundSpy& operator=(const SoundSpy&) = delete;

    // The voices of the sample that play, stopped for the next look; the volume and pan (in
    // hundredths of a dB) of the last one when asked.
    static int Played(const char* name, int* volume = nullptr, int* pan = nullptr) {
        const SoundSlot* slot = FXGetSlot(FXFindSample(name));
        if (!slot)
            return 0;
        int playing = 0;
        for (platform::AudioBufferId v : slot->voices) {
            if (v && platform::Mixer().IsPlaying(v)) {
                ++playing;
                if (volume)
                    *volume = platform::Mixer().GetVolume(v);
                if (pan)
                    *pan = platform::Mixer().GetPan(v);
                platform::Mixer().Stop(v);
            }
        }
        return playing;
    }
};

}  // namespace soundspy
