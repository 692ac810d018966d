/*
 * Decodes and encodes blocks that consist of a six-byte header and a stream of bit codes.
 * UnpackBuffer checks the header's size, allocates the output and has UnpackBlockChecked pull
 * codes from a BitReader until the end code or the first failure. PackBlock works in two passes:
 * Packer::Parse cuts the input into tokens, then the tokens are written as codes through a
 * BitWriter. Both directions track the last match offset, the index bit count and the literal mode
 * as they go along the stream, so a change to a code, a starting value or LengthBonus must be made
 * on both sides together.
 */
#include "render3d/PackedBlock.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kMinWindow = 1024;
// At this limit Packer arrives at 21 index bits, which still fits the 5-bit field that PackBlock
// writes for them.
constexpr std::uint32_t kMaxWindow = 268435454;

std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Extra length of a gamma-offset match, by its offset.
std::uint32_t LengthBonus(std::uint64_t offset) {
    // Gamma values start at 2, and the short match code already covers lengths 2 to 5 for offsets
    // up to 127. The bonus of 4 therefore makes 6 the smallest length here, and no pair of offset
    // and length is coded twice.
    if (offset <= 127)
        return 4;
    if (offset <= 638)
        return 0;
    if (offset <= 14334)
        return 1;
    if (offset <= 65535)
        return 2;
    return 3;
}

// Reads the stream's words; a read past the block's last whole word fails the reader.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> stream)
        : p_(stream.data()), end_(stream.data() + stream.size()) {}

    // n bits, first bit most significant; n <= 32.
    std::uint32_t Read(unsigned n) {
        if (bits_ < n) {
            // The stream is read in whole words only, so one to three stray bytes at the end are
            // never touched. failed_ is not reset; callers may finish a group of reads and test it
            // once, as long as they do so before using the values.
            if (end_ - p_ < 4) {
                failed_ = true;
                return 0;
            }
            // At most 31 unread bits are left at this point, so the new word brings the count to
            // 63 at most and fits the accumulator.
            acc_ = (acc_ << 32) | LoadU32(p_);
            p_ += 4;
            bits_ += 32;
        }
        bits_ -= n;
        // Bits already handed out stay above the unread ones in acc_; the mask removes them.
        return static_cast<std::uint32_t>((acc_ >> bits_) & ((std::uint64_t{1} << n) - 1));
    }

    // Interleaved Elias gamma, at least 2; fails above 2^32 - 1.
    std::uint32_t Gamma() {
        // The leading 1 is implied. Each further value bit is followed by a flag that is 1 while
        // more bits come: 6 (binary 110) is stored as 1,1,0,0 and 2 as 0,0. A failed read returns
        // 0, which also ends the loop.
        std::uint64_t v = 1;
        do {
            v = 2 * v + Read(1);
            if (v > 0xFFFFFFFFu)
                failed_ = true;
        } while (!failed_ && Read(1) == 1);
        return failed_ ? 0 : static_cast<std::uint32_t>(v);
    }

    bool failed() const { return failed_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t acc_ = 0;
    unsigned bits_ = 0;
    bool failed_ = false;
};

// Counterpart of BitReader: it collects bits from the most significant down and appends each full
// word to the caller's vector, which must outlive the writer. Finish must be called last, or up to
// 31 bits are lost.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Put(std::uint32_t value, unsigned n) {  // n <= 32
        if (n == 0)
            return;
        acc_ = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        used_ += n;
        bitCount_ += n;
        // Fewer than 32 bits wait between calls, so adding up to 32 fills at most one word and
        // never overflows acc_.
        if (used_ >= 32) {
            used_ -= 32;
            Store(static_cast<std::uint32_t>(acc_ >> used_));
            acc_ &= (std::uint64_t{1} << used_) - 1;
        }
    }

    // Skips the leading 1 and writes the other bits from the top, each with its continuation flag.
    // A value below 2 would write nothing and could not be read back.
    void Gamma(std::uint32_t v) {  // v >= 2
        const int top = std::bit_width(v) - 1;
        for (int i = top - 1; i >= 0; --i) {
            Put((v >> i) & 1u, 1);
            Put(i > 0 ? 1u : 0u, 1);
        }
    }

    // Pads the last word with zero bits and stores it.
    void Finish() {
        if (used_ > 0)
            Store(static_cast<std::uint32_t>(acc_ << (32 - used_)));
        used_ = 0;
        acc_ = 0;
    }

    // Counts the bits given to Put, without the header and without the padding Finish adds.
    std::uint64_t bitCount() const { return bitCount_; }

