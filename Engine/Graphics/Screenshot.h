#pragma once
// Print Screen: the current frame saved as a 24-bit run-length PCX "screen%02d.pcx" in the
// working directory.
#include <cstdint>
#include <string>
#include <vector>

// The number the next screenshot file gets.
extern int ScreenshotCounter;

// The first number whose "screen%02d.pcx" does not exist (found without regard to case).
void FindFreeScreenshotNumber();
// Copies the back buffer into a system surface and writes it under the next number.
void TakeScreenshot();

// A 16-bit picture in the display format; pitch in pixels.
struct ScreenshotImage {
    int height = 0;
    int width = 0;
    const std::uint16_t* pixels = nullptr;
    int pitch = 0;
};
// The PCX bytes of a picture: 128-byte header, then per row the red, green and blue plane
// lines, each run-length coded on its own (every byte as a pair), no palette.
std::vector<std::uint8_t> EncodeScreenshotPcx(const ScreenshotImage& image);
// Writes the file atomically; a file that cannot be written is skipped. Always 0.
int WriteScreenshotPcx(const ScreenshotImage& image, const char* fileName);
