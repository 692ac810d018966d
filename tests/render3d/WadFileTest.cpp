/*
 * Checks finding, opening, reading and seeking members of an archive made of two files: an index
 * of fixed-size entries and a data file they point into. Tests write archives into a scratch
 * folder that is the working directory, where the code under test looks for them. The loaded
 * archive and the message hook belong to the whole process, so the fixture resets both around each
 * test. Messages go through the hook into a shared list that tests compare with the texts and
 * counts they expect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render3d/MessageBox.h"
#include "render3d/ResourceArchive.h"
#include "render3d/WadFile.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::ScopedChdir;
using testsupport::TempDir;

// The hook is a plain function without an object to keep state in, so the recorded text and
// caption pairs live here. SetUp empties the list, which lets a test count from zero.
std::vector<std::pair<std::string, std::string>> boxes;
int RecordBox(const char* text, const char* caption, unsigned flags) {
    EXPECT_EQ(flags, 0u);
    boxes.emplace_back(text, caption);
    return 1;
}

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Appends one 72-byte index entry: 64 bytes of name, then offset and size. Nothing is checked
// against the data, so tests can describe ranges that do not exist.
void PutEntry(Bytes& index, std::string_view name, std::uint32_t offset, std::uint32_t size) {
    Bytes entry(72, 0);
    // A shorter name keeps the zero padding behind it; one of 64 characters fills the field and
    // leaves no NUL.
    std::memcpy(entry.data(), name.data(), std::min<std::size_t>(name.size(), 64));
    // Both numbers are stored lowest byte first: offset 13 becomes 0D 00 00 00 at bytes 64 to 67.
    for (int i = 0; i < 4; ++i) {
        entry[64 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        entry[68 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    index.insert(index.end(), entry.begin(), entry.end());
}

// An archive in a scratch folder that is the working directory, read afresh.
class WadFile : public ::testing::Test {
protected:
    // The unload drops any archive still held from before, since a loaded one is not read again
    // and this test would see old members.
    void SetUp() override {
        boxes.clear();
        _r3d_SetMessageBoxHook(RecordBox);
        _wad_UnloadArchive();
    }
    void TearDown() override {
        _wad_UnloadArchive();
        _r3d_SetMessageBoxHook(nullptr);
    }
    void Write(const std::vector<ArchiveMember>& members, const char* ndx = "grumm.ndx",
               const char* wad = "grumm.wad") {
        Bytes index, data;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(BuildArchive(members, index, data));
        WriteRaw(index, data, ndx, wad);
    }
    void WriteRaw(const Bytes& index, const Bytes& data, const char* ndx = "grumm.ndx",
                  const char* wad = "grumm.wad") {
        testsupport::WriteFile(dir / ndx, std::string(index.begin(), index.end()));
        testsupport::WriteFile(dir / wad, std::string(data.begin(), data.end()));
    }
    // Reads from the current position but asks for the full length, so the handle must still be at
    // its start. An empty member counts as a complete read and gives 1.
    Bytes ReadAll(WadHandle h) {
        Bytes b(wad_flength(h));
        EXPECT_EQ(wad_fread(h, b.data(), static_cast<std::uint32_t>(b.size())), 1);
        return b;
    }
    TempDir dir;
    // Declared after dir, so it is destroyed first: the old working directory is restored before
    // the folder is removed.
    ScopedChdir cwd{dir.path()};
};

TEST_F(WadFile, MembersOfEverySizeReadBack) {
    std::vector<ArchiveMember> members;
    // 71, 72 and 73 lie around the length of an index entry, and 65536 no longer fits in 16 bits.
    for (std::size_t n : {0, 1, 2, 3, 71, 72, 73, 1000, 65536}) {
        Bytes b(n);
        // The pattern starts at a value taken from the size, so bytes of a neighbour would show:
        // size 2 gives 2, 33 and size 3 gives 3, 34, 65.
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + n);
        members.push_back({"data\\m" + std::to_string(n) + ".bin", b});
    }
    members.push_back({"zz\\empty-last", {}});
    Write(members);
    for (const ArchiveMember& m : members) {
        SCOPED_TRACE(m.name);
        const WadHandle h = wad_fopen(m.name.c_str(), "rb");
        // A member of no bytes must still open as a real handle, distinct from a missing one.
        ASSERT_TRUE(h);
        EXPECT_EQ(wad_flength(h), m.bytes.size());
        EXPECT_EQ(ReadAll(h), m.bytes);
        EXPECT_EQ(wad_fclose(h), 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WadFile, NameLookup) {
    // 63 characters is the longest name that leaves room for a NUL in the 64-byte field.
    const std::string name63(63, 'n');
    Bytes index, data = Text("first second loading");
    // In the data "first" starts at 0, "second" at 6 and "loading" at 13; the last ends exactly at
    // byte 20, the end of the data.
    PutEntry(index, "graphics\\loading.bmp", 13, 7);
    PutEntry(index, "twice", 0, 5);
    PutEntry(index, "twice", 6, 6);
    PutEntry(index, name63, 0, 1);
    WriteRaw(index, data, "GRUMM.NDX", "Grumm.Wad");  // a Windows copy may be upper case
    wad_LoadArchive();
    struct Row {
        std::string name;
        std::string expected;  // empty: not found
    } rows[] = {
        {"Graphics\\Loading.BMP", "loading"},
        {"graphics\\loading.bmp", "loading"},
        {"graphics/loading.bmp", ""},
        {"graphics\\loading.bm", ""},
        {"TWICE", "first"},
        {name63, "f"},
        {name63 + "n", ""},
        {std::string(200, 'n'), ""},
        {"", ""},
    };
    // Lookup ignores case but keeps slash and backslash apart, needs the whole name, and takes the
    // first of two equal names. The size starts at 99 to prove that a miss sets it to 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint32_t size = 99;
        const std::uint8_t* p = wad_FindFile(row.name.c_str(), &size);
        if (row.expected.empty()) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(size, 0u);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), row.expected);
        }
    }
}

TEST_F(WadFile, MissingMemberShowsTheMessageAndGivesNull) {
    Write({{"a", Text("x")}});
    const WadHandle h = wad_fopen("Sounds\\Boom.WAV", "rb");
    EXPECT_TRUE(h.IsNull());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Could not open: Sounds\\Boom.WAV");
    EXPECT_EQ(boxes[0].second, "ERROR");
    char buf[8] = "keep";
    // On a null handle a read fails and leaves the buffer alone, while seek and close still report
    // success.
    EXPECT_EQ(wad_fread(h, buf, 4), 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(wad_fseek(h, 3, kWadSeekStart), 1);
    EXPECT_EQ(wad_flength(h), 0u);
    EXPECT_EQ(wad_fgets(buf, sizeof buf, h), nullptr);
    EXPECT_EQ(wad_fclose(h), 1);
}

// The first failed load marks the archive as loaded and keeps the reason, so files written
// afterwards change nothing until an unload. Both opens show a message.
TEST_F(WadFile, MissingArchiveIsLoadedEmptyOnce) {
    EXPECT_TRUE(wad_fopen("a", "rb").IsNull());
    Write({{"a", Text("x")}});  // appears later: not read again
    EXPECT_TRUE(wad_fopen("a", "rb").IsNull());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(_wad_Archive().loaded);
    EXPECT_EQ(_wad_Archive().problem, "grumm.ndx is missing");
}

// Damaged names reach messages and notes as printable text.
TEST_F(WadFile, MissingMemberNamesAreShownPrintable) {
    Write({{"a", Text("x")}});
    EXPECT_TRUE(wad_fopen("bad\\x\x01\xFF\n", "rb").IsNull());
    ASSERT_EQ(boxes.size(), 1u);
    // The backslash that belongs to the name passes through unchanged; the bytes 01, FF and 0A
    // turn into a backslash, an x and two upper-case hex digits.
    EXPECT_EQ(boxes[0].first, "Could not open: bad\\x\\x01\\xFF\\x0A");
}

TEST_F(WadFile, HostileIndexEntriesAreIgnored) {
    const Bytes data = Text("0123456789");
    Bytes index;
    PutEntry(index, "good", 2, 3);
    // The data has 10 bytes and 8 + 3 is 11, so the entry is dropped whole rather than shortened.
    PutEntry(index, "past-end", 8, 3);
    PutEntry(index, "offset-past-end", 11, 0);
    // Added in 32 bits, this offset and size wrap round to 1, which would look like a valid end.
    PutEntry(index, "wraps-32-bits", 0xFFFFFFFFu, 2);
    PutEntry(index, "huge", 0, 0xFFFFFFFFu);
    PutEntry(index, std::string(64, 'x'), 0, 4);  // no NUL in its name
    PutEntry(index, "whole", 0, 10);
    // An offset equal to the data size is allowed when the size is 0; one further, as in
    // offset-past-end, is not.
    PutEntry(index, "empty-at-end", 10, 0);
    index.insert(index.end(), 40, 'p');  // a trailing partial entry
    const ResourceArchive a = ParseArchive(index, data);
    std::vector<std::string> names;
    for (const ArchiveEntry& e : a.entries) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"good", std::string(63, 'x'), "whole", "empty-at-end"}));

    WriteRaw(index, data);
    EXPECT_EQ(Str(ReadAll(wad_fopen("good", "rb"))), "234");
    EXPECT_EQ(Str(ReadAll(wad_fopen("whole", "rb"))), "0123456789");
    EXPECT_EQ(wad_flength(wad_fopen("empty-at-end", "rb")), 0u);
    // The parsed name was cut to 63 characters, so asking for all 64 finds nothing.
    EXPECT_TRUE(wad_fopen(std::string(64, 'x').c_str(), "rb").IsNull());
    EXPECT_TRUE(wad_fopen("past-end", "rb").IsNull());
    EXPECT_TRUE(wad_fopen("wraps-32-bits", "rb").IsNull());
    EXPECT_TRUE(wad_fopen("huge", "rb").IsNull());
}

TEST_F(WadFile, SlotRingAndSharedPositions) {
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 257; ++i)
        members.push_back({"m" + std::to_string(i), Text("member" + std::to_string(i))});
    Write(members);
    std::vector<WadHandle> handles;
    for (int i = 0; i < 256; ++i) handles.push_back(wad_fopen(members[i].name.c_str(), "rb"));
    // Slots are handed out in order, so 256 opens fill 0 to 255.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(wad_FindSlot(handles[i]), i);
    // The 257th open reuses slot 0; the first handle is then unknown.
    const WadHandle last = wad_fopen("m256", "rb");
    EXPECT_EQ(wad_FindSlot(last), 0);
    EXPECT_EQ(wad_flength(handles[0]), 0u);
    EXPECT_EQ(Str(ReadAll(last)), "member256");
    EXPECT_EQ(Str(ReadAll(handles[1])), "member1");
    _wad_CloseAll();

    // Two opens of one member are one handle with one position.
    const WadHandle a = wad_fopen("m7", "rb");
    const WadHandle b = wad_fopen("M7", "rb");
    // The names differ in case only, yet the handles are equal; the reads below get "mem" through
    // one and "ber7" through the other.
    EXPECT_EQ(a, b);
    char buf[16] = {};
    EXPECT_EQ(wad_fread(a, buf, 3), 1);
    EXPECT_EQ(wad_fread(b, buf + 3, 4), 1);
    EXPECT_STREQ(buf, "member7");

    // Open, close, open leaves another live handle intact.
    const WadHandle x = wad_fopen("m1", "rb");
    const WadHandle y = wad_fopen("m2", "rb");
    // Moves y to position 2. Closing x and opening z must neither reset that position nor hand y's
    // slot to z, so the next five bytes are "mber2".
    wad_fread(y, buf, 2);
    wad_fclose(x);
    const WadHandle z = wad_fopen("m3", "rb");
    char rest[16] = {};
    EXPECT_EQ(wad_fread(y, rest, 5), 1);
    EXPECT_STREQ(rest, "mber2");
    EXPECT_EQ(Str(ReadAll(z)), "member3");
    EXPECT_NE(wad_FindSlot(y), wad_FindSlot(z));
}

TEST_F(WadFile, SeekOriginsAndReadsOutsideTheMember) {
    std::string body;
    for (int i = 0; i < 40; ++i) body += static_cast<char>('A' + i % 26);
    Write({{"f", Text(body)}});
    const WadHandle h = wad_fopen("f", "rb");
    char c = 0;
    // Seeks, then reads one byte, which moves the position on by one when it succeeds. A failed
    // read gives '-', and c keeps its '?' if nothing was copied.
    auto at = [&](std::int32_t offset, int origin) {
        c = '?';
        wad_fseek(h, offset, origin);
        return wad_fread(h, &c, 1) ? c : '-';
    };
    EXPECT_EQ(at(1, kWadSeekStart), 'B');
    EXPECT_EQ(at(28, 8), body[2 + 28]);  // relative: position was 2
    // An origin of 0 is relative too: the last read left the position at 31, so this reads byte
    // 26.
    EXPECT_EQ(at(-5, 0), body[31 - 5]);
    EXPECT_EQ(at(-1, kWadSeekEnd), body[39]);
    EXPECT_EQ(at(-40, kWadSeekEnd), 'A');
    EXPECT_EQ(at(-41, kWadSeekEnd), '-');  // before the start: copies nothing
    EXPECT_EQ(c, '?');
    EXPECT_EQ(at(-3, kWadSeekStart), '-');
    EXPECT_EQ(at(0, kWadSeekEnd), '-');
    EXPECT_EQ(at(1000, kWadSeekStart), '-');
    EXPECT_EQ(c, '?');
    EXPECT_EQ(at(1000, kWadSeekStart), '-');
    // The failed read left the position at 1000, so 1000 - 1000 + 39 lands on the last byte.
    EXPECT_EQ(at(-1000 + 39, 0), body[39]);  // back inside from past the end

    // A short read copies what remains, moves to the end and gives 0.
    char buf[16] = {};
    wad_fseek(h, -4, kWadSeekEnd);
    // Only bytes 36 to 39 remain of the ten asked for; the zeroed buffer ends the string after
    // them.
    EXPECT_EQ(wad_fread(h, buf, 10), 0);
    EXPECT_EQ(std::string(buf), body.substr(36));
    EXPECT_EQ(wad_fread(h, buf, 1), 0);
}

TEST_F(WadFile, ReadsLines) {
    const std::string line40(40, 'L');
    Write({{"t", Text(line40 + "\nsecond\r\n\nlast")}, {"one", Text("only\n")}});
    const WadHandle h = wad_fopen("t", "rb");
    char buf[32];
    std::vector<std::string> lines;
    while (wad_fgets(buf, sizeof buf, h)) lines.push_back(buf);
    // The buffer holds 31 characters and a NUL, and the other nine of the first line are skipped,
    // not returned next. The newline is dropped, the carriage return stays, and an empty line is
    // still a line.
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(31, 'L'), "second\r", "", "last"}));
    // The call that meets the end gives null and also empties the buffer.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(wad_fgets(buf, sizeof buf, h), nullptr);

    const WadHandle one = wad_fopen("one", "rb");
    char tiny[1] = {'x'};
    EXPECT_EQ(wad_fgets(tiny, 1, one), tiny);  // room for the terminator only
    EXPECT_EQ(tiny[0], '\0');
    // The one-byte read above used up the whole line, so the member is at its end.
    EXPECT_EQ(wad_fgets(buf, sizeof buf, one), nullptr);
    EXPECT_EQ(wad_fgets(buf, 0, one), nullptr);
    wad_fseek(one, -10, kWadSeekStart);
    EXPECT_EQ(wad_fgets(buf, sizeof buf, one), nullptr);
}

TEST_F(WadFile, WriteModeOpensADiskFile) {
    Write({{"a", Text("x")}});
    const WadHandle h = wad_fopen("Out.TXT", "wb");
    ASSERT_TRUE(h.IsDisk());
    EXPECT_EQ(wad_flength(h), 0u);  // not served by the member operations
    std::fputs("hi", h.Stream());
    // Closing also flushes the stream, so the text is on disk for the next check.
    EXPECT_EQ(wad_fclose(h), 1);
    EXPECT_EQ(testsupport::ReadFile(dir / "Out.TXT"), "hi");
    // A disk open that fails has its own handle state and shows no message.
    EXPECT_TRUE(wad_fopen("missing\\folder\\x", "w").IsDiskFailure());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
