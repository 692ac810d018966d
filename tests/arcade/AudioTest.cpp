/*
 * Checks the game's sound layer from two sides: the entries and caches it keeps, and the library's
 * own counts and states. The fixture opens a manual output and writes the archive; a test that
 * needs sound then calls InitSound. A name goes to the cache first, then to the archive, then to
 * the library, and a failure on the way must leave no entry behind. SoundFlag gates that path, and
 * a box recorded in Boxes tells that a file was looked for and not found.
 */
#include <gtest/gtest.h>

#include <string>

#include "arcade/ArcadeArchive.h"
#include "arcade/ArcadeSoundFixture.h"
#include "arcade/Audio.h"
#include "platform/Audio.h"
#include "tools/media/ModWriter.h"
#include "tools/media/WavWriter.h"

namespace {

namespace as = platform::arcadesound;
using arcadetest::Boxes;

// Two names longer than the 36-byte field of the original records, alike in their first 40.
const std::string kLongName = "a_sample_name_longer_than_its_field_of_36_one.wav";
const std::string kLongTwin = "a_sample_name_longer_than_its_field_of_36_two.wav";

// The game's sound layer over an archive of a few sounds, on the manual output.
class ArcadeAudio : public arcadetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        arcadetest::OpenManualSound();
        WriteArchive({
            {"audio\\shot.wav", wavwriter::Wave(1, 22050, 16, 2205)},
            {"audio\\boom.wav", wavwriter::Wave(2, 44100, 16, 4410)},
            {"audio\\" + kLongName, wavwriter::Wave(1, 22050, 8, 100)},
            {"audio\\" + kLongTwin, wavwriter::Wave(1, 22050, 8, 300)},
            {"audio\\noise.wav", arcadetest::Text("RIFF....WAVEnot really a wave")},
            {"audio\\empty.wav", {}},
            {"audio\\title.mod", modwriter::MakeDemoSong(0)},
            {"audio\\broken.mod", arcadetest::Text("not a module at all")},
        });
    }
    // Undoes SetUp in reverse: the sound closes while the archive fixture beneath it is still up.
    void TearDown() override {
        arcadetest::CloseManualSound();
        ArchiveTest::TearDown();
    }
    // Walks the next links from first, so it counts what is really chained. The auto parameter
    // lets it serve both the sample and the song cache.
    static int Count(const auto& cache) {
        int n = 0;
        for (auto* e = cache.first; e; e = e->next) ++n;
        return n;
    }
};

}  // namespace

// Each refusal uses up one attempt: 44100 Hz with 32 channels, then 22050 with 32, then 22050 with
// 16. A third refusal leaves the flag at 0.
TEST_F(ArcadeAudio, StartUpFallsBackToALowerRateAndThenToHalfTheChannels) {
    struct Row {
        int refused;
        std::uint32_t flag;
        int rate;
        int channels;
    } rows[] = {{0, 1, 44100, 32}, {1, 1, 22050, 32}, {2, 1, 22050, 16}, {3, 0, 0, 16}};
    for (const Row& r : rows) {
        // A run that falls back to 16 channels leaves ChannelCount at 16, so without this reset
        // the next row would start from the halved count.
        ChannelCount = kSoundChannels;
        as::_RefuseNextInits(r.refused);
        InitSound();
        EXPECT_EQ(SoundFlag, r.flag) << r.refused;
        EXPECT_EQ(as::InitRate(), r.rate) << r.refused;
        EXPECT_EQ(ChannelCount, r.channels) << r.refused;
        // After a failed start the library reports 0 channels, while the game's own ChannelCount
        // stays at the last value tried, 16.
        EXPECT_EQ(as::ChannelCount(), r.flag ? r.channels : 0) << r.refused;
        ShutdownSound();
    }
}

