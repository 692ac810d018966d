// kr2items: draws the pictures of the demo's item and weapon animation sets.
//   kr2items item DIR PREFIX STYLE   four 24 x 24 frames DIR/PREFIX01..04.bmp
//   kr2items weapon DIR NAME          DIR/Images/NAME01..02.bmp (16 x 16 shot frames) and
//                                     DIR/Icons/NAME.bmp (48 x 48 belt icon)
// Frames are drawn on magenta, the sets' colour key. Weapons take their colour from their
// index in the weapon table, so every weapon looks different.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/Weapons.h"
#include "platform/FileIO.h"
#include "tools/picture/PictureWriter.h"

namespace {

// Shapes are painted into an in-memory picture, later ones over earlier ones, so each picture is
// built from back to front and the order of the calls matters. Item gets its frames from
// ItemFrame, while Weapon finds its table index first and derives one base colour that its shots
// and icon share. Finished pictures go through Write, and the first failure ends the run with
// status 1, leaving files already written in place.
constexpr std::uint32_t kKey = 0xFF00FF;

// Multiplies each channel by f, which must not be negative, and drops the fraction. Capping at 255
// keeps a bright channel from spilling into its neighbour: 0xFFD040 at 1.1 gives red 280.5, capped
// to 255, and green 228.
std::uint32_t Scale(std::uint32_t rgb, double f) {
    auto channel = [&](int shift) {
        const double v = static_cast<double>((rgb >> shift) & 0xFF) * f;
        return static_cast<std::uint32_t>(v > 255 ? 255 : v) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// Tests pixel centres, hence the 0.5: a centre of 12 in a 24-wide picture lies between pixels 11
// and 12, so the disc is symmetric. Scanning the whole picture clips shapes that reach past its
// edge.
void Disc(picture::RgbPicture& p, double cx, double cy, double r, std::uint32_t colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                p.at(x, y) = colour;
}

// Same scan as Disc, but |dx| + |dy| is the distance, which gives a square standing on its corner.
void Diamond(picture::RgbPicture& p, double cx, double cy, double r, std::uint32_t colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (std::fabs(x + 0.5 - cx) + std::fabs(y + 0.5 - cy) <= r)
                p.at(x, y) = colour;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!platform::WriteFileAtomic(path, bytes)) {
        std::fprintf(stderr, "kr2items: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

// One item frame; `frame` 0..3 makes it shimmer.
picture::RgbPicture ItemFrame(const std::string& style, int frame) {
    picture::RgbPicture p = picture::MakeRgb(24, 24, kKey);
    // Runs 0.8, 0.9, 1.0, 1.1 over the four frames; the last relies on the cap in Scale.
    const double glow = 0.8 + 0.1 * frame;
    if (style == "gold") {
        Disc(p, 12, 12, 9, 0x806000);
        Disc(p, 12, 12, 7.5, Scale(0xFFD040, glow));
        picture::FillRect(p, 10 + frame % 2, 8, 2, 8, 0xFFF0A0);
    } else if (style.rfind("gem", 0) == 0) {
        const std::uint32_t colours[] = {0xF0F0F0, 0xFF3030, 0x30E040, 0x3060FF, 0xC040FF};
        // The digit after "gem" picks the colour. A bare "gem" makes atoi return 0, and a number
        // outside 0..4 also falls back to colour 0.
        const int kind = std::atoi(style.c_str() + 3);
        const std::uint32_t c = colours[kind >= 0 && kind < 5 ? kind : 0];
        Diamond(p, 12, 12, 10, Scale(c, 0.5));
        Diamond(p, 12, 12, 8, Scale(c, glow));
        // The white glint moves one pixel to the right per frame, from x 9 to 12.
        Diamond(p, 9 + frame, 9, 2, 0xFFFFFF);
    } else if (style == "key") {
        Disc(p, 7, 12, 6, 0x806000);
        // Painting the key colour over the disc punches the hole in the key's bow, so this must
        // follow the larger disc.
        Disc(p, 7, 12, 3, kKey);
        picture::FillRect(p, 12, 11, 11, 3, Scale(0xFFD040, glow));
        picture::FillRect(p, 18, 14, 2, 4, Scale(0xFFD040, glow));
        picture::FillRect(p, 21, 14, 2, 3, Scale(0xFFD040, glow));
    } else if (style == "food") {
        Disc(p, 12, 14, 8, Scale(0xE02020, glow));
        picture::FillRect(p, 11, 3, 2, 5, 0x604020);
        Disc(p, 15, 5, 2.5, 0x30C030);
    } else if (style == "surprise") {
        picture::FillRect(p, 3, 5, 18, 16, 0x603010);
        picture::FillRect(p, 5, 7, 14, 12, Scale(0xC08040, glow));
        picture::FillRect(p, 11, 9, 3, 5, 0xFFFF40);
        picture::FillRect(p, 11, 15, 3, 2, 0xFFFF40);
    } else {  // teleport: a ring that fills with light
        // Also reached by a style that matches none of the names above. The inner disc brightens
        // from 0.4 to 1.0 in steps of 0.2 while the rim stays the same.
        Disc(p, 12, 12, 11, 0x204080);
        Disc(p, 12, 12, 8, Scale(0x60A0FF, 0.4 + 0.2 * frame));
    }
    return p;
}

int Item(const char* dir, const char* prefix, const char* style) {
    for (int f = 0; f < 4; ++f) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s%02d.bmp", dir, prefix, f + 1);
        if (!Write(path, picture::WriteBmp24(ItemFrame(style, f))))
            return 1;
    }
    return 0;
}

// Returns the exit status: 1 for an unknown name or a failed write, 0 once both shots and the icon
// are written.
int Weapon(const char* dir, const char* name) {
    int index = 0;
    // The table is searched from 1 to kWeaponCount inclusive, which leaves 0 free to mean "not
    // found".
    for (int i = 1; i <= kWeaponCount; ++i)
        if (std::strcmp(WeaponNames[i], name) == 0)
            index = i;
    if (index == 0) {
        std::fprintf(stderr, "kr2items: no weapon '%s'\n", name);
        return 1;
    }
    // A colour per weapon: the hue walks round the wheel with the index.
    const double hue = index * 0.61803398875 * 6.283185307;
    auto channel = [&](double phase) {
        // The cosine keeps the value within 45..255, so it fits its eight bits without a clamp.
        // The phases below are a third of a turn apart; index 1 gives red 72, green 250, blue 127.
        return static_cast<std::uint32_t>(150 + 105 * std::cos(hue + phase));
    };
    const std::uint32_t colour = channel(0) << 16 | channel(2.094) << 8 | channel(4.189);
    for (int f = 0; f < 2; ++f) {
        picture::RgbPicture shot = picture::MakeRgb(16, 16, kKey);
        Disc(shot, 8, 8, 7, Scale(colour, 0.6));
        // The second frame's core is smaller (radius 4 instead of 5) but 1.3 times as bright, so
        // the shot pulses.
        Disc(shot, 8, 8, 5 - f, Scale(colour, 1.0 + 0.3 * f));
        Disc(shot, 7, 7, 1.5, 0xFFFFFF);
        const std::string path = std::string(dir) + "/Images/" + name + (f ? "02" : "01") + ".bmp";
        if (!Write(path, picture::WriteBmp24(shot)))
            return 1;
    }
    // The icon starts from a solid dark colour instead of the key, so its whole square stays
    // opaque; the two inset fills leave borders two pixels wide.
    picture::RgbPicture icon = picture::MakeRgb(48, 48, 0x202020);
    picture::FillRect(icon, 2, 2, 44, 44, 0x505050);
    picture::FillRect(icon, 4, 4, 40, 40, 0x303030);
    Disc(icon, 24, 24, 15, Scale(colour, 0.6));
    Disc(icon, 24, 24, 11, colour);
    Disc(icon, 20, 20, 3, 0xFFFFFF);
    return Write(std::string(dir) + "/Icons/" + name + ".bmp", picture::WriteBmp24(icon)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name and the mode word, so 5 means three item arguments and 4 means
    // two weapon arguments. A wrong count or mode falls through to the usage text.
    if (argc == 5 && std::strcmp(argv[1], "item") == 0)
        return Item(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "weapon") == 0)
        return Weapon(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: kr2items item DIR PREFIX gold|gem0..gem4|key|food|surprise|teleport\n"
                 "       kr2items weapon DIR NAME\n");
    return 2;
}