private:
    void Store(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
    std::uint64_t bitCount_ = 0;
};

// Two bits for each binary digit after the leading one: 2 and 3 take 2 bits, 6 takes 4, 9 takes 6.
// It must agree with BitWriter::Gamma, since the choice of matches rests on it.
unsigned GammaBits(std::uint64_t v) {
    return 2u * static_cast<unsigned>(std::bit_width(v) - 1);
}

}  // namespace

// The result 0 is ambiguous: a well-formed block of an empty input gives it too.
std::uint32_t GetPackedBlockSize(const std::uint8_t* block, std::size_t length) {
    if (!block || length < kPackedBlockHeaderSize || block[0] != 'Q' || block[1] != 'V')
        return 0;
    return LoadU32(block + 2);
}

std::size_t PackedBlockBufferSize(std::uint32_t unpackedSize) {
    return static_cast<std::size_t>(unpackedSize) + 4;
}

// Runs one code per pass of the loop. On failure the bytes decoded so far stay in output and
// written tells how many there are.
UnpackResult UnpackBlockChecked(std::span<const std::uint8_t> block,
                                std::span<std::uint8_t> output) {
    UnpackResult result;
    if (block.size() < kPackedBlockHeaderSize || block[0] != 'Q' || block[1] != 'V') {
        return result;
    }
    const std::uint32_t expected = LoadU32(block.data() + 2);
    // When output is smaller than the header's size, pos can never reach expected, so such a call
    // cannot end as complete.
    const std::size_t limit = std::min<std::size_t>(expected, output.size());
    std::uint8_t* out = output.data();
    BitReader in(block.subspan(kPackedBlockHeaderSize));
    std::size_t pos = 0;
    // These starting values are part of the format. Packer::Parse also starts with offset 1, and
    // PackBlock sends an index bit code only when its count differs from 8.
    std::uint32_t lastOffset = 1;
    unsigned indexBits = 8;
    unsigned literalWidth = 8;
    std::uint32_t literalBase = 0;

    // Copies length bytes from offset behind, one at a time (overlap repeats a pattern).
    auto copy = [&](std::uint64_t offset, std::uint64_t length) {
        // Everything is checked before the first byte is written, so a refused copy writes
        // nothing. pos never exceeds limit, so the subtraction cannot wrap.
        if (offset == 0 || offset > pos || length > limit - pos)
            return false;
        for (std::uint64_t k = 0; k < length; ++k, ++pos) out[pos] = out[pos - offset];
        return true;
    };
    auto put = [&](std::uint32_t byte) {
        if (pos >= limit)
            return false;
        out[pos++] = static_cast<std::uint8_t>(byte);
        return true;
    };

    // The prefix selects the kind of code: 1 is a literal, 01 a match with a gamma-coded offset,
    // 001 a short code, 000 a short match or a control code. A failed read yields 0, so a stream
    // that ends here falls through to the last branch and stops there.
    for (;;) {
        bool ok = true;
        if (in.Read(1)) {  // literal
            // In 7-bit mode the value counts up from literalBase, modulo 256: base 0x20 and value
            // 0x41 give 0x61.
            const std::uint32_t v = in.Read(literalWidth);
            ok = !in.failed() && put((v + literalBase) & 0xFFu);
        } else if (in.Read(1)) {  // match with a gamma-coded offset
            const std::uint32_t g = in.Gamma();
            if (in.failed())
                break;
            // Gamma value 2 is reserved for reusing the last offset. The length is then taken as
            // it is, without LengthBonus.
            if (g == 2) {
                const std::uint32_t length = in.Gamma();
                ok = !in.failed() && copy(lastOffset, length);
            } else {
                // Up to 63 index bits: read in two parts, the offset formed in 64 bits. An
                // offset that does not fit 32 bits (or lies beyond the bytes written, which
                // copy refuses) cannot be decoded.
                const unsigned highBits = indexBits > 32 ? indexBits - 32 : 0;
                const std::uint64_t low =
                    (static_cast<std::uint64_t>(in.Read(highBits)) << (indexBits - highBits)) |
                    in.Read(indexBits - highBits);
                // Values from 3 up carry the offset's high part. With 8 index bits, g = 6 and low
                // = 232 give 3 * 256 + 232 = 1000; a following length gamma of 9 then means 10
                // bytes, as the bonus at that offset is 1.
                const std::uint64_t high = g - 3;
                // With fewer than 32 index bits the shifted value stays below 2^63, so the test
                // itself cannot overflow. From 32 bits on only a high part of 0 is accepted, which
                // makes the masked shift count harmless.
                const bool fits = indexBits < 32 ? (high << indexBits) <= 0xFFFFFFFFu : high == 0;
                const std::uint64_t offset = fits ? (high << (indexBits & 31u)) | low : 0;
                const std::uint32_t length = in.Gamma();
                ok = !in.failed() && fits && offset <= 0xFFFFFFFFu;
                if (ok) {
                    lastOffset = static_cast<std::uint32_t>(offset);
                    ok = copy(offset, std::uint64_t{length} + LengthBonus(offset));
                }
            }
        } else if (in.Read(1)) {  // short codes
            const std::uint32_t v = in.Read(4);
            if (in.failed())
                break;
            // Value 1 is a zero byte, 2 to 15 copy one byte from 1 to 14 behind, and 0 leads to
            // raw runs or a new literal mode. None of them changes lastOffset, and the packer
            // relies on that.
            if (v == 1) {
                ok = put(0);
            } else if (v >= 2) {
                ok = copy(v - 1, 1);
            } else if (in.Read(1)) {  // raw runs of 256 bytes
                // Each run is followed by one bit that tells whether another 256 bytes come.
                do {
                    for (int k = 0; k < 256 && ok; ++k) {
                        const std::uint32_t b = in.Read(8);
                        ok = !in.failed() && put(b);
                    }
                } while (ok && in.Read(1) == 1);
            } else {  // literal width and base
                // The 8-bit base follows only for 7-bit literals; 8-bit literals always use base
                // 0.
                literalWidth = 7 + in.Read(1);
                literalBase = literalWidth == 7 ? in.Read(8) : 0;
            }
        } else {  // short match, end code or index bits
            // Offset 0 is no valid distance, so it marks control codes: the length field then
            // selects the end code (2) or the width of the index bit field.
            const std::uint32_t offset = in.Read(7);
            const std::uint32_t length = in.Read(2) + 2;
            if (in.failed())
                break;
            if (offset != 0) {
                lastOffset = offset;
                ok = copy(offset, length);
            } else if (length == 2) {
                // An end code that comes too early still stops the decoding, but leaves complete
                // false.
                result.complete = pos == expected;
                break;
            } else {
                // Lengths 3, 4 and 5 announce fields of 4, 5 and 6 bits.
                indexBits = in.Read(length + 1);  // 0 .. 63, all decodable
            }
        }
        if (!ok || in.failed())
            break;
    }
    result.written = pos;
    return result;
}

