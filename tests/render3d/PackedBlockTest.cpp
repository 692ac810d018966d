/*
 * Checks the packed-block format from both sides. A bit-stream builder writes codes one by one and
 * hands the block to the unpacker, so decoding is tested against the format as spelled out here,
 * with a plain copy loop giving the expected bytes of matches. Damaged, cut and bit-flipped blocks
 * then check that the unpacker stays inside its output. The packer is tested by round trips
 * through that same unpacker, with and without its rule for giving up. A last test times unpacking
 * beside zlib.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "render3d/PackedBlock.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes streams by hand, code by code, so the decoder is checked against the format and
// not against our own packer.
class StreamBuilder {
public:
    // Appends the low n bits of v, highest first, so codes can be written as they read.
    StreamBuilder& Bits(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits_.push_back((v >> i) & 1u);
        return *this;
    }
    // The leading 1 of v is implied. Each lower bit is written from the top, followed by 1 if
    // another comes or 0 if it was the last: 6 (110) becomes 11 00, and 2 becomes 00. v must be at
    // least 2, since 1 would write no bits at all.
    StreamBuilder& Gamma(std::uint32_t v) {
        const int top = std::bit_width(v) - 1;
        for (int i = top - 1; i >= 0; --i) Bits((v >> i) & 1u, 1).Bits(i > 0, 1);
        return *this;
    }
    // The short-copy code with value 0 has two uses: a following 0 sets the literal width, a 1
    // starts raw bytes. Width 7 also carries an 8-bit base that is added to each literal, modulo
    // 256: base 200 and literal 100 give 44.
    StreamBuilder& Width(int width, int base = 0) {
        Bits(0b0010000, 7).Bits(0, 1).Bits(width == 8, 1);
        if (width == 7)
            Bits(base, 8);
        return *this;
    }
    StreamBuilder& Literal(std::uint32_t v, int width) { return Bits(1, 1).Bits(v, width); }
    StreamBuilder& Zero() { return Bits(0b0010001, 7); }
    // Copies one byte from v - 1 behind. v must be 2 to 15, because the same seven-bit code with 0
    // is the width code and with 1 the zero byte.
    StreamBuilder& ShortCopy(int v) { return Bits(0b0010000 | v, 7); }
    // Offsets 1 to 127 and lengths 2 to 5 fit here, with no length bonus. Offset 0 is taken: with
    // length bits 0 it is the end code, otherwise it changes the index bits.
    StreamBuilder& ShortMatch(int offset, int length) {
        return Bits(0, 3).Bits(offset, 7).Bits(length - 2, 2);
    }
    // Gamma-offset match: g > 2 with the low index bits, then the coded length.
    StreamBuilder& Match(std::uint32_t offset, int indexBits, std::uint32_t codedLength) {
        // The 3 added to the high part keeps gamma value 2 free for Repeat. Offset 1000 with 8
        // index bits has high part 3 and low bits 232, so it writes gamma 6 and then 232.
        // indexBits must be below 32 for these shifts.
        Bits(0b01, 2)
            .Gamma((offset >> indexBits) + 3)
            .Bits(offset & ((1u << indexBits) - 1), indexBits);
        // The decoder adds a bonus that depends on the offset, so the copy may be longer than
        // codedLength: offset 1 and coded length 6 copy 10 bytes.
        return Gamma(codedLength);
    }
    // Takes the offset of the last match, short ones included, and copies just the coded length,
    // with no bonus.
    StreamBuilder& Repeat(std::uint32_t length) { return Bits(0b01, 2).Gamma(2).Gamma(length); }
    // length picks the width of the value field: 3, 4 or 5 give 4, 5 or 6 bits, so values up to
    // 15, 31 or 63. A length of 2 would spell the end code.
    StreamBuilder& IndexBits(int length, std::uint32_t value) {
        return Bits(0, 3).Bits(0, 7).Bits(length - 2, 2).Bits(value, length + 1);
    }
    // After each 256 bytes one bit tells whether 256 more follow: 512 bytes write a 1 in the
    // middle and a 0 at the end. Another size would leave the run without its closing 0.
    StreamBuilder& Raw(const Bytes& bytes) {  // a multiple of 256
        Bits(0b0010000, 7).Bits(1, 1);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            Bits(bytes[i], 8);
            if (i % 256 == 255)
                Bits(i + 1 < bytes.size(), 1);
        }
        return *this;
    }
    StreamBuilder& End() { return Bits(0, 12); }

    // The header is Q, V and the unpacked size, lowest byte first. The size is passed in and not
    // counted, so tests can make it disagree with the stream. The bits fill 32-bit words from the
    // top, each stored lowest byte first, with zeros filling the last word.
    Bytes Block(std::uint32_t unpackedSize) const {
        Bytes out = {'Q', 'V'};
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(unpackedSize >> (8 * i)));
        for (std::size_t w = 0; w < bits_.size(); w += 32) {
            std::uint32_t word = 0;
            for (std::size_t b = 0; b < 32; ++b) {
                word = word << 1 | (w + b < bits_.size() ? bits_[w + b] : 0u);
            }
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
        return out;
    }

private:
    std::vector<std::uint32_t> bits_;
};

// Sizes the output from the header plus the spare bytes, then cuts it to what was written, so a
// refused block returns what came before the damage.
Bytes Unpack(const Bytes& block, bool* complete = nullptr) {
    Bytes out(PackedBlockBufferSize(GetPackedBlockSize(block.data(), block.size())));
    const UnpackResult r = UnpackBlockChecked(block, out);
    if (complete)
        *complete = r.complete;
    out.resize(r.written);
    return out;
}

Bytes Noise(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    for (auto& x : b) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<std::uint8_t>(seed >> 23);
    }
    return b;
}

// Copies length bytes from offset behind, as the format defines a match.
void AppendCopy(Bytes& out, std::size_t offset, std::size_t length) {
    // One byte at a time, since a match may overlap its own output: ab with offset 2 and length 5
    // adds ababa. A block copy would read bytes not yet written.
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - offset]);
}

TEST(PackedBlock, DecodesHandMadeStreams) {
    const Bytes noise = Noise(512, 7);
    Bytes fourteen;
    for (int i = 0; i < 14; ++i) fourteen.push_back(static_cast<std::uint8_t>('a' + i));
    Bytes afterCopies = fourteen;
    afterCopies.push_back('a');  // v = 15: 14 behind
    afterCopies.push_back('a');  // v = 2: 1 behind
    StreamBuilder copies;
    copies.Width(8);
    for (std::uint8_t c : fourteen) copies.Literal(c, 8);
    copies.ShortCopy(15).ShortCopy(2).End();

    struct Row {
        const char* name;
        StreamBuilder stream;
        Bytes expected;
    } rows[] = {
        {"width code and end code", StreamBuilder().Width(8).End(), {}},
        {"7-bit literal over base 32", StreamBuilder().Width(7, 32).Literal(65, 7).End(), {97}},
        {"8-bit literal", StreamBuilder().Width(8).Literal(200, 8).End(), {200}},
        {"literal wraps modulo 256", StreamBuilder().Width(7, 200).Literal(100, 7).End(), {44}},
        {"zero byte code", StreamBuilder().Width(7, 50).Zero().Zero().End(), {0, 0}},
        {"b then offset 1 length 10", StreamBuilder().Width(8).Literal('b', 8).Match(1, 8, 6).End(),
         Bytes(11, 'b')},
        {"overlapping short match repeats a pattern",
         StreamBuilder().Width(8).Literal('a', 8).Literal('b', 8).ShortMatch(2, 5).End(),
         {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"short copies of 1 and 14 behind", copies, afterCopies},
        {"raw run of 256",
         StreamBuilder().Width(8).Raw(Bytes(noise.begin(), noise.begin() + 256)).End(),
         Bytes(noise.begin(), noise.begin() + 256)},
        {"raw runs of 512", StreamBuilder().Width(8).Raw(noise).End(), noise},
        {"repeat offset after a short match of offset 7",
         StreamBuilder()
             .Width(8)
             .Literal('1', 8)
             .Literal('2', 8)
             .Literal('3', 8)
             .Literal('4', 8)
             .Literal('5', 8)
             .Literal('6', 8)
             .Literal('7', 8)
             .ShortMatch(7, 2)
             .Literal('x', 8)
             .Repeat(3)
             .End(),
         {'1', '2', '3', '4', '5', '6', '7', '1', '2', 'x', '4', '5', '6'}},
        {"index bits change takes effect on the next match",
         // With 4 index bits, g = 4 and low bits 4 give offset 20.
         StreamBuilder()
             .Width(8)
             .Raw(Bytes(noise.begin(), noise.begin() + 256))
             .IndexBits(3, 4)
             .Match(20, 4, 2)
             .End(),
         [&] {
             Bytes e(noise.begin(), noise.begin() + 256);
             AppendCopy(e, 20, 6);
             return e;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool complete = false;
        const Bytes block = row.stream.Block(static_cast<std::uint32_t>(row.expected.size()));
        EXPECT_EQ(Unpack(block, &complete), row.expected);
        EXPECT_TRUE(complete);
    }
}

// The rows sit on both sides of each step: the bonus is 4 up to offset 127, 0 from 128, 1 from
// 639, 2 from 14335 and 3 from 65536. The last offset, 65792, is the whole history, so it reaches
// the first byte.
TEST(PackedBlock, LengthBonusByOffset) {
    // 257 raw runs give enough history for every offset; each match then has coded
    // length 2 (gamma), so its real length is 2 + the bonus of its offset.
    const Bytes prefix = Noise(257 * 256, 3);
    struct Row {
        std::uint32_t offset;
        std::size_t length;
    } rows[] = {{127, 6},   {128, 2},   {638, 2},
                {639, 3},   {14334, 3}, {14335, 4},
                {65535, 4}, {65536, 5}, {static_cast<std::uint32_t>(prefix.size()), 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        Bytes expected = prefix;
        AppendCopy(expected, row.offset, row.length);
        const Bytes block = StreamBuilder()
                                .Width(8)
                                .Raw(prefix)
                                .Match(row.offset, 8, 2)
                                .End()
                                .Block(static_cast<std::uint32_t>(expected.size()));
        bool complete = false;
        EXPECT_EQ(Unpack(block, &complete), expected);
        EXPECT_TRUE(complete);
    }
}

// The run has coded length 999995, which the bonus of 4 for offset 1 brings to 999999; the literal
// makes it 1,000,000.
TEST(PackedBlock, LongestLengthsAndWidestIndexBits) {
    // One literal and a match of a million bytes from one behind.
    const Bytes run =
        StreamBuilder().Width(8).Literal('z', 8).Match(1, 8, 999999 - 4).End().Block(1000000);
    EXPECT_EQ(Unpack(run), Bytes(1000000, 'z'));
    // 28 index bits, the largest window: g = 3 and the offset in the low bits.
    const Bytes prefix = Noise(1024, 9);
    Bytes expected = prefix;
    AppendCopy(expected, 1000, 8 + 1);  // bonus 1 for offsets 639..14334
    const Bytes wide = StreamBuilder()
                           .Width(8)
                           .Raw(prefix)
                           .IndexBits(4, 28)
                           .Match(1000, 28, 8)
                           .End()
                           .Block(static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(Unpack(wide), expected);
}

// Index-bit codes set any count the 4, 5 or 6-bit field holds; a valid stream may use any
// of them with small offsets, up to 63 bits with the high part in the low bits.
TEST(PackedBlock, EveryIndexBitCountDecodes) {
    const Bytes prefix = Noise(102400, 3);
    Bytes expected = prefix;
    StreamBuilder s;
    s.Width(8).Raw(prefix);
    struct Step {
        int codeLength;  // the field is codeLength + 1 bits wide
        int bits;
        std::uint32_t offset;
    };
    const Step steps[] = {{3, 1, 5},      {3, 4, 200},     {3, 12, 5000},   {3, 15, 40000},
                          {4, 16, 70000}, {4, 20, 102399}, {4, 31, 102399}, {5, 32, 90000}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.bits);
        s.IndexBits(step.codeLength, std::uint32_t(step.bits));
        if (step.bits < 32) {
            s.Match(step.offset, step.bits, 6);
        } else {
            // Match cannot shift a 32-bit offset by 32, so the code is written by hand: gamma 3
            // for a high part of 0, then the whole offset in the 32 low bits.
            s.Bits(0b01, 2).Gamma(3).Bits(step.offset, 32).Gamma(6);
        }
        std::uint32_t bonus = step.offset <= 127     ? 4
                              : step.offset <= 638   ? 0
                              : step.offset <= 14334 ? 1
                              : step.offset <= 65535 ? 2
                                                     : 3;
        AppendCopy(expected, step.offset, 6 + bonus);
    }
    // A repeated offset after 32 index bits.
    s.Repeat(3);
    // Exactly 3, although a new match at offset 90000 would get a bonus of 3 on top.
    AppendCopy(expected, 90000, 3);
    const Bytes block = s.End().Block(static_cast<std::uint32_t>(expected.size()));
    bool complete = false;
    EXPECT_EQ(Unpack(block, &complete), expected);
    EXPECT_TRUE(complete);
}

// Each row must stop before the damaged code writes anything: the match of 104 bytes into a
// 10-byte output leaves written at 1 and is not copied in part.
TEST(PackedBlock, RejectsDamagedBlocksWithinBounds) {
    struct Row {
        const char* name;
        Bytes block;
        std::size_t written;  // bytes decoded before the damage
    } rows[] = {
        {"offset beyond the output",
         StreamBuilder().Width(8).Literal('a', 8).ShortMatch(5, 3).End().Block(4), 1},
        {"gamma offset beyond the output",
         StreamBuilder().Width(8).Literal('a', 8).Match(300, 8, 2).End().Block(3), 1},
        {"repeat match before any output", StreamBuilder().Width(8).Repeat(2).End().Block(2), 0},
        {"short copy beyond the output",
         StreamBuilder().Width(8).Literal('a', 8).ShortCopy(3).End().Block(2), 1},
        {"an offset that does not fit 32 bits",
         // 40 index bits and g = 4: the offset is 1 << 40.
         StreamBuilder()
             .Width(8)
             .Literal('a', 8)
             .IndexBits(5, 40)
             .Bits(0b01, 2)
             .Gamma(4)
             .Bits(0, 8)
             .Bits(1, 32)
             .Gamma(2)
             .End()
             .Block(8),
         1},
        {"an offset of 63 index bits beyond the output",
         StreamBuilder()
             .Width(8)
             .Literal('a', 8)
             .IndexBits(5, 63)
             .Bits(0b01, 2)
             .Gamma(3)
             .Bits(0, 31)
             .Bits(2, 32)
             .Gamma(2)
             .End()
             .Block(8),
         1},
        {"match longer than the header's size",
         StreamBuilder().Width(8).Literal('a', 8).Match(1, 8, 100).End().Block(10), 1},
        {"literal past the header's size",
         StreamBuilder().Width(8).Literal('a', 8).Literal('b', 8).End().Block(1), 1},
        {"end code before the header's size",
         StreamBuilder().Width(8).Literal('a', 8).End().Block(5), 1},
        {"no end code",  // exactly one word, so no padding can pass for an end code
         StreamBuilder().Width(8).Literal('a', 8).Zero().Zero().Block(3), 3},
        {"gamma without end",
         [] {
             // Forty pairs of 11 each say that another bit follows. The stream is 100 bits, so 28
             // zeros of padding could end the number, but by then it has grown past 32 bits.
             StreamBuilder s;
             s.Width(8).Literal('a', 8).Bits(0b01, 2);
             for (int i = 0; i < 40; ++i) s.Bits(0b11, 2);
             return s.Block(2);
         }(),
         1},
        {"header only", Bytes{'Q', 'V', 5, 0, 0, 0}, 0},
        {"short header", Bytes{'Q', 'V', 5}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The output is exactly the header's size, inside guard bytes.
        const std::uint32_t size = GetPackedBlockSize(row.block.data(), row.block.size());
        // Eight bytes of 0xEE on each side of the output, so a write just outside it shows up.
        Bytes buffer(size + 16, 0xEE);
        const UnpackResult r = UnpackBlockChecked(row.block, std::span(buffer).subspan(8, size));
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.written, row.written);
        for (int g = 0; g < 8; ++g) {
            EXPECT_EQ(buffer[g], 0xEE);
            EXPECT_EQ(buffer[buffer.size() - 1 - g], 0xEE);
        }
        // The game's path gives an empty text.
        std::size_t length = 99;
        // UnpackBuffer throws away what was decoded before the damage: it gives length 0 and just
        // the four spare zero bytes, also where written is 3.
        const Bytes out = UnpackBuffer(Bytes(row.block), &length);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(out, Bytes(4, 0));
    }
}

// Completeness is checked for the cuts but not for the flipped bits, as a flipped bit can still
// leave a stream that decodes, only to other bytes. What must hold there is that written stays
// within the output.
TEST(PackedBlock, TruncatedAndMutatedBlocksStayInBounds) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "ALIEN_DEF NAME=\"drone" + std::to_string(i % 17) + "\" SPEED=40\r\n";
    Bytes input(text.begin(), text.end());
    Bytes block;
    ASSERT_GT(PackBlock(input, block, 1 << 16, nullptr, false), 0u);
    for (std::size_t cut = 0; cut < block.size(); cut += 7) {
        Bytes part(block.begin(), block.begin() + cut);
        part.shrink_to_fit();  // ASan sees any read past the cut
        Bytes out(input.size());
        EXPECT_FALSE(UnpackBlockChecked(part, out).complete) << cut;
    }
    Bytes noise = Noise(block.size() * 50, 11);
    for (std::size_t i = 0; i + 1 < noise.size(); i += 2) {
        Bytes bad = block;
        // One noise byte picks the place, the next the bit. Dividing by 256 keeps the place below
        // the payload size, and adding the header size leaves the header alone, so the unpacked
        // size still matches out.
        bad[kPackedBlockHeaderSize + noise[i] * (bad.size() - kPackedBlockHeaderSize) / 256] ^=
            static_cast<std::uint8_t>(1u << (noise[i + 1] % 8));
        Bytes out(input.size());
        EXPECT_LE(UnpackBlockChecked(bad, out).written, input.size());
    }
}

TEST(PackedBlock, HeaderAndBufferRules) {
    EXPECT_EQ(GetPackedBlockSize(nullptr, 10), 0u);
    const Bytes other = {'Q', 'W', 1, 0, 0, 0};
    EXPECT_EQ(GetPackedBlockSize(other.data(), other.size()), 0u);
    const Bytes sized = {'Q', 'V', 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(GetPackedBlockSize(sized.data(), sized.size()), 0x12345678u);
    // The sum must be made in std::size_t; in 32 bits it would wrap round to 3.
    EXPECT_EQ(PackedBlockBufferSize(0xFFFFFFFFu), std::size_t{0xFFFFFFFFu} + 4);

    std::size_t length = 7;
    Bytes notPacked = {'X', 'Y', 'Z', 0, 0, 0, 0, 0};
    EXPECT_EQ(UnpackBuffer(std::move(notPacked), &length), Bytes(4, 0));
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(notPacked.empty());  // taken over and freed
    const Bytes huge = StreamBuilder().Width(8).Literal('a', 8).End().Block(0xFFFFFFFFu);
    EXPECT_EQ(UnpackBuffer(Bytes(huge), &length), Bytes(4, 0));
    EXPECT_EQ(length, 0u);

    const Bytes ok = StreamBuilder().Width(8).Literal('h', 8).Literal('i', 8).End().Block(2);
    const Bytes out = UnpackBuffer(Bytes(ok), &length);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(out, (Bytes{'h', 'i', 0, 0, 0, 0}));  // spare bytes are zero

    std::uint32_t info[4] = {};
    GetPackCodecInfo(info);
    EXPECT_EQ(std::vector<std::uint32_t>(info, info + 4),
              (std::vector<std::uint32_t>{5, 22, 620, 384}));
}

// The final false lets the packer keep a block that came out larger than its input, which noise
// and tiny inputs need.
Bytes PackAll(const Bytes& input, std::uint32_t window = 1 << 20) {
    Bytes block;
    EXPECT_GT(PackBlock(input, block, window, nullptr, false), 0u);
    return block;
}

TEST(PackedBlock, PackerRoundTrips) {
    std::vector<std::pair<std::string, Bytes>> inputs;
    // The sizes sit around 256, the length of a raw run, and around 1,024; 0 checks that an empty
    // input round-trips.
    for (std::size_t n : {0, 1, 2, 3, 5, 17, 255, 256, 257, 1023, 1024, 1025, 4096, 70000}) {
        inputs.push_back({"noise " + std::to_string(n), Noise(n, static_cast<std::uint32_t>(n))});
    }
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "<TEXT X=" + std::to_string(i * 37 % 1000) + " FONT=big>\r\n";
    inputs.push_back({"text", Bytes(text.begin(), text.end())});
    inputs.push_back({"long run", Bytes(300000, 'r')});
    inputs.push_back({"zeros", Bytes(5000, 0)});
    // Literal ranges that change every 1,024 bytes: lower case, high bytes, a wide mix, with
    // zeros and outliers among them.
    Bytes ranges;
    for (int i = 0; i < 1024; ++i) ranges.push_back(static_cast<std::uint8_t>('a' + i * 7 % 26));
    for (int i = 0; i < 1024; ++i) ranges.push_back(static_cast<std::uint8_t>(0x90 + i * 13 % 100));
    const Bytes mix = Noise(1500, 5);
    ranges.insert(ranges.end(), mix.begin(), mix.end());
    for (int i = 0; i < 1024; ++i)
        ranges.push_back(i % 97 == 0 ? 0xFF : i % 50 == 0 ? 0 : 'A' + i % 20);
    inputs.push_back({"literal ranges", ranges});

    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        for (std::uint32_t window : {0u, 4096u, 1u << 20}) {
            const Bytes block = PackAll(input, window);
            EXPECT_EQ(GetPackedBlockSize(block.data(), block.size()), input.size());
            EXPECT_EQ((block.size() - kPackedBlockHeaderSize) % 4, 0u);
            bool complete = false;
            EXPECT_EQ(Unpack(block, &complete), input);
            EXPECT_TRUE(complete);
        }
    }
    // Repetitive data does shrink.
    EXPECT_LT(PackAll(Bytes(text.begin(), text.end())).size(), text.size() / 3);
    EXPECT_LT(PackAll(Bytes(300000, 'r')).size(), 100u);
}

// State shared with CountingProgress. Set both before each PackBlock call that uses it, or counts
// from an earlier run carry over.
int stopAfter = 0;
int progressCalls = 0;
// Returns nonzero to go on and 0 to stop. With stopAfter 3 the first two calls return 1 and the
// third 0, so the packer must stop after exactly three calls.
int CountingProgress(std::uint32_t consumed, std::uint32_t written) {
    ++progressCalls;
    EXPECT_GT(written, 0u);
    EXPECT_LE(consumed, 100000u);
    return progressCalls < stopAfter;
}

TEST(PackedBlock, PackerAbandonsWhenTold) {
    Bytes block;
    // Small inputs grow, so the game's rule abandons them; the tools pack regardless.
    EXPECT_EQ(PackBlock(Bytes{'a', 'b'}, block, 1024), 0u);
    EXPECT_TRUE(block.empty());
    EXPECT_GT(PackBlock(Bytes{'a', 'b'}, block, 1024, nullptr, false), 0u);
    EXPECT_EQ(PackBlock(Noise(5000, 1), block, 1024), 0u);

    const Bytes input = Noise(100000, 2);
    progressCalls = 0;
    stopAfter = 3;
    EXPECT_EQ(PackBlock(input, block, 1 << 16, CountingProgress, false), 0u);
    EXPECT_EQ(progressCalls, 3);
    progressCalls = 0;
    stopAfter = 1 << 30;
    EXPECT_GT(PackBlock(input, block, 1 << 16, CountingProgress, false), 0u);
    EXPECT_GT(progressCalls, 1);
}

TEST(PackedBlock, LevScrambleIsItsOwnInverse) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    Bytes once = all;
    ScrambleLevBytes(once);
    EXPECT_NE(once, all);
    for (int i = 0; i < 256; ++i) EXPECT_NE(once[i], all[i]) << i;  // no byte stays itself
    ScrambleLevBytes(once);
    EXPECT_EQ(once, all);
}

// Throughput of the reader on a 1 MiB text block, with zlib's inflate of the same text as
// the yardstick. Prints the figures; it checks only that both decode correctly.
TEST(PackedBlockBenchmark, UnpackThroughputAgainstZlib) {
    const char* words[] = {
        "ALIEN", "PATH", "SPEED=", "40",      "<STEP", "X=",      "-3.5", "Y=",    "1.25",
        "/>",    "\r\n", "FONT",   "\"big\"", "WAVE",  "POWERUP", "0",    "ANGLE="};
    std::string text;
    std::uint32_t seed = 1;
    while (text.size() < (1u << 20)) {
        seed = seed * 214013u + 2531011u;
        text += words[(seed >> 16) % std::size(words)];
        text += ' ';
    }
    text.resize(1u << 20);
    const Bytes input(text.begin(), text.end());
    const Bytes block = PackAll(input);

    // compressBound gives room for the worst case; compress2 then replaces zsize with the real
    // size.
    uLongf zsize = compressBound(static_cast<uLong>(input.size()));
    Bytes z(zsize);
    ASSERT_EQ(compress2(z.data(), &zsize, input.data(), static_cast<uLong>(input.size()), 9), Z_OK);
    z.resize(zsize);

    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 5;
    // The best round counts, which drops rounds slowed by other work. Both start values are large
    // so that the first round replaces them.
    double ours = 1e9;
    double zlib = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        std::size_t length = 0;
        // The copy of the block is made inside the timed span here, whereas the output for zlib is
        // allocated before t2.
        const Bytes out = UnpackBuffer(Bytes(block), &length);
        auto t1 = Clock::now();
        ASSERT_EQ(length, input.size());
        // out has four spare bytes after the text, so only the input's length is compared.
        ASSERT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
        Bytes zout(input.size());
        uLongf zlen = static_cast<uLongf>(zout.size());
        auto t2 = Clock::now();
        ASSERT_EQ(uncompress(zout.data(), &zlen, z.data(), static_cast<uLong>(z.size())), Z_OK);
        auto t3 = Clock::now();
        ASSERT_EQ(zout, input);
        ours = std::min(ours, std::chrono::duration<double>(t1 - t0).count());
        zlib = std::min(zlib, std::chrono::duration<double>(t3 - t2).count());
    }
    const double mib = input.size() / 1048576.0;
    // ours and zlib hold seconds, so zlib / ours above 1 means UnpackBuffer is the faster one.
    std::printf(
        "UnpackBuffer: %.1f MiB/s (packed %zu bytes); zlib inflate: %.1f MiB/s (%zu bytes); "
        "UnpackBuffer speed / inflate speed = %.2f\n",
        mib / ours, block.size(), mib / zlib, z.size(), zlib / ours);
}

}  // namespace
