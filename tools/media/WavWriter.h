/*
 * Builds a WAVE file in memory whose samples all have the same level. The sample data is made
 * first because both size fields in the header depend on its length, then the header fields and
 * the data are appended in file order, low byte first.
 */
#pragma once
// Writer of PCM RIFF WAVE files, for the tests and the fuzz seeds. Header-only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wavwriter {

// `frames` frames of a constant level in every channel, 8 or 16 bits per sample.
inline std::vector<std::uint8_t> Wave(int channels, int rate, int bits, std::size_t frames,
                                      int level = 8000) {
    using Bytes = std::vector<std::uint8_t>;
    auto put32 = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [](Bytes& b, std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    Bytes data;
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
        // 8-bit WAVE samples are unsigned around 128, so level 8000 becomes 128 + 31 = 159. Any
        // other bit depth is stored as signed 16-bit.
        if (bits == 8)
            data.push_back(static_cast<std::uint8_t>(128 + level / 256));
        else
            put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(level)));
    }
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk header make 36.
    put32(b, static_cast<std::uint32_t>(36 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    // Format tag 1 means uncompressed PCM.
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 22050 Hz stereo at 16 bits gives 88200 and 4.
    put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    put16(b, static_cast<std::uint16_t>(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace wavwriter