std::size_t UnpackBlock(std::span<const std::uint8_t> block, std::span<std::uint8_t> output) {
    return UnpackBlockChecked(block, output).written;
}

std::size_t UnpackBlockSmall(std::span<const std::uint8_t> block, std::span<std::uint8_t> output) {
    return UnpackBlock(block, output);
}

void GetPackCodecInfo(std::uint32_t info[4]) {
    info[0] = 5;
    info[1] = 22;
    info[2] = 620;
    info[3] = 384;
}

std::vector<std::uint8_t> UnpackBuffer(std::vector<std::uint8_t>&& packed, std::size_t* length) {
    const std::vector<std::uint8_t> input = std::move(packed);  // freed on return
    if (length)
        *length = 0;
    // Size 0 covers both a missing magic and an empty block. Either way the completeness test
    // below is skipped and the result is 4 zero bytes with length 0.
    const std::uint32_t size = GetPackedBlockSize(input.data(), input.size());
    if (size > kPackedBlockMaxUnpackedSize) {
        std::fprintf(stderr, "packed block of %u bytes is larger than %u; not unpacked\n", size,
                     kPackedBlockMaxUnpackedSize);
        return std::vector<std::uint8_t>(PackedBlockBufferSize(0), 0);
    }
    std::vector<std::uint8_t> output(PackedBlockBufferSize(size), 0);
    // Only the first size bytes are offered to the decoder, which keeps the 4 spare bytes at zero.
    const UnpackResult r = UnpackBlockChecked(input, std::span(output).first(size));
    if (size > 0 && !r.complete) {
        std::fprintf(stderr, "packed block damaged after %zu of %u bytes; not unpacked\n",
                     r.written, size);
        return std::vector<std::uint8_t>(PackedBlockBufferSize(0), 0);
    }
    if (length)
        *length = r.written;
    return output;
}