TEST_F(ArcadeAudio, SilentRunReadsNoFileAndDoesNothing) {
    as::_RefuseNextInits(3);
    InitSound();
    ASSERT_EQ(SoundFlag, 0u);
    EXPECT_EQ(GetSample("shot.wav", 0), nullptr);
    // The missing names are the sharper probe: with sound running they would raise a box, so an
    // empty Boxes shows the flag is tested before the archive is.
    EXPECT_EQ(GetSample("missing.wav", 0), nullptr);
    EXPECT_EQ(GetSong("title.mod"), nullptr);
    EXPECT_EQ(GetSong("missing.mod"), nullptr);
    EXPECT_TRUE(Boxes().empty()) << "no file was opened";
    EXPECT_EQ(Count(SampleCache), 0);
    EXPECT_EQ(Count(SongCache), 0);
    // An entry outside the cache takes the same early way out: Load returns 0 and Play leaves the
    // channel at -1.
    SampleEntry loose;
    EXPECT_EQ(loose.Load("shot.wav", 0), 0);
    loose.Play();
    EXPECT_EQ(loose.channel, -1);
    SetVolumes(50, 50, 0);
    FreeAllSamples();
    FreeAllSongs();
}

TEST_F(ArcadeAudio, SamplesAreCachedByExactNameAndLoadedOnce) {
    InitSound();
    ASSERT_EQ(SoundFlag, 1u);
    SampleEntry* shot = GetSample("shot.wav", 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->name, "shot.wav");
    EXPECT_NE(shot->sample, 0u);
    EXPECT_EQ(shot->unused1, 1u);
    EXPECT_EQ(shot->unused2, 8u);
    EXPECT_EQ(GetSample("shot.wav", 1), shot) << "cached: the loop argument is ignored";
    EXPECT_FALSE(as::SampleIsLooping(shot->sample));
    EXPECT_EQ(as::SampleCount(), 1) << "read and loaded once";

    // Another case is another entry; the archive finds the same member again.
    SampleEntry* upper = GetSample("SHOT.WAV", 0);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, shot);
    // The cache compares case and the archive does not, so one member ends up loaded twice, once
    // per spelling.
    EXPECT_EQ(as::SampleCount(), 2);

    SampleEntry* boom = GetSample("boom.wav", 1);
    ASSERT_NE(boom, nullptr);
    // The loop argument counts on the first load, unlike the cached request for shot.wav above.
    EXPECT_TRUE(as::SampleIsLooping(boom->sample));
    // A new entry goes to the tail and the cursor moves onto it.
    EXPECT_EQ(SampleCache.last, boom);
    EXPECT_EQ(SampleCache.current, boom);

    // Searches move the cursor: onto the entry found, or back to the first.
    EXPECT_EQ(FindSample("SHOT.WAV"), upper);
    EXPECT_EQ(SampleCache.current, upper);
    EXPECT_EQ(FindSample("Shot.wav"), nullptr);
    EXPECT_EQ(SampleCache.current, shot);
    EXPECT_TRUE(Boxes().empty());
}

// Three ways to fail: no such member, a member with a wave header but no valid wave, and a member
// of zero bytes. The last two are found in the archive, so they fail without a box.
TEST_F(ArcadeAudio, FailedSampleLoadsLeaveTheCacheAsItWas) {
    InitSound();
    ASSERT_NE(GetSample("shot.wav", 0), nullptr);
    struct Row {
        const char* name;
        bool box;
    } rows[] = {{"missing.wav", true}, {"noise.wav", false}, {"empty.wav", false}};
    for (const Row& r : rows) {
        // The box from the missing.wav row would otherwise be counted in the rows after it.
        Boxes().clear();
        EXPECT_EQ(GetSample(r.name, 0), nullptr) << r.name;
        EXPECT_EQ(Count(SampleCache), 1) << r.name;
        EXPECT_EQ(SampleCache.last->name, "shot.wav") << r.name;
        ASSERT_EQ(Boxes().size(), r.box ? 1u : 0u) << r.name;
        if (r.box) {
            EXPECT_EQ(Boxes()[0].first, std::string("Could not open: audio\\") + r.name);
            EXPECT_EQ(Boxes()[0].second, "ERROR");
        }
    }
    EXPECT_EQ(as::SampleCount(), 1);
}

