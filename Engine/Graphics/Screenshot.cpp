/*
 * Turns the back buffer into a PCX file. TakeScreenshot copies the frame into a system surface,
 * locks the copy and passes its pixels to WriteScreenshotPcx, which has EncodeScreenshotPcx build
 * the complete file in memory before anything reaches the disk. The file number comes from
 * ScreenshotCounter, which FindFreeScreenshotNumber sets and each shot advances.
 */
#include "Engine/Graphics/Screenshot.h"

#include <cstdio>

#include "Engine/Graphics/Graphics.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

int ScreenshotCounter = 0;

namespace {

// Output goes through a buffer of this size, emptied whenever fewer than 5 bytes are left.
constexpr std::size_t kOutBuffer = 8000;

class PcxOut {
public:
    explicit PcxOut(std::vector<std::uint8_t>& file) : file_(file) {}
    void Put(std::uint8_t b) {
        buffer_[used_++] = b;
        // At least 5 bytes are free on entry, so the write above stays inside the buffer; it is
        // emptied once 7996 bytes are in it.
        if (kOutBuffer - used_ < 5) {
            Flush();
        }
    }
    void Flush() {
        file_.insert(file_.end(), buffer_, buffer_ + used_);
        used_ = 0;
    }

private:
    std::vector<std::uint8_t>& file_;
    std::uint8_t buffer_[kOutBuffer];
    std::size_t used_ = 0;
};

void EncodeLine(PcxOut& out, const std::uint8_t* line, int width) {
    int x = 0;
    while (x < width) {
        const std::uint8_t v = line[x];
        int run = 1;
        // A count has six bits, so 63 is the longest run: 100 equal bytes become two pairs with
        // counts 63 and 37.
        while (x + run < width && run < 63 && line[x + run] == v) {
            ++run;
        }
        // Even a run of 1 gets its count byte (0xC1), so a value of 0xC0 or more is not mistaken
        // for a count.
        out.Put(static_cast<std::uint8_t>(0xC0 + run));
        out.Put(v);
        x += run;
    }
}

}  // namespace

void FindFreeScreenshotNumber() {
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "screen%02d.pcx", n);
        if (platform::ResolveExisting(name).empty()) {
            ScreenshotCounter = n;
            return;
        }
    }
}

std::vector<std::uint8_t> EncodeScreenshotPcx(const ScreenshotImage& image) {
    std::vector<std::uint8_t> file;
    // Rows are stepped by pitch, so it must cover the width. The empty result makes
    // WriteScreenshotPcx write nothing.
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.pitch < image.width) {
        return file;
    }
    std::uint8_t header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    const int xmax = image.width - 1;
    const int ymax = image.height - 1;
    // Low byte first: a width of 800 gives xmax 799 (0x031F), stored as 0x1F, 0x03.
    header[8] = static_cast<std::uint8_t>(xmax);
    header[9] = static_cast<std::uint8_t>(xmax >> 8);
    header[10] = static_cast<std::uint8_t>(ymax);
    header[11] = static_cast<std::uint8_t>(ymax >> 8);
    header[65] = 3;
    header[66] = static_cast<std::uint8_t>(image.width);
    header[67] = static_cast<std::uint8_t>(image.width >> 8);
    // The worst case is three planes with a two-byte pair for every pixel, hence 6 bytes per
    // pixel.
    file.reserve(128 + static_cast<std::size_t>(image.height) * image.width * 6);
    file.insert(file.end(), header, header + 128);

    PcxOut out(file);
    std::vector<std::uint8_t> red(image.width), green(image.width), blue(image.width);
    for (int y = 0; y < image.height; ++y) {
        const std::uint16_t* row = image.pixels + static_cast<std::size_t>(y) * image.pitch;
        for (int x = 0; x < image.width; ++x) {
            const unsigned p = row[x];
            if (Is555) {
                // Five bits widen to eight: 31 gives 255 and 0 gives 7.
                red[x] = static_cast<std::uint8_t>(((p >> 10) & 31) * 8 + 7);
            } else {
                red[x] = static_cast<std::uint8_t>(((p >> 11) & 31) * 8 + 7);
            }
            // For 5-6-5 the shift by 6 drops green's lowest bit, so both formats yield five bits.
            green[x] = static_cast<std::uint8_t>(((p >> (Is555 ? 5 : 6)) & 31) * 8 + 7);
            blue[x] = static_cast<std::uint8_t>((p & 31) * 8 + 7);
        }
        EncodeLine(out, red.data(), image.width);
        EncodeLine(out, green.data(), image.width);
        EncodeLine(out, blue.data(), image.width);
    }
    out.Flush();
    return file;
}

int WriteScreenshotPcx(const ScreenshotImage& image, const char* fileName) {
    const std::vector<std::uint8_t> bytes = EncodeScreenshotPcx(image);
    if (bytes.empty()) {
        return 0;
    }
    const std::string path = platform::ResolveForWrite(fileName);
    if (!path.empty()) {
        platform::WriteFileAtomic(path, bytes);
    }
    return 0;
}

void TakeScreenshot() {
    char name[32];
    std::snprintf(name, sizeof name, "screen%02d.pcx", ScreenshotCounter);
    // The number is used up even when one of the steps below fails.
    ++ScreenshotCounter;
    if (!BackBuffer) {
        return;
    }
    Surface* copy = nullptr;
    if (!DXCreateSurface(ScreenWidth, ScreenHeight, &copy, SurfaceSystemCaps)) {
        return;
    }
    // Locking a copy instead of the back buffer leaves DrawPixels and DrawPitch untouched.
    copy->BltFast(0, 0, *BackBuffer, nullptr, false);
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    if (LockSurface(copy, &pixels, &pitch)) {
        ScreenshotImage image;
        image.height = ScreenHeight;
        image.width = ScreenWidth;
        image.pixels = pixels;
        image.pitch = pitch;
        WriteScreenshotPcx(image, name);
        UnlockSurface(copy);
    }
    ReleaseSurface(copy);
}
