#pragma once
// The packed block codec: a small LZ-style format of the game's own, in which its screen
// configuration and pack files are stored.
//
// PackedBlock, little-endian: "QV", u32 unpacked size, then a bit stream of 32-bit
// little-endian words whose bits are taken from the most significant down. The stream ends
// with an explicit end code; the rest of the last word is padding. No checksum.
//
// The game only unpacks; the packer serves the data tools. Readers are given the block's
// length and never read or write outside their buffers: a damaged block stops decoding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kPackedBlockHeaderSize = 6;

// The largest unpacked size UnpackBuffer allocates for; ample for configuration text.
inline constexpr std::uint32_t kPackedBlockMaxUnpackedSize = 16u << 20;

// The header's unpacked size, or 0 for a null block, one shorter than the header or one
// without "QV".
std::uint32_t GetPackedBlockSize(const std::uint8_t* block, std::size_t length);

// The output buffer for a block: the unpacked size and 4 spare bytes.
std::size_t PackedBlockBufferSize(std::uint32_t unpackedSize);

// Decodes into output, writing at most the header's size (and output's size). complete is
// true when the stream reached its end code having written exactly the header's size;
// false for a wrong magic, a truncated stream or a code that lies about its data.
struct UnpackResult {
    std::size_t written = 0;
    bool complete = false;
};
UnpackResult UnpackBlockChecked(std::span<const std::uint8_t> block,
                                std::span<std::uint8_t> output);

// The number of bytes written (0 for a wrong magic). UnpackBlockSmall is the same reader.
std::size_t UnpackBlock(std::span<const std::uint8_t> block, std::span<std::uint8_t> output);
std::size_t UnpackBlockSmall(std::span<const std::uint8_t> block, std::span<std::uint8_t> output);

// {5, 22, 620, 384}: codec revision 5.22 and the code sizes of the original fast and
// compact readers.
void GetPackCodecInfo(std::uint32_t info[4]);

// Takes over the packed buffer and returns a new one of PackedBlockBufferSize bytes with
// the unpacked bytes (and *length their count), its spare bytes zero. A buffer without the
// magic, a damaged block or one above kPackedBlockMaxUnpackedSize gives 4 zero bytes and
// length 0.
std::vector<std::uint8_t> UnpackBuffer(std::vector<std::uint8_t>&& packed, std::size_t* length);

// Called with (input bytes consumed, output bytes written) after every 96 codes and once
// at the end; returning 0 abandons the packing.
using PackProgress = int (*)(std::uint32_t consumed, std::uint32_t written);

// Packs input into output (replacing its contents) with a match window of windowSize bytes
// (limited to 1,024 .. 268,435,454 and to the input size). Returns the packed size with
// the header, or 0 when the packing was abandoned: by the progress callback, or, when
// abandonWhenLarger is set, because the output grew beyond the input size.
std::size_t PackBlock(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output,
                      std::uint32_t windowSize, PackProgress progress = nullptr,
                      bool abandonWhenLarger = true);

// The scramble of the ".lev" files: every byte, header included, XORed with one fixed
// key. Applying it twice gives the bytes back.
inline constexpr std::uint8_t kLevScrambleKey = 0xA7;
void ScrambleLevBytes(std::span<std::uint8_t> bytes);
