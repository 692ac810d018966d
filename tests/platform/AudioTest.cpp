/*
 * Checks the mixer, the module player and the outputs that pull them. Samples go into a buffer,
 * DuplicateBuffer makes voices that play it with their own volume and pan, and the mixer adds
 * voices and modules into interleaved 16-bit stereo. With the manual output the tests pull exact
 * frame counts and compare single samples or levels. The output tests instead let a device or the
 * null output pull in the background and wait for a voice to finish. The mixer is one shared
 * object, so the tests reset it around their work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/Audio.h"
#include "platform/ModMusic.h"
#include "support/TestSupport.h"
#include "tools/media/ModWriter.h"

namespace {

using platform::AudioMixer;
using platform::Mixer;

// Fills frames * channels values with one level. A flat signal lets a test predict a mixed sample
// exactly from the gains, whatever frame it looks at.
std::vector<std::int16_t> Constant(std::size_t frames, int channels, std::int16_t value) {
    return std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), value);
}

// Measures one side of interleaved stereo: it starts at index channel, 0 for left and 1 for right,
// and steps by 2. A block without samples on that side gives 0.
double Rms(std::span<const std::int16_t> s, int channel) {
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < s.size(); i += 2, ++n)
        sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AudioOpenManual();
        // Voices left in the shared mixer by an earlier test would be added to every block pumped
        // here.
        Mixer().Reset();
    }
    void TearDown() override {
        Mixer().Reset();
        platform::AudioClose();
    }
};

}  // namespace

// Volume and pan are given in hundredths of a decibel, and the rows fit a gain of 10^(v / 2000):
// -2000 gives 0.1 and -600 gives 0.501187. Positive volumes are held at 1, and -10000 or lower is
// silence.
TEST(AudioLawTest, VolumeAndPanGains) {
    struct Row {
        int hundredths;
        float gain;
    } rows[] = {{0, 1.0f},      {-2000, 0.1f},  {-4000, 0.01f}, {-600, 0.501187f},
                {-10000, 0.0f}, {-20000, 0.0f}, {300, 1.0f}};
    for (const Row& r : rows)
        EXPECT_NEAR(AudioMixer::VolumeGain(r.hundredths), r.gain, 1e-5f) << r.hundredths;
    // Pan turns down one side and leaves the other at full gain: negative values lower the right,
    // positive values the left. A pan of 2000 gives left 0.1 and right 1, and values past 10000
    // either way act like the limit.
    struct PanRow {
        int pan;
        float left, right;
    } pans[] = {{0, 1.0f, 1.0f},     {-10000, 1.0f, 0.0f}, {10000, 0.0f, 1.0f},
                {-2000, 1.0f, 0.1f}, {2000, 0.1f, 1.0f},   {-30000, 1.0f, 0.0f}};
    for (const PanRow& r : pans) {
        float l, rr;
        AudioMixer::PanGains(r.pan, l, rr);
        EXPECT_NEAR(l, r.left, 1e-5f) << r.pan;
        EXPECT_NEAR(rr, r.right, 1e-5f) << r.pan;
    }
}

// Follows two voices over one 1000-frame buffer, with pump sizes that add up to its length, so the
// frame where voice b ends is known in advance.
TEST_F(MixerTest, VoicesShareSamplesAndMixWithVolumeAndPan) {
    const auto pcm = Constant(1000, 1, 10000);
    // Mono at the mix rate needs no resampling, so the frame count stays 1000 and each sample
    // reaches both sides at its own value.
    const auto buffer = Mixer().CreateBuffer(pcm, 1, platform::kMixRate);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(Mixer().FrameCount(buffer), 1000u);
    const auto a = Mixer().DuplicateBuffer(buffer);
    const auto b = Mixer().DuplicateBuffer(buffer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    EXPECT_FALSE(Mixer().IsPlaying(a));
    Mixer().SetVolume(a, -2000);  // 0.1
    Mixer().SetPan(a, -10000);    // left only
    Mixer().SetVolume(b, 0);
    Mixer().SetPan(b, 2000);  // left at 0.1
    ASSERT_TRUE(Mixer().Play(a, false));
    ASSERT_TRUE(Mixer().Play(b, false));
    auto out = platform::AudioPump(100);
    // Left is 10000 * 0.1 from a's volume plus 10000 * 0.1 from b's pan.
    EXPECT_NEAR(out[0], 1000 + 1000, 2);  // a left 1000, b left 1000
    EXPECT_NEAR(out[1], 0 + 10000, 2);    // a right silent, b right full
    // Stopping one voice leaves the other playing; the stopped one keeps its position.
    Mixer().Stop(a);
    EXPECT_FALSE(Mixer().IsPlaying(a));
    out = platform::AudioPump(100);
    EXPECT_NEAR(out[0], 1000, 2);
    // A voice plays to its end and then reports stopped; the frames after it are silent.
    out = platform::AudioPump(750);
    EXPECT_TRUE(Mixer().IsPlaying(b));
    out = platform::AudioPump(100);
    EXPECT_FALSE(Mixer().IsPlaying(b));
    // Fifty frames were left, so frame 49 of this block is the last one with sound and frame 50
    // the first silent one. The index 2 * frame + 1 reads the right side, where b is at full gain.
    EXPECT_NE(out[2 * 49 + 1], 0);
    EXPECT_EQ(out[2 * 50 + 1], 0);
    // Releasing the source buffer keeps the voices' samples alive.
    Mixer().ReleaseBuffer(buffer);
    // The voice had reached its end, so Play starts it again from the first frame, now with the
    // source handle already released.
    EXPECT_TRUE(Mixer().Play(b, false));
    out = platform::AudioPump(10);
    EXPECT_NEAR(out[1], 10000, 2);
    // The released handle itself is dead: it can be neither changed nor duplicated, even though
    // its samples live on in the voices.
    EXPECT_FALSE(Mixer().SetVolume(buffer, 0));
    EXPECT_EQ(Mixer().DuplicateBuffer(buffer), 0u);
}

TEST_F(MixerTest, ResamplesToMixFormatAndClips) {
    // 22050 Hz stereo: twice the frames at the mix rate; channels keep their sides.
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < 500; ++i) {
        pcm.push_back(30000);
        pcm.push_back(-30000);
    }
    const auto buffer = Mixer().CreateBuffer(pcm, 2, 22050);
    // 500 frames at 22050 Hz become 1000 at the mix rate of 44100.
    EXPECT_EQ(Mixer().FrameCount(buffer), 1000u);
    const auto v1 = Mixer().DuplicateBuffer(buffer);
    const auto v2 = Mixer().DuplicateBuffer(buffer);
    Mixer().Play(v1, false);
    Mixer().Play(v2, false);
    const auto out = platform::AudioPump(10);
    // The two voices add up to 60000 on the left and -60000 on the right. The sum must be clamped
    // to the 16-bit limits; a plain cast would wrap 60000 to -5536 and turn loud passages into
    // noise.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    // Zero channels and a rate of 10 Hz are refused with handle 0.
    EXPECT_EQ(Mixer().CreateBuffer(pcm, 0, 44100), 0u);
    EXPECT_EQ(Mixer().CreateBuffer(pcm, 2, 10), 0u);
}

// The module calls answer 1 or a handle on success and 0 on failure, with the reason in
// ModMusicErrorCode. The test follows that state from Init through Start to Free.
TEST_F(MixerTest, ModuleRendersIntoTheMixWithAmplifyAsGain) {
    ASSERT_EQ(platform::ModMusicInit(), 1);
    EXPECT_EQ(platform::ModMusicInit(), 0);
    EXPECT_EQ(platform::ModMusicErrorCode(), platform::kModErrorAlready);
    ASSERT_EQ(platform::ModMusicStart(), 1);
    EXPECT_EQ(platform::ModMusicLoad("not a module at all", 19, platform::kModLoop), 0u);
    EXPECT_EQ(platform::ModMusicErrorCode(), platform::kModErrorFormat);

    const auto song = modwriter::MakeDemoSong(0);
    // Two copies of one module at different amplification: the mix of the louder one is
    // twice the other (gain = amplify / 50).
    const auto quiet = platform::ModMusicLoad(song.data(), song.size(), platform::kModLoop);
    ASSERT_NE(quiet, 0u);
    ASSERT_EQ(platform::ModMusicPlay(quiet), 1);
    ASSERT_EQ(platform::ModMusicSetAmplify(quiet, 25), 1);
    const auto partQuiet = platform::AudioPump(44100);
    // The quiet copy is freed before the loud one is loaded, so each recorded second holds a
    // single module, played from its beginning. Otherwise the levels could not be compared.
    ASSERT_EQ(platform::ModMusicFreeModule(quiet), 1);
    const auto loud = platform::ModMusicLoad(song.data(), song.size(), platform::kModLoop);
    platform::ModMusicPlay(loud);
    platform::ModMusicSetAmplify(loud, 50);
    const auto partLoud = platform::AudioPump(44100);
    const double rq = Rms(partQuiet, 0), rl = Rms(partLoud, 0);
    // Rules out near silence first, so that the ratio below is meaningful and does not divide by
    // zero.
    EXPECT_GT(rq, 200.0);
    EXPECT_NEAR(rl / rq, 2.0, 0.02);
    EXPECT_FLOAT_EQ(platform::ModMusicAmplifyGain(50), 1.0f);
    EXPECT_FLOAT_EQ(platform::ModMusicAmplifyGain(100), 2.0f);
    EXPECT_FLOAT_EQ(platform::ModMusicAmplifyGain(0), 0.0f);
    // Amplify is clamped at 100, so 250 gives the same gain of 2.
    EXPECT_FLOAT_EQ(platform::ModMusicAmplifyGain(250), 2.0f);

    // Pause silences the module and keeps its place; resume goes on.
    ASSERT_EQ(platform::ModMusicPause(loud), 1);
    EXPECT_FALSE(platform::ModMusicIsPlaying(loud));
    EXPECT_EQ(Rms(platform::AudioPump(4410), 0), 0.0);
    ASSERT_EQ(platform::ModMusicResume(loud), 1);
    EXPECT_GT(Rms(platform::AudioPump(4410), 0), 0.0);
    // A stopped output advances nothing.
    platform::ModMusicStop();
    // The module is still set to play here; it is silent because the module output as a whole was
    // stopped, and Start lets it go on.
    EXPECT_EQ(Rms(platform::AudioPump(4410), 0), 0.0);
    platform::ModMusicStart();

    EXPECT_EQ(platform::ModMusicPlay(999), 0);
    EXPECT_EQ(platform::ModMusicErrorCode(), platform::kModErrorHandle);
    ASSERT_EQ(platform::ModMusicFree(), 1);
    // The handle was valid until Free shut the player down. The error is now the missing Init and
    // no longer the handle, so the two cases can be told apart.
    EXPECT_EQ(platform::ModMusicPlay(loud), 0);
    EXPECT_EQ(platform::ModMusicErrorCode(), platform::kModErrorInit);
}

// Runs the same 100 ms voice through both fallbacks. Nothing here pumps, so the voice can end only
// if the output pulls the mixer by itself.
TEST(AudioOutputTest, NullOutputAndDummyDriverRunTheMixerInRealTime) {
    // A driver name that does not exist: no device opens, the null output takes over. SDL's
    // dummy driver opens a device that plays into nothing.
    struct Row {
        const char* driver;
        platform::AudioOutput output;
    } rows[] = {{"no-such-driver", platform::AudioOutput::Null},
                {"dummy", platform::AudioOutput::Device}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.driver);
        setenv("SDL_AUDIODRIVER", row.driver, 1);
        // AudioOpen reports 0 for success in both rows, even when no device could be opened; which
        // output was chosen has to be asked separately.
        ASSERT_EQ(platform::AudioOpen(), 0);
        EXPECT_EQ(platform::AudioCurrentOutput(), row.output);
        const auto pcm = Constant(4410, 2, 1000);  // 100 ms
        const auto buffer = Mixer().CreateBuffer(pcm, 2, platform::kMixRate);
        const auto voice = Mixer().DuplicateBuffer(buffer);
        Mixer().Play(voice, false);
        EXPECT_TRUE(Mixer().IsPlaying(voice));
        // Polls for up to about a second and leaves early when the voice ends, which keeps the
        // test quick but tolerant of a slow machine.
        for (int i = 0; i < 100 && Mixer().IsPlaying(voice); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Mixer().IsPlaying(voice));
        platform::AudioClose();
        EXPECT_EQ(platform::AudioCurrentOutput(), platform::AudioOutput::Closed);
        Mixer().Reset();
    }
    unsetenv("SDL_AUDIODRIVER");
}

// Records a tone, a gap and a module into a raw file through SDL's disk driver, then finds them
// again by scanning the samples. This checks what actually reaches a device, resampling included.
TEST(AudioOutputTest, DiskDriverRecordsASampleAndAModule) {
    testsupport::TempDir dir;
    const std::string raw = dir / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // Both variables must be set before AudioOpen, as SDL reads them when it opens the driver and
    // its file.
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ASSERT_EQ(platform::AudioOpen(), 0);
    ASSERT_EQ(platform::AudioCurrentOutput(), platform::AudioOutput::Device);

    // A 200 ms tone at 11025 Hz mono.
    std::vector<std::int16_t> tone;
    for (int i = 0; i < 2205; ++i)
        tone.push_back(static_cast<std::int16_t>(8000.0 * std::sin(i * 0.3) + (i % 2 ? 1 : -1)));
    const auto buffer = Mixer().CreateBuffer(tone, 1, 11025);
    const auto voice = Mixer().DuplicateBuffer(buffer);
    Mixer().Play(voice, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(Mixer().IsPlaying(voice));

    ASSERT_EQ(platform::ModMusicInit(), 1);
    platform::ModMusicStart();
    const auto song = modwriter::MakeDemoSong(1);
    const auto mod = platform::ModMusicLoad(song.data(), song.size(), platform::kModLoop);
    ASSERT_NE(mod, 0u);
    platform::ModMusicPlay(mod);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    platform::ModMusicFree();
    // Closing the output ends the recording, so the file is complete before it is read below.
    platform::AudioClose();
    Mixer().Reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    const std::string bytes = testsupport::ReadFile(raw);
    // The disk driver pulls at its own pace, not the wall clock's: only the content counts.
    const std::size_t frames = bytes.size() / 4;
    // Joins the two bytes of the left sample, low byte first. The casts to unsigned char stop a
    // byte of 0x80 or more from being sign-extended and spoiling the other half: 0x40 and 0x1F
    // give 0x1F40, or 8000.
    auto left = [&](std::size_t f) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[4 * f]) |
                                         (static_cast<unsigned char>(bytes[4 * f + 1]) << 8));
    };
    // Starts as frames, meaning nothing found, so a wholly silent recording fails the assertion
    // below.
    std::size_t first = frames;
    for (std::size_t f = 0; f < frames; ++f)
        if (left(f) != 0) {
            first = f;
            break;
        }
    ASSERT_LT(first, frames);
    // The tone: non-zero up to its end at 200 ms (8820 frames at the mix rate), then silence.
    std::size_t last = first;
    // Keeps the last non-zero frame and does not stop at the first zero, because the tone may pass
    // through 0. The window of 15000 frames, about 340 ms, covers the 8820 of the tone and must
    // end before the module starts.
    for (std::size_t f = first; f < frames && f < first + 15000; ++f)
        if (left(f) != 0)
            last = f;
    EXPECT_NEAR(static_cast<double>(last - first + 1), 8820.0, 3.0);
    // The module after the gap.
    std::size_t loud = 0;
    // Counts frames above a level of 100, so faint noise does not pass for music. More than 2000
    // of them is about 45 ms of clear sound.
    for (std::size_t f = first + 15000; f < frames; ++f)
        if (std::abs(left(f)) > 100)
            ++loud;
    EXPECT_GT(loud, 2000u);
}
