// kr2picture: writes a test card drawn by code in one of the picture formats the game
// reads. Usage: kr2picture FORMAT OUT [WIDTH HEIGHT], FORMAT one of pcx8, pcx24, bmp8,
// bmp24, tga2, tga10, jpeg.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileIO.h"
#include "tools/picture/PictureWriter.h"

namespace {

// Paints in layers, later ones over earlier: the gradient everywhere, the bars in the second
// quarter of the height, the checker from five eighths down. At h = 600 the bars take rows 150 to
// 299 and the checker rows 375 to 524.
picture::RgbPicture TestCard(int w, int h) {
    picture::RgbPicture p = picture::MakeRgb(w, h);
    picture::VerticalGradient(p, 0x102040, 0x80C0FF);
    const std::uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                  0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    for (int i = 0; i < 8; ++i) {
        // The extra pixel of width closes the gaps left when w is not a multiple of 8. At w = 15
        // the bars start at 0, 1, 3, 5 and so on, and w / 8 alone would leave column 2 bare.
        // FillRect cuts whatever passes the right edge.
        picture::FillRect(p, i * w / 8, h / 4, w / 8 + 1, h / 4, bars[i]);
    }
    picture::RgbPicture checker = picture::MakeRgb(w, h / 4);
    picture::Checker(checker, 8, 0x202020, 0xE0E0E0);
    for (int y = 0; y < h / 4; ++y) {
        for (int x = 0; x < w; ++x) {
            // The last row written lies below 7/8 of h, so at() stays inside the picture.
            p.at(x, h * 5 / 8 + y) = checker.at(x, y);
        }
    }
    return p;
}

picture::IndexedPicture Indexed(const picture::RgbPicture& p) {
    // 3-3-2 colour cube.
    picture::IndexedPicture out = picture::MakeIndexed(p.width, p.height);
    for (int i = 0; i < 256; ++i) {
        // Stretches each level so that the highest reaches 255: 7 * 255 / 7 for red and green, 3 *
        // 85 for blue.
        const std::uint32_t r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 85;
        out.palette[i] = r << 16 | g << 8 | b;
    }
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const std::uint32_t c = p.pixels[i];
        // Keeps the top 3, 3 and 2 bits in the same layout as the palette index. 0xFFFF00 gives 7
        // << 5 | 7 << 2 | 0 = 252, whose entry is again 0xFFFF00.
        out.indices[i] =
            static_cast<std::uint8_t>(((c >> 21) & 7) << 5 | ((c >> 13) & 7) << 2 | ((c >> 6) & 3));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: kr2picture FORMAT OUT [WIDTH HEIGHT]\n"
                     "  FORMAT: pcx8 pcx24 bmp8 bmp24 tga2 tga10 jpeg\n");
        return 2;
    }
    const int w = argc == 5 ? std::atoi(argv[3]) : 800;
    const int h = argc == 5 ? std::atoi(argv[4]) : 600;
    // atoi gives 0 for text that is not a number, so that is turned away here too. The lower limit
    // keeps w / 8 and h / 4 above zero in TestCard.
    if (w < 8 || h < 8 || w > 4096 || h > 4096) {
        std::fprintf(stderr, "kr2picture: size must be 8..4096\n");
        return 2;
    }
    const std::string format = argv[1];
    const picture::RgbPicture card = TestCard(w, h);
    std::vector<std::uint8_t> bytes;
    if (format == "pcx8") {
        bytes = picture::WritePcx8(Indexed(card));
    } else if (format == "pcx24") {
        bytes = picture::WritePcx24(card);
    } else if (format == "bmp8") {
        bytes = picture::WriteBmp8(Indexed(card));
    } else if (format == "bmp24") {
        bytes = picture::WriteBmp24(card);
    } else if (format == "tga2") {
        bytes = picture::WriteTga(card, 2, 24);
    } else if (format == "tga10") {
        bytes = picture::WriteTga(card, 10, 24);
    } else if (format == "jpeg") {
        bytes = picture::WriteJpeg(card, 90);
    } else {
        std::fprintf(stderr, "kr2picture: unknown format '%s'\n", argv[1]);
        return 2;
    }
    if (!platform::WriteFileAtomic(argv[2], bytes)) {
        std::fprintf(stderr, "kr2picture: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
