/*
 * Tests the clock, the lookup of game paths on disk, whole-file writes and the lock that keeps a
 * second copy from running, using real files, processes and signals. Every test that touches the
 * disk works in its own temporary folder. The virtual clock and the environment variables belong
 * to the whole process, so tests that change them must put them back. The lock tests point the
 * lock at their own folder through the environment before they acquire it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(Clock, VirtualTimeMovesOnlyWhenAdvancedAndWraps) {
    // Starts 16 ms before the 32-bit limit, so advancing by 0x18 = 24 passes it and leaves 24 - 16
    // = 8.
    platform::EnableVirtualTime(0xFFFFFFF0u);
    EXPECT_EQ(platform::TimeMs(), 0xFFFFFFF0u);
    EXPECT_EQ(platform::TimeMs(), 0xFFFFFFF0u);
    platform::AdvanceVirtualTime(0x18);
    EXPECT_EQ(platform::TimeMs(), 8u);  // wrapped like a 32-bit uptime counter
    // Under virtual time a sleep moves the clock by its length, here from 8 to 18.
    platform::SleepMs(10);
    EXPECT_EQ(platform::TimeMs(), 18u);
    // The next test measures real time and needs the real clock back.
    platform::DisableVirtualTime();
}

TEST(Clock, RealTimeIsMonotonic) {
    std::uint64_t a = platform::TimeUs();
    platform::SleepMs(2);
    std::uint64_t b = platform::TimeUs();
    // The sleep may last longer but must not end early: 2 ms are 2000 us.
    EXPECT_GE(b - a, 2000u);
}

TEST(Paths, ResolvesBackslashesAndCaseComponentByComponent) {
    TempDir dir;
    testsupport::WriteFile(dir / "pics/menu1.jpg", "x");
    testsupport::WriteFile(dir / "Texts/eng/str_eng.txt", "y");
    struct Row {
        std::string game;
        std::string disk;  // relative to dir; empty = not found
    } rows[] = {
        {"PICS\\Menu1.JPG", "pics/menu1.jpg"},
        {"pics\\menu1.jpg", "pics/menu1.jpg"},
        {"texts\\ENG\\Str_Eng.txt", "Texts/eng/str_eng.txt"},
        {"pics\\missing.jpg", ""},
        {"nofolder\\menu1.jpg", ""},
    };
    for (const Row& r : rows) {
        // The game name is joined with a backslash too, so even the separator after the real
        // folder has to be translated.
        std::string got = platform::ResolveExisting(dir.path() + "\\" + r.game);
        EXPECT_EQ(got, r.disk.empty() ? "" : dir / r.disk) << r.game;
    }
}

// Needs a file system that tells case apart, since the two files differ in nothing else.
TEST(Paths, ExactCaseWinsOverCaseVariant) {
    TempDir dir;
    testsupport::WriteFile(dir / "Data.txt", "upper");
    testsupport::WriteFile(dir / "data.txt", "lower");
    EXPECT_EQ(platform::ResolveExisting(dir / "data.txt"), dir / "data.txt");
    EXPECT_EQ(platform::ResolveExisting(dir / "Data.txt"), dir / "Data.txt");
    // Neither spelling exact: the first in sorted order ("Data.txt" < "data.txt").
    EXPECT_EQ(platform::ResolveExisting(dir / "DATA.TXT"), dir / "Data.txt");
}

TEST(Paths, WritePathKeepsFoundSpellingOrGivenName) {
    TempDir dir;
    testsupport::WriteFile(dir / "kestrunde2.ini", "");
    // Saving under another spelling must hit the existing file, or two files differing only in
    // case would lie side by side.
    EXPECT_EQ(platform::ResolveForWrite(dir / "Kestrunde2.ini"), dir / "kestrunde2.ini");
    EXPECT_EQ(platform::ResolveForWrite(dir / "New.ini"), dir / "New.ini");
    // A missing folder gives an empty path, which callers must check before writing.
    EXPECT_EQ(platform::ResolveForWrite(dir / "nofolder/New.ini"), "");
}

TEST(FileIO, AtomicWriteReplacesAndLeavesNoTemporary) {
    TempDir dir;
    std::string p = dir / "out.bin";
    ASSERT_TRUE(platform::WriteFileAtomic(p, std::string_view("first")));
    ASSERT_TRUE(platform::WriteFileAtomic(p, std::string_view("second")));
    auto data = platform::ReadWholeFile(p);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "second");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // A temporary file left over from either write would make this 2.
    EXPECT_EQ(entries, 1);
}

TEST(FileIO, KilledWritesLeaveNothingBehindAndTheModeIsKept) {
    TempDir dir;
    const std::string p = dir / "shot.bin";
    ASSERT_TRUE(platform::WriteFileAtomic(p, std::string_view("old")));
    ASSERT_EQ(chmod(p.c_str(), 0600), 0);
    // 4 MiB make each write long enough for a kill to land in the middle of it.
    const std::vector<std::uint8_t> big(4 << 20, 0x5A);
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run on into the rest of the test;
            // only the SIGKILL ends it.
            for (;;) platform::WriteFileAtomic(p, big);
        }
        // The delay grows from 3 ms to 20.5 ms over the eight rounds, so the kills hit different
        // stages of a write.
        usleep(static_cast<useconds_t>(3000 + round * 2500));
        kill(child, SIGKILL);
        // Reaping the child makes sure it is gone before the next round or the final write touches
        // the file.
        waitpid(child, nullptr, 0);
    }
    // The folder is listed only after this write, so leftovers of killed writes may exist until
    // the next one but not beyond it.
    ASSERT_TRUE(platform::WriteFileAtomic(p, std::string_view("new")));
    auto data = platform::ReadWholeFile(p);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "new");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"shot.bin"});
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The 0600 set before the kills must survive every replacement of the file. The mask removes
    // the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(FileIO, FailedWriteKeepsOldFileAndReportsFailure) {
    TempDir dir;
    EXPECT_FALSE(platform::WriteFileAtomic(dir / "missing/out.bin", std::string_view("x")));
    EXPECT_FALSE(platform::ReadWholeFile(dir / "missing/out.bin"));
    EXPECT_FALSE(platform::ReadWholeFile(dir.path()));  // a folder is not a file
}

// Sets an environment variable for the scope (unset for none) and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copies the old value at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set, which differs from set to an empty
        // string, so each case is restored as it was.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a bare pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(InstanceLock, SecondHolderIsRefusedUntilReleased) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    // Both objects live in one process. A lock owned by the process, such as a POSIX fcntl record
    // lock, would not by itself refuse the second.
    platform::InstanceLock first, second;
    EXPECT_EQ(first.Acquire("KR2.exe running"), 1);
    EXPECT_EQ(second.Acquire("KR2.exe running"), 0);
    first.Release();
    EXPECT_EQ(second.Acquire("KR2.exe running"), 1);
    EXPECT_EQ(platform::InstanceLock::LockPath("KR2.exe running").rfind(dir.path(), 0), 0u);
}

// A copy that is killed while a child it forked without exec still runs (SDL's X11 message
// box is such a child) must leave the lock free: the child must not keep it.
TEST(InstanceLock, AKilledHoldersForkedChildDoesNotKeepTheLock) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    // The holder reports through ready. The hold pipe keeps its child waiting: the child's read
    // returns only when every copy of the write end is closed.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        platform::InstanceLock lock;
        const int got = lock.Acquire("KR2.exe running");
        // Forks only once the lock is held, so that the child inherits whatever the holder has
        // open for it.
        const pid_t child = got == 1 ? fork() : -1;
        if (child == 0) {  // waits until the test lets it go, touching nothing
            char c;
            // Without this the child would keep the write end open itself and its read would never
            // see the end of the pipe.
            close(hold[1]);
            while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        const char report = got == 1 && child > 0 ? 'y' : 'n';
        if (write(ready[1], &report, 1) == 1)
            pause();  // until killed
        _exit(1);
    }
    close(ready[1]);
    close(hold[0]);
    // Closes the write end when the test returns, also after a failed ASSERT, so the waiting child
    // does not outlive the test.
    struct Release {
        int fd;
        ~Release() { close(fd); }  // the child reads the end of the pipe and ends
    } release{hold[1]};
    char report = 0;
    ASSERT_EQ(read(ready[0], &report, 1), 1);
    close(ready[0]);
    EXPECT_EQ(report, 'y');
    platform::InstanceLock second;
    EXPECT_EQ(second.Acquire("KR2.exe running"), 0) << "the holder runs";
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    // kill() only sends the signal. Waiting for the holder ensures that its own descriptors are
    // closed, so the child, still blocked on the pipe, is the only one left that could keep the
    // lock.
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    platform::InstanceLock fresh;
    EXPECT_EQ(fresh.Acquire("KR2.exe running"), 1) << "the killed copy's child kept the lock";
}

// Without a runtime folder the lock lives in a folder of the user's own; a folder or lock
// file that others could have prepared is refused rather than trusted.
TEST(InstanceLock, FallbackFolderIsPrivateAndForeignLocksAreRefused) {
    TempDir tmp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    const std::string folder = platform::InstanceLock::LockFolder();
    const std::string path = platform::InstanceLock::LockPath("KR2.exe running");
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u);
    {
        platform::InstanceLock first, second;
        EXPECT_EQ(first.Acquire("KR2.exe running"), 1);
        EXPECT_EQ(second.Acquire("KR2.exe running"), 0);
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    platform::InstanceLock lock;
    // From here on each case spoils one thing, expects -1, and repairs it before the next. The -1
    // means the lock could not be used, while 0 means another copy holds it.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);  // open to everyone: not private
    EXPECT_EQ(lock.Acquire("KR2.exe running"), -1);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), path.c_str()), 0);  // a planted link
    EXPECT_EQ(lock.Acquire("KR2.exe running"), -1);
    // The link points to a file that does not exist; opening it for creation and following the
    // link would have made that file.
    EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Giving a file to another user takes root, so this case is skipped for ordinary users.
    if (geteuid() == 0) {  // a lock file of another user
        testsupport::WriteFile(path, "");
        ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
        EXPECT_EQ(lock.Acquire("KR2.exe running"), -1);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    // The same object that was refused before succeeds once the folder is private and the path is
    // free, so a refusal leaves nothing behind that blocks a later try.
    EXPECT_EQ(lock.Acquire("KR2.exe running"), 1);
}
