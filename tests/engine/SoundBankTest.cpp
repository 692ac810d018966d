/*
 * Covers sound effects from the Ogg decoder up to playing samples on the mixer. The decoder tests
 * encode tones in memory, decode them and inspect the resulting wave image, also for damaged
 * input. The bank tests write group files and sounds into a temporary directory, call FXInit and
 * then look at slots, mixer voices and the log. FXInit is left to each test because settings such
 * as child mode act while sounds are loaded.
 */
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "Engine/SoundBank.h"
#include "FakeMusicBackend.h"
#include "support/TestSupport.h"
#include "tools/media/OggWriter.h"

namespace {

using platform::Mixer;

std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

std::uint32_t Le32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before the shift, since shifting it as an int could
    // reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Returns 0 to 65535; callers that read samples convert the result to a signed 16-bit value.
int Le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

class SoundBankTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    FakeMusicBackend music;
    int soundOn = 1, musicOn = 1, child = 0;

    void SetUp() override {
        DataSources.Clear();
        LogStart();
        platform::AudioOpenManual();
        Mixer().Reset();
        SetMusicBackend(&music);
        FXResetMusic();
        FXBindSettings(&soundOn, &musicOn, &child);
        FXSetSoundVolume(100);
        const std::string tone =
            Bytes(oggwriter::EncodeOgg(oggwriter::Tone(440.0, 0.1, 22050), 1, 22050));
        testsupport::WriteFile("Sound/tone.ogg", tone);
        // Starts with the Ogg page marker but has no valid page behind it, so it reaches the
        // decoder and fails there.
        testsupport::WriteFile("Sound/broken.ogg", "OggS but not really an Ogg file at all");
        testsupport::WriteFile("Sound/Forest.ini", "*SOUND Birds\n{\n *FILE tone.ogg\n}\n");
        // The missing and the broken sound come before the good one, so finding Items.Key proves
        // that loading goes on after both failures.
        testsupport::WriteFile("Sound/Items.ini",
                               "*SOUND Gone\n{\n *FILE nowhere.ogg\n}\n"
                               "*SOUND Broken\n{\n *FILE broken.ogg\n}\n"
                               "*SOUND Key\n{\n *FILE tone.ogg\n}\n");
        // Covers the slot options: a small voice limit, the mark that child mode filters on,
        // limits above and below the accepted range, and a name too long for its buffer.
        testsupport::WriteFile(
            "Sound/Shop.ini",
            "*SOUND Cash\n{\n *FILE tone.ogg\n *MAX_SOURCES 2\n}\n"
            "*SOUND Chain\n{\n *FILE tone.ogg\n *TERRIFIC\n}\n"
            "*SOUND Many\n{\n *FILE tone.ogg\n *MAX_SOURCES 40\n}\n"
            "*SOUND Negative\n{\n *FILE tone.ogg\n *MAX_SOURCES -3\n}\n"
            "*SOUND ThisSoundNameIsFarTooLongForTheSlotNameBufferOfSixtyFourBytes\n"
            "{\n *FILE tone.ogg\n}\n");
    }
    void TearDown() override {
        // Must run before the settings and the backend are unbound, as it uses both.
        FXShutdown();
        FXBindSettings(nullptr, nullptr, nullptr);
        SetMusicBackend(nullptr);
        Mixer().Reset();
    }
    const SoundSlot& Slot(const char* name) {
        const int i = FXFindSample(name);
        EXPECT_GE(i, 0) << name;
        // EXPECT_GE records a failure without leaving the helper, so slot 0 stands in for a name
        // that was not found and the reference stays valid.
        return *FXGetSlot(i < 0 ? 0 : i);
    }
    int PlayingVoices(const SoundSlot& s) {
        int n = 0;
        // A voice id of 0 marks an unused place. A nonzero id may belong to a voice that has
        // played out, so the mixer is asked as well.
        for (auto v : s.voices) n += v && Mixer().IsPlaying(v);
        return n;
    }
};

}  // namespace

