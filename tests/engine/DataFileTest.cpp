/*
 * Checks how a named file is found and loaded, either loose on disk or as a packed member of a
 * mounted archive. The tests build archive images in memory, write them to a temporary working
 * directory, mount them and load by name. Mounts, load counter and load callback are global, so
 * the fixture resets them around each test. The damage tests patch single fields of a good image
 * and expect a refused archive or a missing member, with the reason in Log.txt.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string AsString(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}

// Stores x with the low byte first, so 0x7FFFFFFF becomes FF FF FF 7F. Negative fields are passed
// as their unsigned bit pattern. The caller makes sure that four bytes exist at the offset.
void PutI32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

std::uint32_t GetI32(const std::vector<std::uint8_t>& v, std::size_t at) {
    // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does
    // not fit an int.
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
}

void WriteArchive(const std::string& path, const std::vector<DataArchiveMember>& members) {
    testsupport::WriteFile(path, AsString(BuildDataArchive(members)));
}

// Loads a file and returns its contents, or nothing; checks the two trailing zeros.
std::optional<std::string> Load(const char* name) {
    DataFilePtr p(LoadDataFile(name));
    if (!p)
        return std::nullopt;
    // The size belongs to the latest load, so it is fetched before anything else is loaded.
    int size = LastDataFileSize();
    EXPECT_EQ(p.get()[size], 0) << name;
    EXPECT_EQ(p.get()[size + 1], 0) << name;
    return std::string(p.get(), static_cast<std::size_t>(size));
}

// What RecordLoad saw last. These are globals because the callback is a plain function without a
// context argument.
int callbackCalls = 0;
int callbackCounter = 0;
int callbackSize = 0;
std::string callbackBytes;

// Reads the load counter during the call, which lets a test see that the load was counted before
// the callback ran. The bytes are copied because the buffer belongs to the loader's caller.
void RecordLoad(char* buffer, int size) {
    ++callbackCalls;
    callbackCounter = GetLoadCounter();
    callbackSize = size;
    callbackBytes.assign(buffer, static_cast<std::size_t>(size));
}

class DataFileTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because it is built from dir's path, and so destroyed before it.
    testsupport::ScopedChdir cd{dir.path()};

    void SetUp() override {
        DataSources.Clear();
        SetLoadCallback(nullptr);
        ResetLoadCounter();
        callbackCalls = 0;
        // Swallows the debug output; the tests read the log from Log.txt instead.
        LogSetDebugSinkForTest([](const char*) {});
    }
    void TearDown() override {
        DataSources.Clear();
        SetLoadCallback(nullptr);
        LogSetDebugSinkForTest(nullptr);
    }
};

}  // namespace

TEST_F(DataFileTest, ArchiveRoundTripWithLooseFileWinning) {
    std::string big;
    // The largest product, 99999 * 7919 = 791892081, still fits an int.
    for (int i = 0; i < 100000; ++i) big += static_cast<char>((i * 7919) >> 3);
    WriteArchive("KR2.dat", {
                                {"DATA\\Pics\\a.txt", Bytes("archived")},
                                {"DATA\\Texts\\B.ini", Bytes("[S]\nx = 1\n")},
                                {"DATA\\empty.bin", {}},
                                {"DATA\\big.bin", Bytes(big)},
                                {"DATA\\z", {}},  // tiny last member with a short name
                            });
    testsupport::WriteFile("Pics/a.txt", "loose");
    // Bit 1 of the flags asks for the archive and bit 2 allows a folder in its place. With 3 a
    // mount can succeed without an archive, so the archive pointer itself is checked.
    ASSERT_TRUE(MountDataArchive("KR2.dat", "DATA\\", 3).archive);

    // An empty member gives an empty string and a missing one gives nullopt, so the two cannot be
    // confused. Archive names match without regard to case.
    struct Row {
        const char* name;
        std::optional<std::string> expected;
    } rows[] = {
        {"Pics\\a.txt", "loose"},
        {"PICS\\A.TXT", "loose"},
        {"texts\\b.INI", "[S]\nx = 1\n"},
        {"empty.bin", ""},
        {"big.bin", big},
        {"Z", ""},
        {"absent", std::nullopt},
        {"Texts/B.ini", std::nullopt},  // member names keep their backslashes
    };
    for (const Row& r : rows) {
        int before = GetLoadCounter();
        EXPECT_EQ(Load(r.name), r.expected) << r.name;
        // A load of zero bytes counts as well; a miss leaves the counter alone.
        EXPECT_EQ(GetLoadCounter(), before + (r.expected ? 1 : 0)) << r.name;
    }
}

TEST_F(DataFileTest, CallbackAndCounter) {
    WriteArchive("KR2.dat", {{"DATA\\a", Bytes("hello")}});
    testsupport::WriteFile("loose.txt", "xy");
    SetLoadCallback(RecordLoad);
    ASSERT_TRUE(MountDataArchive("KR2.dat", "DATA\\", 3));
    EXPECT_EQ(GetLoadCounter(), 0);

    EXPECT_EQ(Load("a"), "hello");
    EXPECT_EQ(callbackCalls, 1);
    EXPECT_EQ(callbackCounter, 1);
    EXPECT_EQ(callbackSize, 5);
    EXPECT_EQ(callbackBytes, "hello");

    EXPECT_EQ(Load("loose.txt"), "xy");
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(callbackCounter, 2);
    EXPECT_EQ(callbackBytes, "xy");

    EXPECT_EQ(Load("nothing"), std::nullopt);
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(GetLoadCounter(), 2);

    ResetLoadCounter();
    EXPECT_EQ(GetLoadCounter(), 0);
    SetLoadCallback(nullptr);
    // Loads are counted with or without a callback.
    EXPECT_EQ(Load("a"), "hello");
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(GetLoadCounter(), 1);
    // Mounting starts the load counter again from zero.
    MountDataArchive("KR2.dat", "DATA\\", 3);
    EXPECT_EQ(GetLoadCounter(), 0);
}

TEST_F(DataFileTest, MountsAreSearchedOldestFirst) {
    WriteArchive("A.dat", {{"DATA\\x", Bytes("from A")}});
    WriteArchive("B.dat", {{"DATA\\x", Bytes("from B")}, {"DATA\\y", Bytes("y of B")}});
    // The archive's own file name is also matched without regard to case.
    DataMountHandle a = MountDataArchive("a.DAT", "DATA\\", 1);
    DataMountHandle b = MountDataArchive("B.dat", "DATA\\", 1);
    ASSERT_TRUE(a.archive && b.archive);
    EXPECT_NE(a.archive, b.archive);
    EXPECT_EQ(Load("x"), "from A");
    // A has no y, so the search goes on to the next mount.
    EXPECT_EQ(Load("y"), "y of B");
    // The game mounts its archive twice; that only adds a second search on a miss.
    ASSERT_TRUE(MountDataArchive("A.dat", "DATA\\", 3));
    EXPECT_EQ(DataSources.NodeCount(), 3);
    EXPECT_EQ(Load("x"), "from A");
    EXPECT_EQ(Load("w"), std::nullopt);
}

TEST_F(DataFileTest, MissingArchiveBecomesFolderWithFlag2) {
    DataMountHandle failed = MountDataArchive("KR2.dat", "DATA\\", 1);
    EXPECT_FALSE(failed);
    EXPECT_EQ(DataSources.NodeCount(), 0);
    // Without a name there is nothing to mount, even with the folder bit set.
    EXPECT_FALSE(MountDataArchive(nullptr, "DATA\\", 3));

    DataMountHandle folder = MountDataArchive("KR2.dat", "DATA\\", 3);
    ASSERT_TRUE(folder);
    // A folder mount is a valid handle with an id but no archive, so code that needs the archive
    // must test the pointer and not just the handle.
    EXPECT_EQ(folder.archive, nullptr);
    EXPECT_GT(folder.id, 0);
    EXPECT_EQ(DataSources.NodeCount(), 1);

    testsupport::WriteFile("data/Sub/x.txt", "prefixed");
    // The mount's prefix is put in front of the name, giving DATA\sub\X.txt, which is then matched
    // on disk in any case.
    EXPECT_EQ(Load("sub\\X.txt"), "prefixed");
    testsupport::WriteFile("Sub/x.txt", "plain");
    EXPECT_EQ(Load("sub\\X.txt"), "plain");  // the loose name itself is tried first
    EXPECT_EQ(Load("none"), std::nullopt);
}

TEST_F(DataFileTest, EmptyArchiveMountsAndFindsNothing) {
    WriteArchive("KR2.dat", {});
    DataMountHandle h = MountDataArchive("KR2.dat", "DATA\\", 1);
    ASSERT_TRUE(h.archive);
    EXPECT_TRUE(h.archive->Entries().empty());
    EXPECT_EQ(Load("x"), std::nullopt);
}

TEST_F(DataFileTest, LooseFileResolution) {
    testsupport::WriteFile("pics/menu1.jpg", "lower");
    // Both spellings must exist side by side, which takes a file system that tells case apart. An
    // exact match wins; for CASE.TXT there is none, and 'C' sorts before 'c'.
    testsupport::WriteFile("Case.txt", "exact");
    testsupport::WriteFile("case.txt", "variant");
    EXPECT_EQ(Load("PICS\\Menu1.JPG"), "lower");
    EXPECT_EQ(Load("case.txt"), "variant");
    EXPECT_EQ(Load("Case.txt"), "exact");
    EXPECT_EQ(Load("CASE.TXT"), "exact");  // first case-insensitive match in sorted order
    testsupport::WriteFile("folder/x", "");
    EXPECT_EQ(Load("folder"), std::nullopt);  // a folder is not a file
}

namespace {

// One way to damage an archive image; what names it in failure messages.
struct Hostile {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&);
};

// Offsets in a BuildDataArchive image: first entry at 256, its name at 278.
constexpr std::size_t kFirst = 256;

// The header holds the offset of the first entry at 34 and the entry count at 38. Within an entry
// the name offset is at 0, the next entry at 8, the unpacked size at 12 and the packed size at 16.
// Each row spoils one such field or cuts or overwrites the image, so a change of the layout in
// BuildDataArchive means changing these numbers too.
const Hostile kHostile[] = {
    {"name without NUL",
     [](std::vector<std::uint8_t>& v) {
         v.resize(kFirst + 22 + 300, 'A');
         // resize fills just the bytes it adds, so the loop also overwrites the older ones and
         // leaves no zero behind the entry.
         for (std::size_t i = kFirst + 22; i < v.size(); ++i) v[i] = 'A';
     }},
    {"huge count", [](std::vector<std::uint8_t>& v) { PutI32(v, 38, 0x7FFFFFFF); }},
    {"count beyond entries", [](std::vector<std::uint8_t>& v) { PutI32(v, 38, 3); }},
    {"negative packed size",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst + 16, 0xFFFFFFF0u); }},
    {"negative unpacked size",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst + 12, 0x80000000u); }},
    {"packed size past the end",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst + 16, 1u << 30); }},
    {"next entry past the end",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst + 8, 0x7FFFFFF0u); }},
    {"negative next entry",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst + 8, 0xFFFFFFFFu); }},
    {"first entry past the end",
     [](std::vector<std::uint8_t>& v) {
         // Ten bytes remain there, fewer than the 22 an entry takes before its name.
         PutI32(v, 34, static_cast<std::uint32_t>(v.size() - 10));
     }},
    {"name offset past the end",
     [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst, 0x7FFFFFFFu); }},
    {"name offset negative", [](std::vector<std::uint8_t>& v) { PutI32(v, kFirst, 0xFFFFFF00u); }},
    {"name near the end",
     [](std::vector<std::uint8_t>& v) {
         PutI32(v, kFirst, static_cast<std::uint32_t>(v.size() - 5));
     }},
    {"short header", [](std::vector<std::uint8_t>& v) { v.resize(200); }},
};

}  // namespace

TEST_F(DataFileTest, HostileArchivesFailCleanly) {
    std::vector<std::uint8_t> good = BuildDataArchive(std::vector<DataArchiveMember>{
        {"DATA\\first", Bytes("one")}, {"DATA\\second", Bytes("two")}});
    // The rows patch fixed offsets, so the layout is confirmed before any damage is done.
    ASSERT_EQ(GetI32(good, 34), kFirst);
    for (const Hostile& h : kHostile) {
        std::vector<std::uint8_t> bad = good;
        h.damage(bad);
        testsupport::WriteFile("bad.dat", AsString(bad));
        DataArchive archive;
        EXPECT_EQ(archive.Open("bad.dat"), 0) << h.what;
        // A refused archive must not keep the entries it read before the fault.
        EXPECT_TRUE(archive.Entries().empty()) << h.what;
        // Flag 1 alone, because with bit 2 a folder mount would hide the failure.
        EXPECT_FALSE(MountDataArchive("bad.dat", "DATA\\", 1)) << h.what;
    }
    std::string log = testsupport::ReadFile("Log.txt");
    EXPECT_NE(log.find("Archive bad.dat damaged: name without terminator"), std::string::npos);
    EXPECT_NE(log.find("Archive bad.dat damaged: entry count exceeds the file"), std::string::npos);
}

TEST_F(DataFileTest, DamagedMembersAreMissing) {
    std::vector<std::uint8_t> image = BuildDataArchive(std::vector<DataArchiveMember>{
        {"DATA\\m", Bytes(std::string(1000, 'm'))}, {"DATA\\next", Bytes("next")}});
    // The packed bytes follow the name and its terminator: 256 + 22 + 6 + 1 = 285.
    const std::size_t data = kFirst + 22 + std::strlen("DATA\\m") + 1;
    struct Row {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&, std::size_t data);
    } rows[] = {
        {"corrupt stream", [](std::vector<std::uint8_t>& v, std::size_t d) { v[d + 4] ^= 0xFF; }},
        {"inflates short",
         [](std::vector<std::uint8_t>& v, std::size_t) { PutI32(v, kFirst + 12, 1001); }},
        {"inflates long",
         [](std::vector<std::uint8_t>& v, std::size_t) { PutI32(v, kFirst + 12, 999); }},
        {"impossible size",
         [](std::vector<std::uint8_t>& v, std::size_t) { PutI32(v, kFirst + 12, 0x7FFFFFF0u); }},
        {"packed bytes cut",
         [](std::vector<std::uint8_t>& v, std::size_t) {
             PutI32(v, kFirst + 16, GetI32(v, kFirst + 16) - 3);
         }},
    };
    for (const Row& r : rows) {
        std::vector<std::uint8_t> bad = image;
        r.damage(bad, data);
        testsupport::WriteFile("KR2.dat", AsString(bad));
        // Mounts are searched oldest first, so the previous row's archive would otherwise answer
        // in place of this one.
        DataSources.Clear();
        // Starts a fresh log, or a line from an earlier row could satisfy the search below.
        std::remove("Log.txt");
        // The directory is intact in these rows, so the mount succeeds and the damage shows when
        // the member is loaded.
        ASSERT_TRUE(MountDataArchive("KR2.dat", "DATA\\", 1).archive) << r.what;
        SetLoadCallback(RecordLoad);
        callbackCalls = 0;
        EXPECT_EQ(Load("m"), std::nullopt) << r.what;
        EXPECT_EQ(GetLoadCounter(), 0) << r.what;
        EXPECT_EQ(callbackCalls, 0) << r.what;
        EXPECT_NE(testsupport::ReadFile("Log.txt").find("Archive KR2.dat: member at"),
                  std::string::npos)
            << r.what;
        // One bad member leaves the others readable.
        EXPECT_EQ(Load("next"), "next") << r.what;
    }
}

TEST_F(DataFileTest, NameLengthLimitsAndShortLastMember) {
    const std::string longest = std::string(250, 'n');  // "DATA\" + 250 = 255 characters
    WriteArchive("KR2.dat", {{"DATA\\" + longest, Bytes("long")}, {"z", {}}});
    ASSERT_TRUE(MountDataArchive("KR2.dat", "DATA\\", 1).archive);
    EXPECT_EQ(Load(longest.c_str()), "long");
    DataSources.Clear();
    // A tiny last member with a one-letter name still leaves 14 bytes behind its name.
    ASSERT_TRUE(MountDataArchive("KR2.dat", "", 1).archive);
    EXPECT_EQ(Load("z"), "");

    // A name of 256 characters, one with a zero inside and an empty one are refused, and the whole
    // image comes back empty. The explicit length 3 keeps the zero in the string.
    EXPECT_TRUE(
        BuildDataArchive(std::vector<DataArchiveMember>{{std::string(256, 'n'), {}}}).empty());
    EXPECT_TRUE(
        BuildDataArchive(std::vector<DataArchiveMember>{{std::string("a\0b", 3), {}}}).empty());
    EXPECT_TRUE(BuildDataArchive(std::vector<DataArchiveMember>{{"", {}}}).empty());
}
