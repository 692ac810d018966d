/*
 * Drives the sound library through its handle-based calls and judges it by return values, counts
 * and the loudness of the mixed output. Most cases run on a manual output, where playback advances
 * by exactly the frames that AudioPump asks for, so ends, loops and volume changes land on known
 * frames. Sounds are built in memory by the wave, Ogg and module writers, loaded into handles,
 * played on numbered channels or as songs, and measured with Rms. The library, the mixer and the
 * output are process-wide state, so each case closes what it opened before the next one starts.
 * The last case swaps the manual output for SDL's dummy driver and lets a real device clock pull
 * the mix.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ArcadeSound.h"
#include "platform/Audio.h"
#include "tools/media/ModWriter.h"
#include "tools/media/OggWriter.h"
#include "tools/media/WavWriter.h"

namespace {

namespace as = platform::arcadesound;
using Bytes = std::vector<std::uint8_t>;

using wavwriter::Wave;

// Encodes a sine of amplitude 0.5 that steps 0.1 radian per frame, about 351 Hz at 22050 Hz. The
// inner loop pushes the same value once per channel, giving the interleaved layout the encoder is
// handed: 0.1 s in stereo is 2205 frames, or 4410 floats.
Bytes Vorbis(double seconds, int channels = 1) {
    std::vector<float> pcm;
    const auto frames = static_cast<std::size_t>(seconds * 22050);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.push_back(0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.1)));
    return oggwriter::EncodeOgg(pcm, channels, 22050);
}

// Takes the root mean square over every value, left and right together, so a mono sound mixed
// equally to both sides reads as its own level. The squares are summed as doubles because a second
// of loud 16-bit samples would overflow an int. An empty block reads as 0 instead of dividing by
// zero.
double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0.0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// The library on the manual output: the mix advances only through AudioPump.
class ArcadeSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual output has to be open before Init: in the device case at the end, Init on its
        // own ends up with a device output, and then the pumped frames would no longer be the only
        // clock.
        platform::AudioOpenManual();
        // Four channels is a number the channel test relies on: 0 to 3 are valid there, 4 is out
        // of range and a fifth sound finds no place.
        ASSERT_EQ(as::Init(44100, 4, 0), 1);
    }
    void TearDown() override {
        // googletest runs TearDown even after a failed assertion, so the global mixer and output
        // are put back for the next test either way.
        as::Close();
        platform::Mixer().Reset();
        platform::AudioClose();
    }
};

}  // namespace

// Makes the same kinds of call before Init and after Close. Loads answer handle 0, plays answer
// channel -1 and setters answer 0, so a caller can tell refusal from success without asking
// Running first.
TEST(ArcadeSoundOff, NothingWorksBeforeInitOrAfterClose) {
    platform::AudioOpenManual();
    const Bytes wave = Wave(1, 22050, 16, 100);
    EXPECT_FALSE(as::Running());
    EXPECT_EQ(as::SampleLoad(wave), 0u);
    EXPECT_EQ(as::SongLoad(modwriter::MakeDemoSong(0)), 0u);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, 1), -1);
    EXPECT_EQ(as::SetSfxMasterVolume(10), 0);

    ASSERT_EQ(as::Init(22050, 2, 0), 1);
    // This handle is valid until Close; playing it afterwards must fail, which shows that Close
    // drops the loaded samples and does not merely silence them.
    const as::SampleHandle s = as::SampleLoad(wave);
    ASSERT_NE(s, 0u);
    as::Close();
    EXPECT_EQ(as::SampleCount(), 0);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, s), -1);
    EXPECT_EQ(as::ChannelCount(), 0);
    platform::AudioClose();
}

// Brackets both ranges from each side: rates 4000 to 65535 and channel counts 1 to 1024 are
// accepted, while 3999, 65536, 0 and 1025 are refused.
TEST(ArcadeSoundOff, InitChecksItsArgumentsAndRefusesASecondStart) {
    platform::AudioOpenManual();
    struct Row {
        int rate, channels, result;
    } rows[] = {{3999, 32, 0}, {65536, 32, 0},   {22050, 0, 0}, {22050, 1025, 0},
                {4000, 1, 1},  {65535, 1024, 1}, {44100, 32, 1}};
    for (const Row& r : rows) {
        // The refused rows come first and are not followed by Close. A refused Init must therefore
        // leave the library stopped, or the accepted rows after it would fail as second starts.
        EXPECT_EQ(as::Init(r.rate, r.channels, 0), r.result) << r.rate << " " << r.channels;
        if (r.result) {
            EXPECT_EQ(as::InitRate(), r.rate);
            EXPECT_EQ(as::ChannelCount(), r.channels);
            // The arguments are the ones just accepted, so the 0 can come only from the library
            // already running.
            EXPECT_EQ(as::Init(r.rate, r.channels, 0), 0) << "second start";
            as::Close();
        }
    }
    EXPECT_EQ(as::SetMaxHardwareChannels(0), 1);
    EXPECT_EQ(as::SetMaxHardwareChannels(4), 0);

    // The hook makes a set number of Init calls fail whatever their arguments. With 2, the first
    // two calls are refused although their values are in range, and the third one starts normally.
    as::_RefuseNextInits(2);
    EXPECT_EQ(as::Init(44100, 32, 0), 0);
    EXPECT_EQ(as::Init(22050, 32, 0), 0);
    EXPECT_EQ(as::Init(22050, 16, 0), 1);
    as::Close();
    platform::AudioClose();
}

// Feeds the loader a table of good and broken files. Each row needs a non-zero handle or 0, and
// the sample count afterwards proves that refused data leaves nothing behind.
TEST_F(ArcadeSound, SamplesLoadFromWaveAndVorbisAndBadDataIsRefused) {
    Bytes truncated = Wave(1, 22050, 16, 100);
    // The format chunk occupies bytes 12 to 35, an 8-byte head and 16 bytes of fields, so a cut at
    // 30 falls inside the fields.
    truncated.resize(30);
    Bytes vorbisDamaged = Vorbis(0.2);
    ASSERT_GT(vorbisDamaged.size(), 200u);
    vorbisDamaged.resize(vorbisDamaged.size() / 3);  // the setup headers survive, little else
    // An Ogg page header is at least 27 bytes long; these 8 carry the right magic and then stop.
    Bytes oggHeaderOnly = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    // Variants of a small mono wave: its "fmt " chunk starts at 12, its "data" chunk at 36.
    const Bytes plain = Wave(1, 22050, 16, 100);
    // The chunk's 8-byte head puts the format tag at bytes 20 and 21, low byte first. The rest of
    // the file stays valid, so the tag alone decides the outcome.
    auto withFormatTag = [&](std::uint16_t tag) {
        Bytes b = plain;
        b[20] = static_cast<std::uint8_t>(tag), b[21] = static_cast<std::uint8_t>(tag >> 8);
        return b;
    };
    // Bits per sample is the last field of the format chunk, at byte 34; its high byte at 35 stays
    // 0.
    auto withBits = [&](std::uint8_t bits) {
        Bytes b = plain;
        b[34] = bits;
        return b;
    };
    Bytes oddChunkFirst(plain.begin(), plain.begin() + 12);  // an odd-sized chunk is padded
    // The stated size is 3 but four bytes follow, since RIFF chunks are padded to even length. A
    // reader that skipped just 3 bytes would look for the next chunk one byte early and miss "fmt
    // ". The RIFF header is copied unchanged although 12 bytes were added.
    oddChunkFirst.insert(oddChunkFirst.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    oddChunkFirst.insert(oddChunkFirst.end(), plain.begin() + 12, plain.end());
    Bytes hugeData = plain;  // claims nearly 4 GiB of samples: only what is there is read
    // Bytes 40 to 43 hold the data size, low byte first, which becomes 0x7FFFFFFF, while 100 mono
    // 16-bit frames give just 200 bytes after it.
    hugeData[40] = hugeData[41] = hugeData[42] = 0xFF;
    hugeData[43] = 0x7F;
    // The same chunks in the other order: the data chunk from byte 36 comes straight after the
    // RIFF header and the format chunk goes last. The loader needs the format before it reaches
    // the samples, so this is refused.
    Bytes dataFirst(plain.begin(), plain.begin() + 12);
    dataFirst.insert(dataFirst.end(), plain.begin() + 36, plain.end());
    dataFirst.insert(dataFirst.end(), plain.begin() + 12, plain.begin() + 36);
    Bytes extensible(plain.begin(), plain.begin() + 12);
    // Builds a 40-byte format chunk: the 2-byte extensible tag, 14 bytes of ordinary fields from
    // the plain wave, 10 bytes of extension and 14 zeros. The real sample format is named by the
    // first two bytes of the sub-format, here 1, and the row expects a load with the rest of that
    // identifier zero.
    extensible.insert(extensible.end(), {'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF});
    extensible.insert(extensible.end(), plain.begin() + 22, plain.begin() + 36);
    extensible.insert(extensible.end(), {22, 0, 16, 0, 1, 0, 0, 0, 1, 0});  // sub-format PCM
    extensible.insert(extensible.end(), 14, 0);
    extensible.insert(extensible.end(), plain.begin() + 36, plain.end());
    Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    Bytes nineChannels = Wave(9, 22050, 16, 10);
    struct Row {
        const char* what;
        Bytes bytes;
        bool loads;
    } rows[] = {
        {"16-bit mono wave", Wave(1, 22050, 16, 2205), true},
        {"8-bit stereo wave", Wave(2, 11025, 8, 1000), true},
        {"vorbis", Vorbis(0.2), true},
        {"stereo vorbis", Vorbis(0.1, 2), true},
        {"empty", {}, false},
        {"wave cut inside its header", truncated, false},
        {"nine-channel wave", nineChannels, false},
        {"odd-sized chunk before the format", oddChunkFirst, true},
        {"data chunk claiming more than the file", hugeData, true},
        {"extensible PCM", extensible, true},
        {"data before the format", dataFirst, false},
        {"float samples", withFormatTag(3), false},
        {"ADPCM", withFormatTag(2), false},
        {"24-bit samples", withBits(24), false},
        {"ogg page header only", oggHeaderOnly, false},
        {"plain text", text, false},
    };
    for (const Row& r : rows) {
        const as::SampleHandle h = as::SampleLoad(r.bytes);
        EXPECT_EQ(h != 0, r.loads) << r.what;
    }
    // Seven rows are marked as loading and their samples are all still held. The count is taken
    // before the damaged stream is tried, because that load may go either way.
    EXPECT_EQ(as::SampleCount(), 7);
    // A damaged stream either decodes what it holds or is refused; it never crashes.
    as::SampleLoad(vorbisDamaged);
}

// Nothing is pumped in this test, so no time passes and no sound can end by itself. Channels
// change state only through the play and free calls made here.
TEST_F(ArcadeSound, FreeChannelsAreTakenInTurnAndANewSoundIsDroppedWhenAllPlay) {
    const as::SampleHandle a = as::SampleLoad(Wave(1, 44100, 16, 44100));
    const as::SampleHandle b = as::SampleLoad(Wave(1, 44100, 16, 44100));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, a), 0);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, a), 1);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, b), 2);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, b), 3);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, b), -1) << "all four play: the new one is dropped";
    EXPECT_EQ(as::ChannelSample(0), a) << "the playing sounds go on";
    EXPECT_EQ(as::ChannelSample(1), a);
    // A named channel is taken over even while it plays. Channel 2 held b and now holds a, which
    // is why freeing a below stops 0, 1 and 2 but leaves 3 with b.
    EXPECT_EQ(as::PlaySample(2, a), 2) << "a named channel";
    EXPECT_EQ(as::PlaySample(1, a), 1);
    EXPECT_EQ(as::PlaySample(4, a), -1);
    EXPECT_EQ(as::PlaySample(-2, a), -1);
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, 999), -1);

    // Freeing a sample stops its channels; they are free again.
    ASSERT_EQ(as::SampleFree(a), 1);
    EXPECT_FALSE(as::ChannelIsPlaying(0));
    EXPECT_FALSE(as::ChannelIsPlaying(1));
    EXPECT_FALSE(as::ChannelIsPlaying(2));
    EXPECT_TRUE(as::ChannelIsPlaying(3));
    // The handle is dead after the first free, so a second free reports 0.
    EXPECT_EQ(as::SampleFree(a), 0);
    // Channels 0, 1 and 2 are free at this point, and the lowest is chosen.
    EXPECT_EQ(as::PlaySample(as::kFreeChannel, b), 0);
}

// The waves last 441 frames, 10 ms at the mix rate, and the pump sizes are chosen around that
// length.
TEST_F(ArcadeSound, ASampleEndsUnlessItLoopsAndTheEffectsVolumeScalesIt) {
    const as::SampleHandle once = as::SampleLoad(Wave(1, 44100, 16, 441, 8000));
    const as::SampleHandle loop = as::SampleLoad(Wave(1, 44100, 16, 441, 8000));
    ASSERT_EQ(as::SampleSetLoop(loop, true), 1);
    EXPECT_TRUE(as::SampleIsLooping(loop));
    EXPECT_FALSE(as::SampleIsLooping(once));

    const int c = as::PlaySample(as::kFreeChannel, once);
    // These 400 frames lie wholly inside the 441, so the block has the full level. The next 400
    // hold the remaining 41 and then run past the end.
    EXPECT_NEAR(Rms(platform::AudioPump(400)), 8000.0, 2.0);
    platform::AudioPump(400);
    EXPECT_FALSE(as::ChannelIsPlaying(c));
    EXPECT_EQ(Rms(platform::AudioPump(100)), 0.0);

    const int l = as::PlaySample(as::kFreeChannel, loop);
    EXPECT_EQ(l, c) << "the channel that ended is free";
    // 2000 frames are more than four passes over the 441, so the sample has wrapped several times
    // before its level is measured again.
    platform::AudioPump(2000);
    EXPECT_TRUE(as::ChannelIsPlaying(l));
    EXPECT_NEAR(Rms(platform::AudioPump(400)), 8000.0, 2.0);

    // The master volume reaches the playing channel at once and later plays too.
    ASSERT_EQ(as::SetSfxMasterVolume(63), 1);
    // 8000 * 63 / 255 is about 1976. The loop was started before the volume changed, so this
    // checks a channel that is already playing.
    EXPECT_NEAR(Rms(platform::AudioPump(400)), 8000.0 * 63 / 255, 8000.0 * 0.01);
    ASSERT_EQ(as::SetSfxMasterVolume(0), 1);
    EXPECT_EQ(Rms(platform::AudioPump(400)), 0.0);
    // Values above the top of the range are accepted and clamped: 1000 reads back as 255.
    ASSERT_EQ(as::SetSfxMasterVolume(1000), 1);
    EXPECT_EQ(as::SfxMasterVolume(), 255);
    ASSERT_EQ(as::SetSfxMasterVolume(128), 1);
    as::PlaySample(as::kFreeChannel, once);
    // The loop is still playing, so two sounds at 128 / 255 add up to about 8031. The block stays
    // under 441 frames, so the one-shot does not end inside it.
    EXPECT_NEAR(Rms(platform::AudioPump(400)), 2 * 8000.0 * 128 / 255, 8000.0 * 0.02);
}

// Walks one song through load, play, pause, restart, volume, stop and free, pumping after most
// steps so that each state is also heard. Song volume runs from 0 to 256, unlike the effects
// volume, which ends at 255.
TEST_F(ArcadeSound, SongsPlayPauseStopAndFollowTheirMasterVolume) {
    EXPECT_EQ(as::SongLoad(Bytes{}), 0u);
    EXPECT_EQ(as::SongLoad(Bytes(64, 0xAB)), 0u);
    const as::SongHandle song = as::SongLoad(modwriter::MakeDemoSong(0));
    ASSERT_NE(song, 0u);
    EXPECT_EQ(as::SongMasterVolume(song), 256);
    EXPECT_FALSE(as::SongIsPlaying(song));
    EXPECT_EQ(Rms(platform::AudioPump(4410)), 0.0);

    ASSERT_EQ(as::SongPlay(song), 1);
    EXPECT_TRUE(as::SongIsPlaying(song));
    // One second from the start at full volume is kept as the reference for the quarter-volume
    // check below.
    const double full = Rms(platform::AudioPump(44100));
    EXPECT_GT(full, 100.0);

    ASSERT_EQ(as::SongSetPaused(song, true), 1);
    EXPECT_TRUE(as::SongIsPaused(song));
    // A paused song counts as not playing, so the two queries must be read together to tell paused
    // from stopped.
    EXPECT_FALSE(as::SongIsPlaying(song));
    EXPECT_EQ(Rms(platform::AudioPump(4410)), 0.0);
    ASSERT_EQ(as::SongSetPaused(song, false), 1);
    EXPECT_GT(Rms(platform::AudioPump(4410)), 0.0);

    // From the start again at a quarter of the level: the same second, a quarter as loud.
    ASSERT_EQ(as::SongSetMasterVolume(song, 64), 1);
    // SongPlay on a song that is already playing goes back to the beginning. That makes this
    // second comparable with the first: 64 / 256 is a quarter, and the levels must agree within 1%
    // of the full one.
    ASSERT_EQ(as::SongPlay(song), 1);
    EXPECT_NEAR(Rms(platform::AudioPump(44100)), full / 4, full * 0.01);
    ASSERT_EQ(as::SongSetMasterVolume(song, 0), 1);
    EXPECT_EQ(Rms(platform::AudioPump(4410)), 0.0);
    ASSERT_EQ(as::SongSetMasterVolume(song, 999), 1);
    EXPECT_EQ(as::SongMasterVolume(song), 256);

    ASSERT_EQ(as::SongStop(song), 1);
    EXPECT_FALSE(as::SongIsPlaying(song));
    EXPECT_EQ(Rms(platform::AudioPump(4410)), 0.0);
    ASSERT_EQ(as::SongFree(song), 1);
    EXPECT_EQ(as::SongCount(), 0);
    // The freed handle is refused by every call; the volume query answers -1 because 0 is a valid
    // volume.
    EXPECT_EQ(as::SongPlay(song), 0);
    EXPECT_EQ(as::SongSetPaused(song, true), 0);
    EXPECT_EQ(as::SongMasterVolume(song), -1);
}

TEST_F(ArcadeSound, ASongLoopsAtItsEnd) {
    const as::SongHandle song = as::SongLoad(modwriter::MakeDemoSong(1));
    ASSERT_NE(song, 0u);
    ASSERT_EQ(as::SongPlay(song), 1);
    // Pumps sixty seconds in blocks of ten. This shows looping only while the demo song is shorter
    // than that, so a longer song would need more blocks.
    for (int i = 0; i < 6; ++i) platform::AudioPump(44100 * 10);
    EXPECT_TRUE(as::SongIsPlaying(song));
    EXPECT_GT(Rms(platform::AudioPump(4410)), 0.0);
}

// No pool bounds what is held: sounds far past the four million bytes of the original
// library's pool all load; MemoryUsed counts them and freeing gives them back.
TEST(ArcadeSoundMemory, LoadsAreUnboundedAndCounted) {
    platform::AudioOpenManual();
    ASSERT_EQ(as::Init(44100, 8, 0), 1);
    // Each load is counted at the sample's own rate, 1,000,000 frames of 2 bytes, not at the 44100
    // Hz of the mix. Three loads of identical bytes count three times, so nothing is shared
    // between handles.
    const Bytes wave = Wave(1, 22050, 16, 1000000);  // 2,000,000 bytes decoded
    std::vector<as::SampleHandle> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(as::SampleLoad(wave));
        ASSERT_NE(held.back(), 0u) << i;
    }
    EXPECT_EQ(as::MemoryUsed(), 6000000u);
    ASSERT_EQ(as::SampleFree(held[0]), 1);
    EXPECT_EQ(as::MemoryUsed(), 4000000u);
    as::Close();
    EXPECT_EQ(as::MemoryUsed(), 0u);
    platform::Mixer().Reset();
    platform::AudioClose();
}

// The mixer is pulled by the device here while this thread keeps changing pause and volume, so the
// case exercises the library's calls against a running output and not between pumps.
TEST(ArcadeSoundDevice, RunsOnTheDummyDriverWhileTheMixerPullsInRealTime) {
    // SDL picks its driver when audio is opened, so the variable must be set before Init.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(as::Init(22050, 8, 0), 1);
    EXPECT_EQ(platform::AudioCurrentOutput(), platform::AudioOutput::Device);
    const as::SampleHandle shot = as::SampleLoad(Wave(1, 22050, 16, 2205));  // 100 ms
    const as::SongHandle song = as::SongLoad(modwriter::MakeDemoSong(2));
    ASSERT_NE(shot, 0u);
    ASSERT_NE(song, 0u);
    ASSERT_EQ(as::SongPlay(song), 1);
    const int channel = as::PlaySample(as::kFreeChannel, shot);
    ASSERT_GE(channel, 0);
    // Waits up to about one second for a 100 ms shot. The first pass sets the effects volume to 0,
    // and the channel must still run to its end, since silence does not stop its progress.
    for (int i = 0; i < 100 && as::ChannelIsPlaying(channel); ++i) {
        as::SongSetPaused(song, i % 2 == 0);
        as::SetSfxMasterVolume(i);
        as::SongSetMasterVolume(song, i);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(as::ChannelIsPlaying(channel)) << "the device played the sample to its end";
    as::Close();  // with the song still in the mix
    EXPECT_EQ(as::SongCount(), 0);
    platform::AudioClose();
    platform::Mixer().Reset();
    // The environment belongs to the whole process; without this, later tests would inherit the
    // dummy driver.
    unsetenv("SDL_AUDIODRIVER");
}