void ScrambleLevBytes(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) b ^= kLevScrambleKey;
}

// ---------------------------------------------------------------------------------------
// Packer.

namespace {

struct LiteralMode {
    unsigned width = 8;
    std::uint32_t base = 0;
    bool operator==(const LiteralMode&) const = default;
    bool Holds(std::uint8_t b) const {
        // The difference is taken modulo 256, so a byte below the base wraps to a large value. It
        // is refused unless the base is above 128, where the range itself wraps past 255.
        return width == 8 || ((static_cast<std::uint32_t>(b) - base) & 0xFFu) < 128u;
    }
};

// The literal mode for a run of bytes: 7-bit literals above the smallest non-zero byte
// when the non-zero bytes span at most 128 values, else 8-bit.
LiteralMode ChooseLiteralMode(std::span<const std::uint8_t> bytes) {
    std::uint32_t lo = 256;
    std::uint32_t hi = 0;
    for (std::uint8_t b : bytes) {
        if (b == 0)
            continue;
        lo = std::min<std::uint32_t>(lo, b);
        hi = std::max<std::uint32_t>(hi, b);
    }
    // Zeros are left out because they have a 7-bit code of their own. A block of zeros alone
    // leaves lo at 256 and gets 8-bit mode. Bytes from 0x20 to 0x7A span 90, so they become 7-bit
    // literals with base 0x20.
    if (lo == 256 || hi - lo > 127)
        return {8, 0};
    return {7, lo};
}

// One step of the parse. Tokens lie in input order without gaps; a length of 0 still advances by
// one byte, and PackBlock decides later how that byte is coded.
struct Token {
    std::uint32_t position;
    std::uint32_t length;  // 0: one byte coded on its own
    std::uint32_t offset;
    bool repeat;  // uses the last offset (gamma 2)
};

constexpr std::uint32_t kBlockBytes = 1024;
// Limits how many earlier positions are tried for each token, trading packed size for speed on
// repetitive input.
constexpr int kChainDepth = 96;

class Packer {
public:
    Packer(std::span<const std::uint8_t> input, std::uint32_t window)
        : in_(input), n_(static_cast<std::uint32_t>(input.size())), window_(window) {
        // Leaves at most 7 bits of an offset for the gamma-coded high part. A window of 65,536 has
        // bit width 17 and gives 10 index bits; windows below 32,768 stay at 8.
        indexBits_ =
            static_cast<unsigned>(std::max(8, static_cast<int>(std::bit_width(window_)) - 7));
        for (std::uint32_t at = 0; at < n_; at += kBlockBytes) {
            modes_.push_back(ChooseLiteralMode(in_.subspan(at, std::min(kBlockBytes, n_ - at))));
        }
    }