TEST_F(ArcadeAudio, ReloadingAnEntryReplacesItsSampleAndAFailedReloadLeavesNone) {
    InitSound();
    SampleEntry* e = GetSample("shot.wav", 0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Load("boom.wav", 0), 1);
    EXPECT_EQ(e->name, "boom.wav");
    EXPECT_EQ(as::SampleCount(), 1) << "the old sample was freed";
    // The old sample is given up even though nothing replaces it: the library count drops from 1
    // to 0. Free and Play must then cope with an entry whose handle is 0.
    EXPECT_EQ(e->Load("missing.wav", 0), 0);
    EXPECT_EQ(e->sample, 0u) << "no handle to a freed sample is kept";
    EXPECT_EQ(as::SampleCount(), 0);
    e->Free();
    e->Play();
    EXPECT_EQ(e->channel, -1);
}

TEST_F(ArcadeAudio, PlayingUsesAFreeChannelAndRemembersIt) {
    InitSound();
    SampleEntry* shot = GetSample("shot.wav", 0);
    SampleEntry* boom = GetSample("boom.wav", 0);
    ASSERT_TRUE(shot && boom);
    shot->Play();
    EXPECT_EQ(shot->channel, 0);
    boom->Play();
    EXPECT_EQ(boom->channel, 1);
    // The entry remembers its latest channel only: shot moves from 0 to 2, while channel 0 goes on
    // sounding without an entry pointing to it.
    shot->Play();
    EXPECT_EQ(shot->channel, 2) << "the first play still sounds";
    EXPECT_TRUE(as::ChannelIsPlaying(0));
    EXPECT_EQ(as::ChannelSample(1), boom->sample);
}

// Names are kept whole and compared exactly: two long names that share their start are two
// sounds, each found again without a second load.
TEST_F(ArcadeAudio, LongNamesAreKeptWholeAndFindTheirOwnEntry) {
    InitSound();
    SampleEntry* one = GetSample(kLongName.c_str(), 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->name, kLongName);
    SampleEntry* two = GetSample(kLongTwin.c_str(), 0);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(two, one) << "not the entry of the other name";
    EXPECT_EQ(GetSample(kLongName.c_str(), 0), one);
    EXPECT_EQ(GetSample(kLongTwin.c_str(), 0), two);
    EXPECT_EQ(as::SampleCount(), 2);
    // 35 characters and a terminator are just what a 36-byte field would hold, so a cache that cut
    // its names would find an entry here.
    EXPECT_EQ(GetSample(kLongName.substr(0, 35).c_str(), 0), nullptr) << "no prefix match";
}

TEST_F(ArcadeAudio, SongsAreCachedPlayedPausedAndFreed) {
    InitSound();
    SongEntry* song = GetSong("title.mod");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->volume, 25);
    EXPECT_EQ(song->name, "title.mod");
    EXPECT_EQ(GetSong("title.mod"), song);
    EXPECT_EQ(as::SongCount(), 1);

    Boxes().clear();
    EXPECT_EQ(GetSong("missing.mod"), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
    // This member exists but is no module, so it fails later than missing.mod does, and must still
    // leave no entry.
    EXPECT_EQ(GetSong("broken.mod"), nullptr);
    EXPECT_EQ(Count(SongCache), 1) << "failed loads leave the cache as it was";
    EXPECT_EQ(SongCache.first, song);

    song->Play();
    EXPECT_TRUE(as::SongIsPlaying(song->song));
    song->Pause();
    EXPECT_TRUE(as::SongIsPaused(song->song));
    song->Resume();
    EXPECT_TRUE(as::SongIsPlaying(song->song));

    // A reload replaces the module it held.
    ASSERT_EQ(song->Load("title.mod"), 1);
    EXPECT_EQ(as::SongCount(), 1);

    FreeAllSongs();
    EXPECT_EQ(Count(SongCache), 0);
    EXPECT_EQ(SongCache.current, nullptr);
    EXPECT_EQ(as::SongCount(), 0);
}