TEST(SoundDecodeTest, OggToWaveImage) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const int rate = channels == 1 ? 22050 : 44100;
        auto tone = oggwriter::Tone(440.0, 0.25, rate, 0.0, 0.5);
        std::vector<float> pcm;
        // The second channel is the first one inverted, so swapped or wrongly interleaved channels
        // would be noticed.
        for (float s : tone)
            for (int c = 0; c < channels; ++c) pcm.push_back(c == 0 ? s : -s);
        const auto ogg = oggwriter::EncodeOgg(pcm, channels, rate);
        ASSERT_FALSE(ogg.empty());
        ByteBuffer out;
        ASSERT_EQ(FXDecodeOgg(ogg.data(), static_cast<int>(ogg.size()), out), 1);
        const std::uint8_t* d = out.Data();
        ASSERT_GE(out.Size(), 40u);
        EXPECT_EQ(std::memcmp(d, "RIFF", 4), 0);
        // The RIFF size field is left at 0, so the length has to be taken from the buffer.
        EXPECT_EQ(Le32(d + 4), 0u);
        EXPECT_EQ(std::memcmp(d + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le32(d + 16), 16u);
        EXPECT_EQ(Le16(d + 20), 1);
        EXPECT_EQ(Le16(d + 22), channels);
        EXPECT_EQ(Le32(d + 24), static_cast<std::uint32_t>(rate));
        // Bytes per second, with two bytes per sample: 44100 x 2 x 2 = 176400 for the stereo case.
        EXPECT_EQ(Le32(d + 28), static_cast<std::uint32_t>(rate * channels * 2));
        EXPECT_EQ(Le16(d + 32), channels * 2);
        EXPECT_EQ(Le16(d + 34), 16);
        EXPECT_EQ(std::memcmp(d + 36, "data", 4), 0);
        // The samples follow the "data" tag directly at offset 40; there is no size field between
        // them.
        EXPECT_EQ(out.Size() - 40, tone.size() * static_cast<std::size_t>(channels) * 2);
        // The samples follow the tone (lossy, so only closely), channels interleaved.
        double err = 0.0, energy = 0.0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            // Steps over whole frames of 2 x channels bytes, so this reads the first channel.
            const auto s = static_cast<std::int16_t>(Le16(d + 40 + 2 * i * channels));
            err += std::abs(s / 32767.0 - tone[i]);
            energy += std::abs(tone[i]);
            if (channels == 2 && i == 1000) {
                const auto r = static_cast<std::int16_t>(Le16(d + 40 + 2 * i * 2 + 2));
                EXPECT_NEAR(r, -s, 800);
            }
        }
        // The summed error is compared with the summed level of the tone, which allows an average
        // deviation of up to a tenth.
        EXPECT_LT(err / energy, 0.1);
    }
}

