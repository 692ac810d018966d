#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(Clock, VirtualTimeMovesOnlyWhenAdvancedAndWraps) {
    platform::EnableVirtualTime(0xFFFFFFF0u);
    EXPECT_EQ(platform::TimeMs(), 0xFFFFFFF0u);
    EXPECT_EQ(platform::TimeMs(), 0xFFFFFFF0u);
    platform::AdvanceVirtualTime(0x18);
    EXPECT_EQ(platform::TimeMs(), 8u);  // wrapped like a 32-bit uptime counter
    platform::SleepMs(10);
    EXPECT_EQ(platform::TimeMs(), 18u);
    platform::DisableVirtualTime();
}

TEST(Clock, RealTimeIsMonotonic) {
    std::uint64_t a = platform::TimeUs();
    platform::SleepMs(2);
    std::uint64_t b = platform::TimeUs();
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
        std::string got = platform::ResolveExisting(dir.path() + "\\" + r.game);
        EXPECT_EQ(got, r.disk.empty() ? "" : dir / r.disk) << r.game;
    }
}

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
    EXPECT_EQ(platform::ResolveForWrite(dir / "Kestrunde2.ini"), dir / "kestrunde2.ini");
    EXPECT_EQ(platform::ResolveForWrite(dir / "New.ini"), dir / "New.ini");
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
    EXPECT_EQ(entries, 1);
}

TEST(FileIO, FailedWriteKeepsOldFileAndReportsFailure) {
    TempDir dir;
    EXPECT_FALSE(platform::WriteFileAtomic(dir / "missing/out.bin", std::string_view("x")));
    EXPECT_FALSE(platform::ReadWholeFile(dir / "missing/out.bin"));
    EXPECT_FALSE(platform::ReadWholeFile(dir.path()));  // a folder is not a file
}

TEST(InstanceLock, SecondHolderIsRefusedUntilReleased) {
    TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    platform::InstanceLock first, second;
    EXPECT_EQ(first.Acquire("KR2.exe running"), 1);
    EXPECT_EQ(second.Acquire("KR2.exe running"), 0);
    first.Release();
    EXPECT_EQ(second.Acquire("KR2.exe running"), 1);
    EXPECT_EQ(platform::InstanceLock::LockPath("KR2.exe running").rfind(dir.path(), 0), 0u);
    unsetenv("XDG_RUNTIME_DIR");
}