TEST_F(ArcadeAudio, VolumesFollowTheSongFactorAndThePercentages) {
    InitSound();
    SongEntry* song = GetSong("title.mod");
    ASSERT_NE(song, nullptr);
    // The song's volume is music / 100 * song->volume / 100 * 255, cut to a whole number and held
    // within 0 to 255. With the default factor of 25, music 90 gives 57.375, so 57, and music 1000
    // gives 637.5, so 255. Effects skip the song factor: 25 gives 63.75, so 63.
    struct Row {
        float music, effects;
        int songVolume, sfxVolume;
    } rows[] = {{90, 25, 57, 63}, {100, 100, 63, 255}, {0, 0, 0, 0},           {45, 10, 28, 25},
                {-1, 0, 0, 0},    {90, 25, 57, 63},    {1000, 1000, 255, 255}, {-1, -1, 0, 0}};
    for (const Row& r : rows) {
        SetVolumes(r.music, r.effects, 123.0f);
        EXPECT_EQ(as::SongMasterVolume(song->song), r.songVolume) << r.music;
        EXPECT_EQ(as::SfxMasterVolume(), r.sfxVolume) << r.effects;
    }
    // The factor is read when SetVolumes runs, so the new value takes effect with the next call.
    // At 100 the song reaches the full 255.
    song->volume = 100;
    SetVolumes(100, 100, 0);
    EXPECT_EQ(as::SongMasterVolume(song->song), 255);
}

TEST_F(ArcadeAudio, FreeingAndShutdownEmptyTheCachesAndTheLibrary) {
    InitSound();
    ASSERT_NE(GetSample("shot.wav", 0), nullptr);
    ASSERT_NE(GetSample("boom.wav", 0), nullptr);
    ASSERT_NE(GetSong("title.mod"), nullptr);
    FreeAllSamples();
    EXPECT_EQ(Count(SampleCache), 0);
    EXPECT_EQ(as::SampleCount(), 0);
    // Freeing the samples must not touch the songs, which have a cache of their own.
    EXPECT_EQ(as::SongCount(), 1);

    // Gives the shutdown a sample as well as a song to release.
    ASSERT_NE(GetSample("shot.wav", 0), nullptr) << "loaded again after the clearing";
    ShutdownSound();
    EXPECT_EQ(Count(SampleCache), 0);
    EXPECT_EQ(Count(SongCache), 0);
    EXPECT_FALSE(as::Running());
    // The flag goes with the library: later calls load nothing and a second shutdown (or
    // the release at exit) closes nothing twice.
    EXPECT_EQ(SoundFlag, 0u);
    Boxes().clear();
    EXPECT_EQ(GetSample("shot.wav", 0), nullptr);
    EXPECT_EQ(GetSong("title.mod"), nullptr);
    EXPECT_TRUE(Boxes().empty()) << "no file was opened";
    ShutdownSound();
    EXPECT_EQ(SoundFlag, 0u);
}

// The optional keeps two cases apart: an empty member gives a value of size 0, a missing one gives
// no value. InitSound is not called, so reading does not depend on SoundFlag.
TEST_F(ArcadeAudio, ReadWholeFileGivesTheMemberOrNothing) {
    const auto shot = ReadWholeFile("audio\\shot.wav");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(*shot, wavwriter::Wave(1, 22050, 16, 2205));
    const auto empty = ReadWholeFile("Audio\\Empty.WAV");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(ReadWholeFile("audio\\missing.wav").has_value());
    // The single box belongs to missing.wav; reading the empty member raised none.
    EXPECT_EQ(Boxes().size(), 1u);

    // A second open of the member shares the position of one left open: still read whole.
    const WadHandle open = wad_fopen("audio\\shot.wav", "rb");
    char skip[10];
    // Moves the shared position 10 bytes in. A read that began there instead of at the member's
    // start would lose those bytes and fail the comparison below.
    ASSERT_EQ(wad_fread(open, skip, sizeof skip), 1);
    EXPECT_EQ(ReadWholeFile("audio\\shot.wav"), shot);
}