TEST(SoundDecodeTest, NonOggInputFailsWithDiagnostic) {
    ByteBuffer out;
    const std::string junk(10000, 'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(FXDecodeOgg(junk.data(), static_cast<int>(junk.size()), out), 0);
    // No data at all is reported as a failure too.
    EXPECT_EQ(FXDecodeOgg(nullptr, 0, out), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Input does not appear to be an Ogg bitstream."), std::string::npos);
    // A cut file: headers incomplete.
    const auto ogg = oggwriter::EncodeOgg(oggwriter::Tone(300, 0.1, 8000), 1, 8000);
    // Fetching the captured text ended the first capture, so the next diagnostic needs a new one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FXDecodeOgg(ogg.data(), 200, out), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(SoundDecodeTest, ByteBufferDoublesItsCapacity) {
    ByteBuffer b;
    EXPECT_EQ(b.Capacity(), 65536u);
    std::vector<std::uint8_t> chunk(70000, 7);
    b.Append(chunk.data(), chunk.size());
    b.Append(chunk.data(), chunk.size());
    EXPECT_EQ(b.Size(), 140000u);
    // 70000 bytes need one doubling to 131072, and 140000 need a second one to 262144.
    EXPECT_EQ(b.Capacity(), 262144u);
    EXPECT_EQ(b.Data()[139999], 7);
}

TEST_F(SoundBankTest, LoadsGroupsAndSkipsWhatIsMissing) {
    ASSERT_EQ(FXInit(nullptr), 0);
    EXPECT_EQ(FXSoundReady(), 1);
    EXPECT_GE(FXFindSample("Forest.Birds"), 0);
    // Sounds are named after their group file and their own name, joined by a dot, and are found
    // regardless of case.
    EXPECT_GE(FXFindSample("shop.cash"), 0);
    EXPECT_GE(FXFindSample("SHOP.CHAIN"), 0);  // not child mode: loaded
    EXPECT_GE(FXFindSample("Items.Key"), 0);   // after a missing and a broken file
    EXPECT_LT(FXFindSample("Items.Gone"), 0);
    EXPECT_LT(FXFindSample("Items.Broken"), 0);
    EXPECT_EQ(Slot("Shop.Cash").maxVoices, 2);
    // 16 is both the upper limit and the default: 40 is cut down to it, -3 is replaced by it, and
    // a sound without the option gets it.
    EXPECT_EQ(Slot("Shop.Many").maxVoices, 16);
    EXPECT_EQ(Slot("Shop.Negative").maxVoices, 16);
    EXPECT_EQ(Slot("Forest.Birds").maxVoices, 16);
    const std::string longName =
        std::string("Shop.ThisSoundNameIsFarTooLongForTheSlotNameBufferOfSixtyFourBytes")
            .substr(0, 63);
    EXPECT_GE(FXFindSample(longName.c_str()), 0);
    const std::string log = testsupport::ReadFile("Log.txt");
    EXPECT_NE(log.find("Loading sound samples..."), std::string::npos);
    EXPECT_NE(log.find("Can't load 'Sound\\nowhere.ogg' file"), std::string::npos) << log;
    EXPECT_NE(log.find("Sound has been loaded 'Shop.Cash'"), std::string::npos);
    EXPECT_EQ(music.calls.at(0), "Init");
    EXPECT_EQ(music.calls.at(1), "Start");
}

TEST_F(SoundBankTest, ChildModeSkipsTerrificSounds) {
    // Set before FXInit, because the filter acts at load time and a skipped sound gets no slot.
    child = 1;
    ASSERT_EQ(FXInit(nullptr), 0);
    EXPECT_LT(FXFindSample("Shop.Chain"), 0);
    EXPECT_GE(FXFindSample("Shop.Cash"), 0);
    EXPECT_NE(testsupport::ReadFile("Log.txt").find("Sound 'Chain' terrific. Skipped\n"),
              std::string::npos);
    // Playing the skipped sound must look like playing an unknown one: result 0 and no new buffer
    // in the mixer.
    const int before = Mixer().BufferCount();
    EXPECT_EQ(FXPlaySound("Shop.Chain", 100, 50), 0);
    EXPECT_EQ(Mixer().BufferCount(), before);
}

TEST_F(SoundBankTest, VoiceLimitsAndReuse) {
    ASSERT_EQ(FXInit(nullptr), 0);
    const int cash = FXFindSample("Shop.Cash");
    const SoundSlot& s = *FXGetSlot(cash);
    // The third play exceeds the limit of two. It is dropped, yet the call still returns 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FXPlaySample(cash, 100, 50), 0);
    EXPECT_EQ(PlayingVoices(s), 2);
    EXPECT_EQ(s.voicesPlaying, 2);
    EXPECT_EQ(s.voices[2], 0u);
    // Once the voices have played out, the next play reuses the first voice slot.
    platform::AudioPump(44100);
    EXPECT_EQ(PlayingVoices(s), 0);
    FXPlaySound("shop.CASH", 100, 50);
    EXPECT_EQ(PlayingVoices(s), 1);
    EXPECT_NE(s.voices[0], 0u);
    EXPECT_EQ(s.voices[1], 0u);  // released, waiting for reuse
    EXPECT_EQ(s.voicesPlaying, 0);

    // A group asking for 40 voices gets 16; a 17th overlapping play is dropped.
    const int many = FXFindSample("Shop.Many");
    for (int i = 0; i < 17; ++i) FXPlaySample(many, 100, 50);
    EXPECT_EQ(PlayingVoices(*FXGetSlot(many)), 16);
    EXPECT_EQ(FXGetSlot(many)->voicesPlaying, 16);

    // A sample number without a loaded sound gives 5, whether the slot is free or the number lies
    // outside the table. By name, the lookup fails first and the result is 0.
    EXPECT_EQ(FXPlaySample(FXFindFreeSample(), 100, 50), 5);
    EXPECT_EQ(FXPlaySample(-1, 100, 50), 5);
    EXPECT_EQ(FXPlaySample(kSoundSlots, 100, 50), 5);
    EXPECT_EQ(FXPlaySound("Shop.Nothing", 100, 50), 0);
    EXPECT_EQ(FXPlaySound(nullptr, 100, 50), 0);
}

TEST_F(SoundBankTest, VolumeAndPanLaws) {
    struct Row {
        int volume, sampleVolume, hundredths;
    } rows[] = {{50, 100, -2000}, {100, 50, -2000}, {100, 100, 0}, {0, 100, -4000},
                {0, 37, -4000},   {10, 9, -4000},   {99, 100, -40}};
    for (const Row& r : rows)
        EXPECT_EQ(FXVolumeToHundredths(r.volume, r.sampleVolume), r.hundredths)
            << r.volume << " " << r.sampleVolume;
    EXPECT_EQ(FXPanToHundredths(0), -10000);
    // The scale is linear around the middle, 200 per step: 25 gives (25 - 50) x 200 = -5000.
    EXPECT_EQ(FXPanToHundredths(50), 0);
    EXPECT_EQ(FXPanToHundredths(100), 10000);

    // What reaches the mixer's voice; a sample volume of 103 stays at full level.
    ASSERT_EQ(FXInit(nullptr), 0);
    const int birds = FXFindSample("Forest.Birds");
    struct Play {
        int sampleVolume, volume, pan, hundredths, panHundredths;
    } plays[] = {{100, 50, 0, -2000, -10000},
                 {50, 100, 100, -2000, 10000},
                 {103, 100, 50, 0, 0},
                 {100, 0, 25, -4000, -5000}};
    for (const Play& p : plays) {
        FXSetSoundVolume(p.sampleVolume);
        FXPlaySample(birds, p.volume, p.pan);
        const SoundSlot& s = *FXGetSlot(birds);
        platform::AudioBufferId last = 0;
        for (auto v : s.voices)
            if (v)
                last = std::max(last, v);
        EXPECT_EQ(Mixer().GetVolume(last), p.hundredths);
        EXPECT_EQ(Mixer().GetPan(last), p.panHundredths);
    }
    EXPECT_EQ(FXGetSoundVolume(), 100);
}

TEST_F(SoundBankTest, NotReadyPlaysNothingAndShutdownFreesAll) {
    EXPECT_EQ(FXPlaySound("Shop.Cash", 100, 50), 0);
    EXPECT_EQ(FXCreateSample("X.Y", "abc", 3, 1), -1);  // not ready
    ASSERT_EQ(FXInit(nullptr), 0);
    // Shows that loading itself creates buffers, which gives the zero after the shutdown its
    // meaning.
    EXPECT_GT(Mixer().BufferCount(), 0);
    FXPlaySound("Shop.Cash", 100, 50);
    EXPECT_EQ(FXShutdown(), 0);
    EXPECT_EQ(FXSoundReady(), 0);
    EXPECT_EQ(Mixer().BufferCount(), 0);
    // Readiness is tested before the slot, otherwise the empty slot would give 5.
    EXPECT_EQ(FXPlaySample(0, 100, 50), 0);  // not ready: 0 even for an empty slot
    EXPECT_EQ(music.calls.back(), "Free");
    EXPECT_NE(testsupport::ReadFile("Log.txt").find("FXStopMusic handle = 00\n"),
              std::string::npos);
    // With sound switched off, shutdown does nothing.
    soundOn = 0;
    music.calls.clear();
    EXPECT_EQ(FXShutdown(), 0);
    EXPECT_TRUE(music.calls.empty());
}

TEST(SoundDecodeTest, DamagedFilesNeverReadOutOfBounds) {
    const auto ogg = oggwriter::EncodeOgg(oggwriter::Tone(500, 0.3, 11025), 1, 11025);
    ASSERT_GT(ogg.size(), 200u);
    std::uint32_t seed = 1;
    // Keeps the decoder's many diagnostics out of the test output; the text is discarded at the
    // end.
    testing::internal::CaptureStderr();
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> bad = ogg;
        if (round % 3 == 0) {
            // Every third round cuts the file instead of altering bytes, from 1/61 of its length
            // in round 0 to 58/61 in round 57.
            bad.resize(bad.size() * static_cast<std::size_t>(round + 1) / 61);
        } else {
            for (int k = 0; k < 1 + round % 7; ++k) {
                // A fixed seed makes the damage the same in each run, so a failing round can be
                // repeated.
                seed = seed * 214013u + 2531011u;
                // The lowest bit of the mask is always set, so the XOR never leaves the chosen
                // byte as it was.
                bad[(seed >> 8) % bad.size()] ^= static_cast<std::uint8_t>(seed >> 24 | 1);
            }
        }
        ByteBuffer out;
        const int ok = FXDecodeOgg(bad.data(), static_cast<int>(bad.size()), out);
        // Either result is acceptable for damaged input, but success promises at least the
        // complete 40-byte header.
        if (ok) {
            ASSERT_GE(out.Size(), 40u);
        }
    }
    testing::internal::GetCapturedStderr();
}

// A stereo sound whose codebook setup has one bit changed (its page checksums set again)
// decodes to samples far past full scale: they clip to +32767 or -32768 by their sign.
TEST(SoundDecodeTest, SamplesPastFullScaleClipByTheirSign) {
    std::vector<float> pcm;
    for (const float s : oggwriter::Tone(440, 0.05, 22050)) {
        // With one channel inverted, both signs occur equally, which the balance check at the end
        // needs.
        pcm.push_back(s);
        pcm.push_back(-s);
    }
    std::vector<std::uint8_t> ogg = oggwriter::EncodeOgg(pcm, 2, 22050, 0.1f);
    // The offset belongs to exactly this encoder output. A different tone, length, rate or quality
    // can move the codebook, and the constant would have to be found again.
    constexpr std::size_t kCodebookByte = 2105;
    ASSERT_GT(ogg.size(), kCodebookByte);
    ogg[kCodebookByte] ^= 1;
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        ASSERT_EQ(std::memcmp(ogg.data() + at, "OggS", 4), 0);
        // An Ogg page header is 27 bytes plus a segment table, whose length is in byte 26. The
        // entries of that table add up to the length of the body.
        const std::size_t headerLen = 27 + ogg[at + 26];
        std::size_t bodyLen = 0;
        for (std::size_t i = 27; i < headerLen; ++i) bodyLen += ogg[at + i];
        ASSERT_LE(at + headerLen + bodyLen, ogg.size());
        // The page points into the buffer itself, so the new checksum is written in place.
        ogg_page page{ogg.data() + at, static_cast<long>(headerLen), ogg.data() + at + headerLen,
                      static_cast<long>(bodyLen)};
        // libogg discards pages whose checksum does not match, so without this the changed byte
        // would never reach the decoder.
        ogg_page_checksum_set(&page);
        at += headerLen + bodyLen;
    }
    ByteBuffer out;
    testing::internal::CaptureStderr();
    ASSERT_EQ(FXDecodeOgg(ogg.data(), static_cast<int>(ogg.size()), out), 1);
    testing::internal::GetCapturedStderr();
    int high = 0, low = 0;
    // Starts behind the 40-byte header and goes through the samples of both channels.
    for (std::size_t i = 40; i + 1 < out.Size(); i += 2) {
        const auto s = static_cast<std::int16_t>(Le16(out.Data() + i));
        high += s == 32767;
        low += s == -32768;
    }
    // The damaged samples are about as loud on both sides; a value past the int range
    // must not come out as -32768 whatever its sign.
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
    // The difference must stay below a third of the total: 60 and 40 would pass with 20 < 33, but
    // 80 and 20 would fail with 60.
    EXPECT_LT(std::abs(high - low), (high + low) / 3);
}
