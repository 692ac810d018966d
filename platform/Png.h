#pragma once
// PNG encoding and decoding of 8-bit RGBA images, for captured frames and the tests that
// check them. Decoding reads untrusted bytes: a damaged or unsupported file gives nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// An image of width x height pixels, top row first, four bytes per pixel (R, G, B, A).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// The PNG file bytes of an image; empty when the image is inconsistent or encoding fails.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);

// Encodes the image and writes it atomically; false on any failure.
bool WritePng(const std::string& path, const RgbaImage& image);

// Decodes any PNG the library reads into RGBA; nothing when the bytes are not a valid PNG.
std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace platform
