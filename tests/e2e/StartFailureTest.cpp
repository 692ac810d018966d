// Starts that cannot go on, and a display that goes away under a running program: each ends
// the program soon with one line saying why and a failure status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Engine/DataFile.h"
#include "ProgramRun.h"
#include "XServer.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

namespace {

using e2e::XServer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Contains;

// Lines of the text that hold part.
int LinesWith(const std::string& text, const std::string& part) {
    int n = 0;
    std::size_t at = 0;
    // A last line without a newline still counts, as end falls back to the text's size. Text that
    // ends in a newline gives no extra empty line: for "a\n" at becomes 2, equal to the size, and
    // the loop stops.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // A line counts once however often it holds part, so a result of 1 means the message was
        // given on a single line.
        if (text.substr(at, end - at).find(part) != std::string::npos)
            ++n;
        at = end + 1;
    }
    return n;
}

constexpr const char* kDisplayLost = "The connection to the display was lost";

class Kestrunde2Start : public e2e::ProgramRun {};

// Both programs end within 2 s of losing their display, with a line and a failure status.
class DisplayLoss : public e2e::ProgramRun {
protected:
    // ready tells when the program runs on the display; the server is taken away a
    // second later, while frames are being presented.
    template <typename Ready>
    void RunUntilTheDisplayGoes(Ready ready) {
        // Lives on the stack so that a failed ASSERT, which returns from this function, still
        // stops the server through the destructor.
        XServer x;
        ASSERT_FALSE(x.display().empty()) << "Xvfb (scripts/install-deps.sh) did not start";
        // Both variables must be in env before Start, which launches the program.
        env["SDL_VIDEODRIVER"] = "x11";
        env["DISPLAY"] = x.display();
        const pid_t pid = Start({});
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
            // With WNOHANG, waitpid gives 0 while the child still runs. Any other value means it
            // ended before its display was taken away, and waiting for ready would only use up the
            // 60 s.
            ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended early: " << Output();
            std::this_thread::sleep_for(10ms);
        }
        // The loop also ends at the deadline, so ready is asked once more to tell the two cases
        // apart.
        ASSERT_TRUE(ready()) << Output();
        std::this_thread::sleep_for(1s);
        x.Stop();
        // The status is empty when the program has not ended within the 2 s, so it is checked
        // before it is read.
        const auto status = Wait(pid, 2s);
        ASSERT_TRUE(status) << "still running 2 s after the display went away";
        EXPECT_NE(*status, 0);
        EXPECT_EQ(LinesWith(Output(), kDisplayLost), 1) << Output();
    }
};

TEST_F(DisplayLoss, Kestrunde2EndsWhenTheXServerGoesAway) {
    // In real time, until the server is gone: the title screen is up and presenting.
    RunUntilTheDisplayGoes([&] { return Contains(Log(), "Screen switched to TitleScreen"); });
}

#ifdef KR_PELLIWHIRL
class PelliwhirlDisplayLoss : public DisplayLoss {
protected:
    // The constructor runs before SetUp, so the choice of program is already made when the fixture
    // prepares the run.
    PelliwhirlDisplayLoss() { UsePelliwhirl(); }
};

TEST_F(PelliwhirlDisplayLoss, PelliwhirlEndsWhenTheXServerGoesAway) {
    // The early capture creates the file that serves as the ready sign. The close step is so far
    // off that the lost display, not the script, has to end the program.
    UseScript(
        "30 capture up.png\n"
        "10000000 close\n");
    RunUntilTheDisplayGoes([&] { return testsupport::FileExists(runDir + "/up.png"); });
}
#endif