    std::vector<Token> Parse() {
        std::vector<Token> tokens;
        std::vector<std::uint32_t> head(65536, 0);  // position + 1 of the last pair, 0: none
        // Ring of links to the previous position with the same byte pair, indexed by position
        // modulo the window. It has at least one entry because an empty input makes the window 0,
        // which the modulo could not take.
        std::vector<std::uint32_t> prev(std::max<std::uint32_t>(window_, 1), 0);
        auto insert = [&](std::uint32_t p) {
            if (p + 1 >= n_)
                return;
            const std::uint32_t key = in_[p] | static_cast<std::uint32_t>(in_[p + 1]) << 8;
            prev[p % prev.size()] = head[key];
            head[key] = p + 1;
        };
        std::uint32_t lastOffset = 1;
        std::uint32_t p = 0;
        while (p < n_) {
            const std::uint32_t maxLen = n_ - p;
            const double literalBits = 1.0 + modes_[p / kBlockBytes].width;
            Token best{p, 0, 0, false};
            double bestGain = 0.0;
            auto consider = [&](std::uint32_t offset, std::uint32_t length) {
                const long cost = MatchCost(offset, length, lastOffset);
                if (cost < 0)
                    return;
                // Gain is the bits saved against coding every byte as a literal. A 10-byte match
                // at offset 1000 costs 2 + 4 + 8 + 6 = 20 bits against 90 for 8-bit literals, a
                // gain of 70. Only a strictly larger gain replaces the best, so on a tie the
                // earlier candidate stays.
                const double gain = length * literalBits - static_cast<double>(cost);
                if (gain > bestGain) {
                    bestGain = gain;
                    best = {p, length, offset, offset == lastOffset};
                }
            };
            // The last offset is tried first, outside the chain, because its code is short. The
            // test keeps the source inside the input.
            if (lastOffset <= p)
                consider(lastOffset, MatchLength(p, p - lastOffset, maxLen));
            if (maxLen >= 2) {
                const std::uint32_t key = in_[p] | static_cast<std::uint32_t>(in_[p + 1]) << 8;
                std::uint32_t cand = head[key];
                for (int depth = 0; cand != 0 && depth < kChainDepth; ++depth) {
                    const std::uint32_t q = cand - 1;
                    const std::uint32_t offset = p - q;
                    // A chain runs from near to far, so all later candidates would lie outside the
                    // window as well.
                    if (offset > window_)
                        break;
                    const std::uint32_t length = MatchLength(p, q, maxLen);
                    consider(offset, length);
                    if (length == maxLen)
                        break;
                    const std::uint32_t next = prev[q % prev.size()];
                    // Links must lead to ever smaller positions; stopping at one that does not
                    // keeps the walk from turning back.
                    if (next >= cand)
                        break;
                    cand = next;
                }
            }
            tokens.push_back(best);
            const std::uint32_t step = best.length ? best.length : 1;
            // Single bytes leave the last offset alone, exactly as the reader does; otherwise the
            // repeat flag of later tokens would name the wrong distance.
            if (best.length)
                lastOffset = best.offset;
            // Positions inside a match are entered too, so that later matches can start in the
            // middle of it.
            for (std::uint32_t k = 0; k < step; ++k) insert(p + k);
            p += step;
        }
        return tokens;
    }

    // Bits of the cheapest code for a match, or -1 when none can express it.
    long MatchCost(std::uint32_t offset, std::uint32_t length, std::uint32_t lastOffset) const {
        if (length < 2)
            return -1;
        long best = -1;
        auto take = [&best](long c) {
            if (best < 0 || c < best)
                best = c;
        };
        if (offset == lastOffset)
            take(4 + GammaBits(length));
        if (offset <= 127 && length <= 5)
            take(12);
        const std::uint32_t bonus = LengthBonus(offset);
        // The length gamma must be at least 2, so this code needs a length of bonus + 2. At offset
        // 1000 a 2-byte match has no code unless that is the last offset, and the result is -1.
        if (length >= bonus + 2) {
            take(2 + GammaBits((offset >> indexBits_) + 3u) + indexBits_ +
                 GammaBits(length - bonus));
        }
        return best;
    }

    // The source may run into the bytes being matched, since q + k can pass p. The reader copies
    // byte by byte, so a run of equal bytes becomes one match at offset 1.
    std::uint32_t MatchLength(std::uint32_t p, std::uint32_t q, std::uint32_t maxLen) const {
        std::uint32_t k = 0;
        while (k < maxLen && in_[q + k] == in_[p + k]) ++k;
        return k;
    }

