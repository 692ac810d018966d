/*
 * Exercises the music player through a fake backend that records calls and loaded modules, with
 * playlists and modules written into a temporary directory. Time is virtual: the tests move it on
 * in frames of 16 ms, and each frame advances the clock first and then lets the player react. The
 * player's state is global, so the fixture resets it, binds settings and backend, writes the files
 * and then initialises. The tests read back the global state, the fake's record and the log text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "FakeMusicBackend.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches are counted too.
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class MusicTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because it needs the directory's path; members are destroyed in reverse
    // order, so this object goes first.
    testsupport::ScopedChdir cd{dir.path()};
    FakeMusicBackend music;
    // The player is given the addresses of these variables, so a test changes a setting by
    // assigning to them.
    int soundOn = 1, musicOn = 1, child = 0;

    void SetUp() override {
        DataSources.Clear();
        LogStart();
        platform::EnableVirtualTime(1000);
        platform::AudioOpenManual();
        SetMusicBackend(&music);
        FXResetMusic();
        FXBindSettings(&soundOn, &musicOn, &child);
        FXSetMusicVolume(50);
        // Entries get their index from this order: Title 0, Forest 1, Shop 2, Gone 3. No gone.mod
        // is written below, so the last entry stands for a module whose file is missing.
        testsupport::WriteFile("Music/Music.ini",
                               "*MUSIC Title\n{\n *FILE title.mod\n}\n"
                               "*MUSIC Forest\n{\n *FILE forest.mod\n}\n"
                               "*MUSIC Shop\n{\n *FILE shop.mod\n}\n"
                               "*MUSIC Gone\n{\n *FILE gone.mod\n}\n");
        // Each module file holds its own base name as content, the same words the tests expect
        // from Audible().
        for (const char* name : {"title", "forest", "shop"})
            testsupport::WriteFile(std::string("Music/") + name + ".mod", name);
        testsupport::WriteFile("Music/title.lst", "*TRACK Title, 60\n*TRACK Forest, 30\n");
        testsupport::WriteFile("Music/one.lst", "*TRACK Forest, 10\n");
        testsupport::WriteFile("Music/four.lst",
                               "*TRACK Title, 5\n*TRACK Forest, 5\n*TRACK Shop, 5\n"
                               "*TRACK Title, 5\n");
        testsupport::WriteFile("Music/episode.lst", "*TRACK Shop, 20\n*TRACK Forest\n");
        testsupport::WriteFile("Music/long.lst", "*TRACK Shop, 87555555555\n*TRACK Forest, -9e9\n");
        // Has to come after the files are written, because the four table entries checked next
        // come from Music.ini.
        ASSERT_EQ(FXInit(nullptr), 0);
        ASSERT_EQ(Musics.count, 4);
    }
    // Shutdown runs while settings and backend are still bound. Both are then unbound because they
    // are members of this fixture and disappear with it.
    void TearDown() override {
        FXShutdown();
        FXBindSettings(nullptr, nullptr, nullptr);
        SetMusicBackend(nullptr);
        platform::DisableVirtualTime();
        platform::Mixer().Reset();
    }
    // One frame of the main loop.
    void Frame(std::uint32_t ms = 16) {
        platform::AdvanceVirtualTime(ms);
        FXUpdateMusic();
    }
    std::string Log() { return testsupport::ReadFile("Log.txt"); }
};

}  // namespace

TEST_F(MusicTest, InitialStatePlaysTheFirstEntry) {
    Music = MusicInitialState();
    EXPECT_EQ(Music.handle, 0u);
    // Index -1 means that no entry is current. A zero here would equal Title's index and make the
    // play call below look like a repeat of the playing module.
    EXPECT_EQ(Music.index, -1);
    EXPECT_EQ(Music.playlistCount, 0);
    EXPECT_EQ(FXPlayMusic("Title", 0, 0), 1);  // table entry 0
}

TEST_F(MusicTest, TableFromMusicIni) {
    EXPECT_EQ(std::string(Musics.entries[1].name), "Forest");
    EXPECT_EQ(std::string(Musics.entries[1].file), "forest.mod");
    // Lookup by name ignores case: the file says Shop, the search says SHOP.
    EXPECT_EQ(FXFindMusic("SHOP"), 2);
    EXPECT_EQ(FXFindMusic("Nothing"), -1);
    // Four entries exist already, and the twenty further adds must leave the count at the table's
    // capacity.
    for (int i = 0; i < 20; ++i) FXAddMusic("Extra", "extra.mod");
    EXPECT_EQ(Musics.count, kMusicEntries);
}

TEST_F(MusicTest, PlayByNameStartsOnceAndNeverRestartsThePlayingModule) {
    // Set before the start, so that the new module has to take over this level when it begins.
    FXSetMusicVolume(80);
    ASSERT_EQ(FXPlayMusic("title", 0, 0), 1);
    const std::uint32_t h = Music.handle;
    ASSERT_NE(h, 0u);
    EXPECT_EQ(music.calls.back(), "Play " + std::to_string(h));
    EXPECT_NE(std::find(music.calls.begin(), music.calls.end(), "Load 517"), music.calls.end());
    EXPECT_EQ(music.Find(h)->amplify, 80);
    EXPECT_EQ(music.Audible(), "title");
    EXPECT_NE(Log().find("FXPlayMusic Song handle = 01\n"), std::string::npos);

    // Asking for the module that is already current returns 0 and changes nothing: the load count
    // stays at 1 and the handle is kept.
    EXPECT_EQ(FXPlayMusic("Title", 0, 0), 0);
    EXPECT_EQ(music.loads, 1);
    EXPECT_EQ(Music.handle, h);

    // Stopping forgets the index, so the same module can start again.
    FXStopMusic(0);
    EXPECT_EQ(Music.handle, 0u);
    EXPECT_EQ(music.Audible(), "");
    ASSERT_EQ(FXPlayMusic("title", 0, 0), 1);
    EXPECT_EQ(music.loads, 2);

    // Another module replaces it; an unknown name forgets the index.
    ASSERT_EQ(FXPlayMusic("Forest", 0, 0), 1);
    EXPECT_EQ(music.Audible(), "forest");
    EXPECT_EQ(FXPlayMusic("Nothing", 0, 0), 0);
    EXPECT_EQ(Music.index, -1);

    // The argument is the wanted playing state: 0 silences the module and 1 lets it sound again.
    // That forest comes back also shows that the unknown name above did not free it.
    FXPauseMusic(0);
    EXPECT_EQ(music.Audible(), "");
    FXPauseMusic(1);
    EXPECT_EQ(music.Audible(), "forest");
    FXSetMusicVolume(30);
    EXPECT_EQ(music.Find(Music.handle)->amplify, 30);
    EXPECT_EQ(FXGetMusicVolume(), 30);
}

TEST_F(MusicTest, SwitchedOffOrNotReady) {
    musicOn = 0;
    // Drops the calls recorded during setup, so the check below covers just the next two player
    // calls.
    music.calls.clear();
    // With music switched off the request still returns 1, although the backend is not called.
    EXPECT_EQ(FXPlayMusic("Title", 0, 0), 1);
    FXUpdateMusic();
    EXPECT_TRUE(music.calls.empty());
    // Sound off, music on: nothing can play, and nothing is logged.
    musicOn = 1;
    FXShutdown();
    // Taken after the shutdown, which writes log lines of its own.
    const std::string before = Log();
    EXPECT_EQ(FXPlayMusic("Title", 0, 0), 0);
    EXPECT_EQ(Log(), before);
}

TEST_F(MusicTest, FailingModuleLogsOnceAndIsNotRetried) {
    music.failLoad = true;
    FXLoadPlaylist("Music\\one.lst");
    // Twenty updates follow a failed load. A player that retried each frame would show up as many
    // loads and repeated error lines.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(music.loads, 1);
    EXPECT_EQ(Count(Log(), "Failed BASS_MusicLoad error code = 41\n"), 1);
    EXPECT_EQ(Count(Log(), "Playing '"), 0);
    // A missing module file: nothing loads.
    EXPECT_EQ(FXPlayMusic("Gone", 0, 0), 0);
    EXPECT_EQ(music.loads, 1);
}

TEST_F(MusicTest, PlaylistPlaysFadesAndCycles) {
    FXLoadPlaylist("Music\\title.lst");
    ASSERT_EQ(Music.playlistCount, 2);
    // Playlists give seconds and the state holds milliseconds: 30 becomes 30000.
    EXPECT_EQ(Music.playlist[1].duration, 30000);
    Frame();
    ASSERT_EQ(music.Audible(), "title");
    const std::uint32_t started = platform::TimeMs();
    // Plays 60 s, then fades.
    while (!FXMusicFading()) Frame();
    EXPECT_NEAR(static_cast<double>(platform::TimeMs() - started), 60000.0, 16.0);
    // The position moves to the next track when the fade begins, not when the old module is freed.
    EXPECT_EQ(Music.playlistPosition, 1);
    const std::uint32_t fading = Music.handle;
    int frames = 0;
    bool sawQuarter = false;
    while (Music.handle == fading) {
        Frame();
        ++frames;
        // The module may have been freed in this very frame, so its presence is checked first. At
        // a fade factor of 0.5 the set volume of 50 gives 50 x 0.5 = 25.
        if (music.Find(fading) && std::abs(FXMusicFadeFactor() - 0.5f) < 0.001f) {
            EXPECT_EQ(music.Find(fading)->amplify, 25);
            sawQuarter = true;
        }
    }
    EXPECT_TRUE(sawQuarter);
    // 50 to 52 frames of 16 ms, so the fade lasts about 0.8 s.
    EXPECT_NEAR(frames, 51, 1);
    EXPECT_EQ(Music.handle, 0u);  // freed: the next track starts on the next frame
    EXPECT_EQ(music.Audible(), "");
    Frame();
    EXPECT_EQ(music.Audible(), "forest");
    const std::uint32_t second = platform::TimeMs();
    while (!FXMusicFading()) Frame();
    EXPECT_NEAR(static_cast<double>(platform::TimeMs() - second), 30000.0, 16.0);
    // After the last of the two tracks the position wraps from 1 to 0.
    EXPECT_EQ(Music.playlistPosition, 0);
    while (music.Audible() != "title") Frame();
    EXPECT_EQ(Count(Log(), "Playing 'Title'\n"), 2);
    EXPECT_EQ(Count(Log(), "Playing 'Forest'\n"), 1);
}

TEST_F(MusicTest, OneTrackPlaylistStartsAgainAfterItsFade) {
    FXLoadPlaylist("Music\\one.lst");
    // One round takes about 677 frames: 625 for the 10 s, some 51 for the fade and one to start
    // again. Starts therefore fall near frames 1, 678 and 1355, and a fourth would come just after
    // frame 2000.
    for (int i = 0; i < 2000; ++i)  // 32 s: three 10 s rounds, each with a 0.8 s fade
        Frame();
    EXPECT_EQ(music.loads, 3);
    EXPECT_EQ(Count(Log(), "Playing 'Forest'\n"), 3);
}

TEST_F(MusicTest, ShorterPlaylistResetsAStalePosition) {
    FXLoadPlaylist("Music\\four.lst");
    Frame();
    // Valid in the list of four, but past the end of the two-entry list loaded next.
    Music.playlistPosition = 3;
    FXLoadPlaylist("Music\\episode.lst");  // loaded without clearing
    EXPECT_EQ(Music.playlistPosition, 0);
    EXPECT_EQ(Music.playlist[1].duration, 0);  // TRACK without seconds
    // The module of the old list is still playing, so the new list fades it out before its own
    // first track starts.
    EXPECT_TRUE(FXMusicFading());
    while (music.Audible() != "shop") Frame();
    // A missing playlist changes nothing.
    FXLoadPlaylist("Music\\none.lst");
    EXPECT_EQ(Music.playlistCount, 2);
}

TEST_F(MusicTest, TrackLengthsBeyondTheMillisecondRangeAreHeldToIt) {
    FXLoadPlaylist("Music\\long.lst");
    ASSERT_EQ(Music.playlistCount, 2);
    // 2147483 is the largest number of whole seconds whose milliseconds still fit a signed 32-bit
    // integer.
    EXPECT_EQ(Music.playlist[0].duration, 2147483000);
    EXPECT_EQ(Music.playlist[1].duration, -9000);  // "-9e9": the number ends at the "e"
}

TEST_F(MusicTest, SaveAndRestoreResumeTheInterruptedTrack) {
    FXLoadPlaylist("Music\\title.lst");
    Frame();
    const std::uint32_t first = Music.handle;
    for (int i = 0; i < 2500; ++i)  // 40 s
        Frame();
    MusicState saved;
    FXSavePlayStatus(&saved);
    // 2500 frames of 16 ms use up 40 s of the 60 s track. The save stores the time left, not an
    // end time.
    EXPECT_NEAR(saved.remaining, 20000, 20);
    EXPECT_EQ(music.Audible(), "");  // paused
    // Called with 1, 1, this clears the playlist but leaves the paused module loaded, so the saved
    // handle stays valid.
    ASSERT_EQ(FXPlayMusic("Shop", 1, 1), 1);
    EXPECT_NE(music.Find(first), nullptr);  // kept for the saved block
    EXPECT_EQ(music.Audible(), "shop");
    EXPECT_EQ(Music.playlistCount, 0);
    // Longer than the 20 s that were left, so time spent here must not be charged to the saved
    // track.
    for (int i = 0; i < 3000; ++i)  // 48 s in the shop
        Frame();
    EXPECT_EQ(music.Audible(), "shop");

    FXRestorePlayStatus(&saved);
    EXPECT_EQ(Music.handle, first);
    EXPECT_EQ(music.Audible(), "title");
    EXPECT_EQ(music.Find(first)->amplify, 50);
    EXPECT_EQ(Music.playlistCount, 2);
    const std::uint32_t restored = platform::TimeMs();
    while (!FXMusicFading()) Frame();
    EXPECT_NEAR(static_cast<double>(platform::TimeMs() - restored), 20000.0, 40.0);
    EXPECT_NE(Log().find("FXSavePlayStatus Song handle = 01\n"), std::string::npos);
}

TEST_F(MusicTest, RestoreAfterASaveDuringAFadeGivesTheFullLevel) {
    ASSERT_EQ(FXPlayMusic("Title", 0, 0), 1);
    const std::uint32_t first = Music.handle;
    FXFadeMusic();
    // 160 ms, about a fifth of the fade, so the level has dropped but the module still exists.
    for (int i = 0; i < 10; ++i) Frame();
    MusicState saved;
    FXSavePlayStatus(&saved);
    EXPECT_LT(music.Find(first)->amplify, 50);
    // Nothing else started in between: the saved module itself must survive the restore.
    FXRestorePlayStatus(&saved);
    // The current and the saved handle are the same here. A restore that freed the current module
    // unconditionally would free the one it is about to resume.
    ASSERT_NE(music.Find(first), nullptr);
    EXPECT_EQ(music.Find(first)->amplify, 50);
    EXPECT_EQ(music.Audible(), "title");
}

TEST_F(MusicTest, EndTimeSurvivesTheClockWrap) {
    // The 32-bit clock starts 30 s before its wrap. The first frame brings it to 29984 ms below
    // the maximum, so the 60 s track ends at a clock value of 30015, numerically smaller than its
    // start. A plain comparison of now with the end time would end the track at once.
    platform::EnableVirtualTime(0xFFFFFFFFu - 30000u);
    FXLoadPlaylist("Music\\title.lst");
    Frame();
    const std::uint32_t started = platform::TimeMs();
    while (!FXMusicFading()) Frame();
    EXPECT_NEAR(static_cast<double>(platform::TimeMs() - started), 60000.0, 16.0);
}