// Rebuilds the run folder's KR2.dat without the members whose names hold part.
void DropMembers(const std::string& archivePath, const std::string& part) {
    // Each kept member is unpacked into memory before the archive is closed and its file replaced.
    // The write comes last, so a failure before it leaves the file as it was.
    DataArchive archive;
    ASSERT_EQ(archive.Open(archivePath.c_str()), 1);
    const std::size_t all = archive.Entries().size();
    std::vector<DataArchiveMember> kept;
    for (const DataArchiveEntry& e : archive.Entries()) {
        if (e.name.find(part) != std::string::npos)
            continue;
        char* bytes = archive.ReadMember(e.dataOffset, e.packedSize, e.unpackedSize);
        ASSERT_NE(bytes, nullptr) << e.name;
        // The vector takes its own copy of the unpacked bytes, so the buffer can be released right
        // after.
        kept.push_back({e.name, std::vector<std::uint8_t>(bytes, bytes + e.unpackedSize)});
        FreeDataFile(bytes);
    }
    archive.Close();
    // Fails when no name holds part: the rebuilt archive would then lack nothing and the caller
    // would test an ordinary start.
    ASSERT_LT(kept.size(), all) << part;
    const auto image = BuildDataArchive(kept);
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(platform::WriteFileAtomic(archivePath, image));
}

TEST_F(Kestrunde2Start, AMissingOrDamagedArchiveOrFontEndsWithOneMessage) {
    struct Row {
        const char* what;
        const char* message;
    };
    const Row rows[] = {
        {"archive missing",
         "Can't load font 'fonts\\zepplin.ttf': the data archive KR2.dat is missing"},
        {"archive damaged",
         "Can't load font 'fonts\\zepplin.ttf': the data archive KR2.dat is damaged"},
        {"font missing", "Can't load font 'fonts\\tahoma.ttf'"},
    };
    const std::string archive = runDir + "/KR2.dat";
    const auto original = platform::ReadWholeFile(archive);
    ASSERT_TRUE(original);
    for (const Row& row : rows) {
        // Each row starts from the original bytes, as the row before removed or overwrote the
        // archive.
        ASSERT_TRUE(platform::WriteFileAtomic(archive, *original));
        const std::string what = row.what;
        if (what == "archive missing")
            ASSERT_TRUE(platform::RemoveFile(archive));
        else if (what == "archive damaged")
            ASSERT_TRUE(platform::WriteFileAtomic(archive, std::string_view("not an archive")));
        else
            DropMembers(archive, "tahoma");
        // Ends a program that starts in spite of the damage, so that it shows up as a wrong status
        // instead of running on.
        UseScript("100 close\n");
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(), 1) << what << ": " << Output();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << what;
        EXPECT_EQ(LinesWith(Output(), row.message), 1) << what << ": " << Output();
        EXPECT_TRUE(Contains(Log(), row.message)) << what << ": " << Log();
    }
}

TEST_F(Kestrunde2Start, AnInstanceLockThatCannotBeMadeIsLoggedAndTheGameRuns) {
    // This test never creates the folder, so there is no place for the lock file.
    env["XDG_RUNTIME_DIR"] = runtimeDir + "/missing";
    UseScript("10 close\n");
    EXPECT_EQ(Run(), 0) << Output();
    EXPECT_EQ(LinesWith(Output(), "Can't create the instance lock"), 1) << Output();
    // The message has to follow the version line and its blank line directly. The expected text
    // stops at the folder's slash, which leaves the lock's file name open.
    EXPECT_TRUE(Contains(
        Log(), "Game version: 1.22\n\nCan't create the instance lock " + runtimeDir + "/missing/"))
        << Log();
}

#ifdef KR_PELLIWHIRL
class PelliwhirlStart : public e2e::ProgramRun {
protected:
    PelliwhirlStart() { UsePelliwhirl(); }
};

TEST_F(PelliwhirlStart, AMissingArchiveEndsWithOneMessage) {
    // One file is taken away at a time with the other in place, so the message must name exactly
    // the one that is gone.
    for (const char* name : {"grumm.wad", "grumm.ndx"}) {
        const std::string path = runDir + "/" + name;
        const auto bytes = platform::ReadWholeFile(path);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(platform::RemoveFile(path));
        UseScript("100 close\n");
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(), 1) << Output();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);
        EXPECT_EQ(LinesWith(Output(), name), 1) << Output();
        EXPECT_TRUE(Contains(Output(), std::string("Can't start: ") + name + " is missing."))
            << Output();
        // The missing file is reported once, by the message above, without a second line about the
        // failed open.
        EXPECT_EQ(LinesWith(Output(), "Could not open"), 0) << Output();
        // Puts the file back so that the next pass lacks only its own.
        ASSERT_TRUE(platform::WriteFileAtomic(path, *bytes));
    }
}
#endif

}  // namespace