    unsigned indexBits() const { return indexBits_; }
    const std::vector<LiteralMode>& modes() const { return modes_; }

private:
    std::span<const std::uint8_t> in_;
    std::uint32_t n_;
    std::uint32_t window_;
    unsigned indexBits_;
    std::vector<LiteralMode> modes_;
};

// Takes 9 bits for 8-bit mode and 17 for 7-bit mode with its base; the cost estimate in PackBlock
// depends on these sizes.
void PutLiteralMode(BitWriter& w, const LiteralMode& m) {
    w.Put(0b0010000, 7);  // short code, v = 0
    w.Put(0, 1);
    w.Put(m.width == 8 ? 1u : 0u, 1);
    if (m.width == 7)
        w.Put(m.base, 8);
}

// Whether byte p can be copied from 1..14 bytes behind (short copy code).
int ShortCopyDistance(std::span<const std::uint8_t> in, std::uint32_t p) {
    // The nearest match wins, and 0 means none. The limit of 14 comes from the 4-bit field, which
    // holds the distance plus 1.
    for (std::uint32_t d = 1; d <= 14 && d <= p; ++d) {
        if (in[p - d] == in[p])
            return static_cast<int>(d);
    }
    return 0;
}

}  // namespace

// input must not refer to output's storage, because output is cleared at once while input is read
// until the end.
std::size_t PackBlock(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                      std::uint32_t windowSize, PackProgress progress, bool abandonWhenLarger) {
    output.clear();
    if (input.size() > 0xFFFFFFFFu)
        return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(input.size());
    // The clamp comes before the cut to the input size, so short inputs get a window below the
    // minimum and an empty one gets 0.
    const std::uint32_t window = std::min(std::clamp(windowSize, kMinWindow, kMaxWindow), n);
    Packer packer(input, window);
    const std::vector<Token> tokens = packer.Parse();

    // Number of single-byte tokens from each token on.
    std::vector<std::uint32_t> singles(tokens.size() + 1, 0);
    // Filled from the back, so each entry extends the run after it. The extra entry at the end
    // stays 0 and lets the raw run code look one past the last token.
    for (std::size_t t = tokens.size(); t-- > 0;) {
        singles[t] = tokens[t].length == 0 ? singles[t + 1] + 1 : 0;
    }

    output = {'Q', 'V'};
    for (int i = 0; i < 4; ++i) output.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    BitWriter w(output);
    std::uint32_t codes = 0;
    // After each code: whether to go on (see abandonWhenLarger and the progress callback).
    auto codeDone = [&](std::size_t nextToken) {
        ++codes;
        // Bits still waiting in the writer are not in output.size() yet, so the size is tested
        // again after Finish.
        if (abandonWhenLarger && output.size() > n)
            return false;
        if (progress && codes % 96 == 0) {
            const std::uint32_t consumed =
                nextToken < tokens.size() ? tokens[nextToken].position : n;
            if (!progress(consumed, static_cast<std::uint32_t>(output.size())))
                return false;
        }
        return true;
    };
    auto abandon = [&output]() -> std::size_t {
        output.clear();
        return 0;
    };

    const std::vector<LiteralMode>& modes = packer.modes();
    LiteralMode current = modes.empty() ? LiteralMode{} : modes[0];
    // Written even when it equals the reader's starting mode. An empty input thus gives 9 + 12 =
    // 21 bits, one word, 10 bytes with the header; with abandonWhenLarger set that exceeds 0 and
    // the result is 0.
    PutLiteralMode(w, current);
    if (packer.indexBits() != 8) {
        const unsigned ib = packer.indexBits();
        w.Put(0, 3 + 7);               // short match, offset 0
        w.Put(ib <= 15 ? 1u : 2u, 2);  // length 3 or 4: a 4- or 5-bit field follows
        w.Put(ib, ib <= 15 ? 4 : 5);
    }
    std::size_t blockOfCurrent = 0;
    std::size_t t = 0;
    while (t < tokens.size()) {
        const Token& tok = tokens[t];
        const std::uint32_t p = tok.position;
        const LiteralMode& block = modes[p / kBlockBytes];
        // The mode follows the block in which a token starts. A long match can pass over whole
        // blocks, whose modes are then never sent.
        if (p / kBlockBytes != blockOfCurrent) {
            blockOfCurrent = p / kBlockBytes;
            if (!(current == block)) {
                current = block;
                PutLiteralMode(w, current);
            }
        }
        if (tok.length == 0 && singles[t] >= 256) {
            // A raw run beats single codes when the bytes are poorly compressible.
            auto singlesCost = [&](std::size_t from) {
                long bits = 0;
                for (std::size_t k = 0; k < 256; ++k) {
                    const std::uint32_t q = tokens[from + k].position;
                    const std::uint8_t b = input[q];
                    if (b == 0 || ShortCopyDistance(input, q)) {
                        bits += 7;
                    } else if (modes[q / kBlockBytes].Holds(b)) {
                        bits += 1 + modes[q / kBlockBytes].width;
                    } else {
                        // Such a byte is counted as if it stood alone: 9 bits to switch to 8-bit
                        // mode, 9 for the literal and 17 to switch back.
                        bits += 35;
                    }
                }
                return bits;
            };
            // The raw run costs a 7-bit code, the run bit, 2048 data bits and the continuation
            // bit, 2057 in all. 256 plain 8-bit literals cost 2304 and lose to it; 7-bit ones cost
            // 2048 and stay single.
            if (singlesCost(t) > 7 + 1 + 2048 + 1) {
                w.Put(0b0010000, 7);
                w.Put(1, 1);
                for (;;) {
                    for (int k = 0; k < 256; ++k) w.Put(input[tokens[t + k].position], 8);
                    t += 256;
                    // A further run needs no new prefix, so only its data and its continuation bit
                    // count.
                    const bool more = singles[t] >= 256 && singlesCost(t) > 2048 + 1;
                    w.Put(more ? 1u : 0u, 1);
                    if (!more)
                        break;
                }
                if (!codeDone(t))
                    return abandon();
                continue;
            }
        }
        if (tok.length == 0) {
            const std::uint8_t b = input[p];
            if (b == 0) {
                w.Put(0b0010001, 7);
            } else if (const int d = ShortCopyDistance(input, p)) {
                w.Put(0b0010000 | static_cast<std::uint32_t>(d + 1), 7);
            } else {
                // Returns to the block's mode once a byte fits it again. A byte outside that range
                // switches to 8-bit mode only if the current mode cannot hold it, so neighbouring
                // outsiders share one switch.
                if (block.Holds(b) && !(current == block)) {
                    current = block;
                    PutLiteralMode(w, current);
                } else if (!current.Holds(b)) {
                    current = {8, 0};
                    PutLiteralMode(w, current);
                }
                w.Put(1, 1);
                w.Put((b - current.base) & 0xFFu, current.width);
            }
        } else if (tok.repeat && packer.MatchCost(tok.offset, tok.length, tok.offset) ==
                                     4 + GammaBits(tok.length)) {
            // Taken only when no other code for this match is cheaper. The gamma value 2 stands
            // where an offset's high part would be.
            w.Put(0b01, 2);
            w.Gamma(2);
            w.Gamma(tok.length);
        } else if (tok.offset <= 127 && tok.length <= 5) {
            w.Put(0, 3);
            w.Put(tok.offset, 7);
            w.Put(tok.length - 2, 2);
        } else {
            const unsigned ib = packer.indexBits();
            w.Put(0b01, 2);
            // Adding 3 keeps the high part clear of 2, the repeat mark. Offsets up to 127 arrive
            // here only with lengths of 6 or more, so subtracting the bonus leaves at least 2.
            w.Gamma((tok.offset >> ib) + 3u);
            w.Put(tok.offset & ((1u << ib) - 1u), ib);
            w.Gamma(tok.length - LengthBonus(tok.offset));
        }
        ++t;
        if (!codeDone(t))
            return abandon();
    }
    // Twelve zero bits. The reader stops here, so the padding after them is never taken for codes.
    w.Put(0, 3 + 7 + 2);  // end code: short match, offset 0, length 2
    w.Finish();
    if (abandonWhenLarger && output.size() > n)
        return abandon();
    // The callback sees the final size here, and a return of 0 still discards the finished block.
    if (progress && !progress(n, static_cast<std::uint32_t>(output.size())))
        return abandon();
    return output.size();
}
