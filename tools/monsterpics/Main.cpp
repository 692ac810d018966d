// kr2monsterpics: draws the frames of the demo's monster species and writes each species'
// animation file beside them, into OUTDIR.
//   kr2monsterpics OUTDIR
// Every species gets ten poses facing right (f11 .. f20) and their mirror images facing left
// (f01 .. f10) under Creatures/<folder>/, and Creatures/<folder>/Creature.ini naming them:
// pose 0 stands, 1 and 2 walk or fly, 3 to 5 strike (the hit on 4, the end on 5), 6 to 9 are
// the species' own (an archer rising, a ghost's eye, a knight's leap and block, the Gribarus
// swelling). Figures are drawn with a dark outline so they read on any background; magenta
// (0xFF00FF) is the colour key. The orc and the bat come from kr2gamepics. The second
// episode's own element pictures are drawn here too: Elements/Forest/Back02.jpg (trees at
// dusk), Earth01.jpg (grassy ground) and Log01.jpg (a wooden platform).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/picture/Drawing.h"
#include "tools/picture/OutputFiles.h"
#include "tools/picture/PictureWriter.h"

namespace {

using picture::Lerp;
using picture::RgbPicture;
using picture::SmoothNoise;

// The same value is written in decimal, 16711935, in the *COLORKEY line of AnimationFile, so
// change both together. Outline and Archer take any pixel of this colour for background, so a
// figure must not be painted in it.
constexpr std::uint32_t kKey = 0xFF00FF;
// The frame numbers 0 to 9 in the animation texts and the pose tests in the painters are plain
// literals, so they do not follow a change made here.
constexpr int kPoses = 10;

// ---- drawing helpers; everything is cut to the picture ----

void Put(RgbPicture& p, int x, int y, std::uint32_t c) {
    // Painters and shape helpers pass coordinates without checking them, and even the scan in Oval
    // starts a pixel outside its shape, so this test is what keeps the writes inside the pixel
    // buffer.
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.at(x, y) = c;
}

// The far edges are exclusive: x 14 with width 16 paints columns 14 to 29. A width or height of
// zero or less paints nothing.
void Box(RgbPicture& p, int x, int y, int w, int h, std::uint32_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Put(p, i, j, c);
}

// Radii are held to at least 0.5, which avoids dividing by zero and keeps thin strokes visible:
// radius 0.4 around a whole-number centre still paints that one pixel.
void Oval(RgbPicture& p, double cx, double cy, double rx, double ry, std::uint32_t c) {
    // The casts cut towards zero, so the scan is widened by a pixel on each side to be sure of
    // covering the rim of the oval; the distance test then decides.
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            const double dx = (x - cx) / std::max(rx, 0.5), dy = (y - cy) / std::max(ry, 0.5);
            if (dx * dx + dy * dy <= 1.0)
                Put(p, x, y, c);
        }
}

// An oval shaded from a light top left to a dark bottom right.
void Ball(RgbPicture& p, double cx, double cy, double rx, double ry, std::uint32_t c) {
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            // Offsets are scaled by the radii, so the oval becomes a unit circle for the test
            // below, and the same two values serve the shading.
            const double dx = (x - cx) / std::max(rx, 0.5), dy = (y - cy) / std::max(ry, 0.5);
            if (dx * dx + dy * dy <= 1.0)
                Put(p, x, y,
                    Lerp(Lerp(c, 0xFFFFFF, 0.35), Lerp(c, 0x000000, 0.45), (dx + dy + 1.4) / 2.8));
        }
}

// Stamps overlapping dots along the segment, about two per pixel of length, so the stroke has
// round ends and no gaps. A stroke 30 long takes 60 steps and 61 dots.
void Line(RgbPicture& p, double x0, double y0, double x1, double y1, double thick,
          std::uint32_t c) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    // At least one step, so that a stroke of no length still paints its dot instead of dividing 0
    // by 0 below.
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        Oval(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thick / 2, thick / 2, c);
    }
}

// A dark rim around every drawn pixel that touches the key colour.
void Outline(RgbPicture& p) {
    // The tests read this copy while the rim goes into p, so what counts as figure is only what
    // the painter drew, not the rim written a moment ago.
    const RgbPicture src = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Only background pixels turn dark, so the figure loses nothing and grows by one pixel
            // outward. Where it touches the picture's border there is no room and no rim.
            if (src.at(x, y) != kKey)
                continue;
            bool edge = false;
            for (int d = 0; d < 4 && !edge; ++d) {
                // d walks right, left, down and up; diagonal neighbours do not count, so the rim
                // stays thin at corners.
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                // The range checks must come first, since at() is called only when they pass. A
                // neighbour already in the rim colour does not give rise to more rim.
                edge = nx >= 0 && ny >= 0 && nx < p.width && ny < p.height &&
                       src.at(nx, ny) != kKey && src.at(nx, ny) != 0x181818;
            }
            if (edge)
                p.at(x, y) = 0x181818;
        }
}

// Reverses each row in place, relying on pixels being stored row after row with exactly width
// entries each. In a 48 wide picture column 22 moves to 25.
void Mirror(RgbPicture& p) {
    for (int y = 0; y < p.height; ++y)
        std::reverse(p.pixels.begin() + y * p.width, p.pixels.begin() + (y + 1) * p.width);
}

// Noise-textured fill of an oval (bark, stone, lava).
void Textured(RgbPicture& p, double cx, double cy, double rx, double ry, std::uint32_t a,
              std::uint32_t b, double scale, int seed) {
    // Unlike Oval, this divides by the radii as they are, so they must be above zero; the smallest
    // passed in here is 6. The noise is sampled at picture coordinates, not relative to the
    // centre, so a shape that moves slides over its grain. A larger scale gives coarser spots.
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
        for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                Put(p, x, y, Lerp(a, b, SmoothNoise(x / scale, y / scale, seed)));
        }
}

// Walking legs under a body: two strokes from (cx, top) to the feet at the bottom, spread
// by the walk phase.
void Legs(RgbPicture& p, int cx, int top, int bottom, int pose, double thick, std::uint32_t c,
          std::uint32_t boot) {
    // Pose 1 spreads the feet and pose 2 crosses them: with cx 22 they land at 14 and 30, then at
    // 24 and 20. Every other pose uses the slight stance of 2, giving 17 and 27.
    const int swing = pose == 1 ? 5 : (pose == 2 ? -5 : 2);
    Line(p, cx - 3, top, cx - 3 - swing, bottom - 2, thick, c);
    Line(p, cx + 3, top, cx + 3 + swing, bottom - 2, thick, c);
    Box(p, cx - 3 - swing - 3, bottom - 4, 7, 3, boot);
    // This boot sits one pixel further right of its leg than the other, which points the figure's
    // toes the way it faces.
    Box(p, cx + 3 + swing - 2, bottom - 4, 7, 3, boot);
}

// The strike poses swing an arm from raised (3) over level (4, the hit) to low (5).
double StrikeAngle(int pose) {
    // Degrees, with y growing downward, so a negative angle points up: at -70 a sword 18 long ends
    // about 17 pixels above the hand. Poses outside the strike get 60, a lowered weapon.
    return pose == 3 ? -70.0 : (pose == 4 ? 0.0 : (pose == 5 ? 40.0 : 60.0));
}
// The range has to match the frames 3, 4 and 5 that CommonAnimations lists in its Strike blocks.
bool Striking(int pose) {
    return pose >= 3 && pose <= 5;
}

// ---- the species, facing right, feet at the bottom ----

void Pikeman(RgbPicture& p, int pose) {
    // Coordinates are fixed for the 48 x 56 bitmap given in main's table and do not scale with it.
    // The legs reach row 54, which leaves row 55, the last one, for the rim added by Outline.
    const int cx = 22, feet = 54;
    // Later shapes cover earlier ones, so the painters go from back to front: legs first, then the
    // tabard over their tops, and the hand last, over the pike.
    Legs(p, cx, 34, feet, pose, 4, 0x604020, 0x302010);
    Box(p, cx - 8, 18, 16, 18, 0xB02020);  // tabard
    Box(p, cx - 8, 24, 16, 3, 0xE0C040);
    Ball(p, cx, 12, 6, 6, 0xE0B090);  // face
    Oval(p, cx, 8, 7, 4, 0x909098);   // helmet
    Box(p, cx - 9, 9, 18, 2, 0x707078);
    Put(p, cx + 3, 12, 0x101010);
    if (Striking(pose) || pose == 6) {
        // On the hit the whole pike slides 10 pixels forward, and on pose 5 it is back where pose
        // 3 had it; the hand does not move.
        const int reach = pose == 4 ? 10 : 0;
        Line(p, cx - 10 + reach, 26, cx + 20 + reach, 26, 2, 0x8A6030);  // pike held level
        Line(p, cx + 20 + reach, 26, cx + 26 + reach, 26, 3, 0xD0D0E0);
    } else {
        Line(p, cx + 9, 50, cx + 9, 2, 2, 0x8A6030);  // pike upright
        Line(p, cx + 9, 4, cx + 9, 0, 3, 0xD0D0E0);
    }
    Box(p, cx + 6, 24, 5, 5, 0xE0B090);  // hand
}

void Bones(RgbPicture& p, int cx, int top, int feet, int pose, std::uint32_t bone) {
    // The body hangs from top while the feet stay at their own row, so the legs take up whatever
    // lies between: with top 4 and feet 54 they run from row 30 down.
    Legs(p, cx, top + 26, feet, pose, 2, bone, bone);
    Line(p, cx, top + 10, cx, top + 27, 2, bone);  // spine
    // Four ribs, four rows apart: with top 4 they lie at 16, 20, 24 and 28, just above the pelvis
    // at 30.
    for (int r = 0; r < 4; ++r)
        Line(p, cx - 6, top + 12 + 4 * r, cx + 6, top + 12 + 4 * r, 1.5, bone);
    Box(p, cx - 6, top + 26, 12, 3, bone);  // pelvis
    Ball(p, cx, top + 4, 6, 6, bone);       // skull
    Box(p, cx - 3, top + 3, 3, 3, 0x200000);
    Box(p, cx + 2, top + 3, 3, 3, 0x200000);
    Put(p, cx - 2, top + 4, 0xFF3030);
    Put(p, cx + 3, top + 4, 0xFF3030);
    Box(p, cx - 2, top + 8, 5, 1, 0x403020);
}

void Skeleton(RgbPicture& p, int pose) {
    const int cx = 22;
    Bones(p, cx, 4, 54, pose, 0xE8E0C8);
    // Degrees to radians. From the hand at (30, 20) the sword tip goes to about (36, 3) in pose 3,
    // (48, 20) in the hit and (39, 36) at rest.
    const double a = StrikeAngle(pose) * 3.14159 / 180;
    const double hx = cx + 8, hy = 20;
    Line(p, cx + 5, 16, hx, hy, 1.5, 0xE8E0C8);
    Line(p, hx, hy, hx + 18 * std::cos(a), hy + 18 * std::sin(a), 2, 0xC8C8D8);  // sword
    Line(p, hx - 2 * std::sin(a), hy - 3, hx + 2 * std::sin(a), hy + 3, 2, 0x806020);
    Line(p, cx - 5, 16, cx - 10, 28, 1.5, 0xE8E0C8);
}

void Bow(RgbPicture& p, int x, int y, bool drawn, std::uint32_t wood) {
    for (int i = -14; i <= 14; ++i) {
        // A parabola bulging towards the target: 6 pixels out in the middle and 0.56, cut to 0, at
        // the ends, so the tips meet the string, which is tied at x.
        const double bend = 6 - i * i / 36.0;
        Put(p, x + static_cast<int>(bend), y + i, wood);
        Put(p, x + static_cast<int>(bend) + 1, y + i, wood);
    }
    // Drawing pulls the middle of the string 7 pixels back while the bow keeps its shape; the
    // arrow then runs from that point to 16 pixels in front of x.
    const int pull = drawn ? -7 : 0;
    Line(p, x, y - 14, x + pull, y, 0.8, 0xF0F0F0);
    Line(p, x + pull, y, x, y + 14, 0.8, 0xF0F0F0);
    if (drawn)
        Line(p, x + pull, y, x + 16, y, 1, 0xD0B080);
}

void Archer(RgbPicture& p, int pose) {
    const int cx = 20, feet = 54;
    // Pose 7 is the deepest, with the body lowered 30 rows, and pose 6 is halfway at 14. The Wait,
    // RISE and Down animations in main depend on this order.
    if (pose == 7 || pose == 6) {
        // Rising out of a mound of earth: only the top shows.
        const int sink = pose == 7 ? 30 : 14;
        // The skeleton is drawn whole on a scratch picture first, so it can be moved down and cut
        // off at the ground without changing Bones.
        RgbPicture body = picture::MakeRgb(p.width, p.height, kKey);
        Bones(body, cx, 4, feet, 0, 0xD8E0C0);
        Oval(body, cx, 6, 8, 5, 0x2A4020);  // hood
        // Stops at row 50 of 56, behind the mound, which covers rows from 46 on, so the cut edge
        // does not show. The limit also keeps the direct at() write in range, as Put is not used
        // here. With sink 30 only rows 0 to 19 of the body are copied.
        for (int y = 0; y + sink < p.height - 6; ++y)
            for (int x = 0; x < p.width; ++x)
                if (body.at(x, y) != kKey)
                    p.at(x, y + sink) = body.at(x, y);
        // The mound comes after the body so that it hides the cut; a flat oval first, then the
        // earth texture over it.
        Oval(p, cx, feet - 2, 18, 6, 0x6A4A28);
        Textured(p, cx, feet - 2, 18, 6, 0x5A3A18, 0x8A6A40, 3, 5);
        return;
    }
    // Bones gets pose 0 whatever the real pose is, so the archer's legs do not step; above ground
    // only the bow tells its poses apart.
    Bones(p, cx, 4, feet, 0, 0xD8E0C0);
    Oval(p, cx, 6, 8, 5, 0x2A4020);
    // The hood has covered the top of the skull, so a face is opened again in front and the eyes
    // are repainted on it. These three steps need this order.
    Box(p, cx - 3, 5, 8, 6, 0xD8E0C0);
    Box(p, cx - 1, 7, 2, 2, 0xFF3030);
    Box(p, cx + 3, 7, 2, 2, 0xFF3030);
    // The string is drawn back in poses 3 and 4 and loose in 5. The StrikeHit event stands between
    // frames 4 and 5, so the release is seen just after it.
    Bow(p, cx + 12, 22, pose == 3 || pose == 4, 0x7A4A18);
    Line(p, cx + 4, 16, cx + 12, 22, 1.5, 0xD8E0C0);
}

void Dendroid(RgbPicture& p, int pose) {
    const int cx = 32, feet = 78;
    // Root legs.
    const int swing = pose == 1 ? 6 : (pose == 2 ? -6 : 0);
    Line(p, cx - 6, 60, cx - 14 - swing, feet - 2, 6, 0x5A3A1A);
    Line(p, cx + 6, 60, cx + 14 + swing, feet - 2, 6, 0x5A3A1A);
    Textured(p, cx, 46, 12, 22, 0x4A2E14, 0x8A5A2A, 3, 17);  // trunk
    // Branch arms: the striking one swings down.
    const double a = Striking(pose) ? StrikeAngle(pose) : -40.0;
    const double r = a * 3.14159 / 180;
    Line(p, cx + 8, 38, cx + 8 + 20 * std::cos(r), 38 + 20 * std::sin(r), 4, 0x5A3A1A);
    Line(p, cx - 8, 38, cx - 24, 24, 4, 0x5A3A1A);
    // Nine leafy ovals almost close a loop around the top of the trunk. The factor 1.3 puts the
    // height out of step with the sideways motion, which makes the crown uneven, and each oval has
    // its own noise seed.
    for (int i = 0; i < 9; ++i) {  // the crown
        const double t = i * 0.7;
        Textured(p, cx + 14 * std::cos(t), 16 + 8 * std::sin(t * 1.3), 11, 9, 0x1E6A1E, 0x60B040, 4,
                 30 + i);
    }
    Box(p, cx - 7, 40, 5, 4, 0xFFE040);  // eyes in the bark
    Box(p, cx + 3, 40, 5, 4, 0xFFE040);
    Box(p, cx - 5, 52, 10, 3, 0x201008);
}

void Fish(RgbPicture& p, int pose) {
    const int cy = 18;
    // Even and odd poses alternate, so any two neighbouring frames show movement. Halved, it
    // shifts the tail by 2 pixels up or down.
    const int flap = pose % 2 == 0 ? 4 : -4;
    // Ten strokes fan out from the tail root at (10, 18) to the left edge, ending at rows 12 to 26
    // in even poses and 8 to 22 in odd ones.
    for (int i = 0; i < 10; ++i) Line(p, 10, cy, 0, cy - 8 + flap / 2 + i * 1.6, 1.5, 0xE06010);
    Ball(p, 26, cy, 17, 9, 0xF08020);
    for (int i = 0; i < 3; ++i) Line(p, 18 + 5 * i, cy - 8, 20 + 5 * i, cy + 8, 1, 0xC05010);
    Line(p, 24, cy - 8, 30, cy - 14 + flap / 2, 2, 0xE06010);  // fin
    Ball(p, 36, cy - 3, 3, 3, 0xFFFFFF);
    Box(p, 37, cy - 3, 2, 2, 0x000000);
    if (Striking(pose))
        Oval(p, 42, cy + 3, 4, pose == 4 ? 4 : 2, 0x600000);  // jaws open
}

void Zealot(RgbPicture& p, int pose) {
    const int cx = 22, feet = 54;
    // A hooded robe that hovers: no legs, a ragged hem.
    for (int y = 14; y < feet - 4; ++y) {
        // The robe widens by one pixel on each side every three rows: half is 5 at row 14 and 16
        // at row 49, so the hem is 33 pixels wide.
        const int half = 5 + (y - 14) / 3;
        for (int x = cx - half; x <= cx + half; ++x)
            Put(p, x, y, Lerp(0x8030A0, 0x401060, (x - cx + half) / (2.0 * half)));
    }
    // The tufts stand 4 apart, so x / 4 grows by one each time and its parity picks every second
    // tuft; those drop a pixel in odd poses, while in even poses the hem is level.
    for (int x = cx - 15; x <= cx + 15; x += 4)
        Oval(p, x, feet - 5 + (pose % 2) * ((x / 4) % 2), 2, 3, 0x501070);
    Oval(p, cx, 10, 8, 9, 0x6020A0);  // hood
    Oval(p, cx + 2, 11, 5, 6, 0x180818);
    Box(p, cx, 10, 2, 2, 0xFFD020);
    Box(p, cx + 4, 10, 2, 2, 0xFFD020);
    Line(p, cx + 4, 24, cx + 14, Striking(pose) ? 22 : 32, 4, 0x7028A0);  // sleeve
    // The orange ball follows the hand: high in the strike, largest on the hit, and low in pose 1.
    // Since the Zealot is listed as a flyer, its Stay animation alternates poses 1 and 2 and the
    // ball blinks there.
    if (Striking(pose) || pose == 1)
        Ball(p, cx + 17, Striking(pose) ? 21 : 32, pose == 4 ? 6 : 4, pose == 4 ? 6 : 4, 0xFF8020);
    Line(p, cx - 6, 24, cx - 12, 34, 4, 0x7028A0);
}

void Spider(RgbPicture& p, int pose) {
    const int cx = 24, cy = 30;
    Line(p, cx, 0, cx, cy - 8, 1, 0xE0E0E0);  // the thread
    // The step of 2 visits -1 and 1 only, so both sides get the same legs mirrored. That suits the
    // symmetric flag in the table, which uses one row of pictures for both directions.
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 4; ++k) {
            // Neighbouring legs move in opposite ways and swap with the parity of the pose. For
            // the first right leg in an even pose the knee is at (40, 18) and the foot at (44,
            // 26).
            const double lift = (pose % 2 == 0 ? 1 : -1) * ((k % 2) ? 2 : -2);
            const double kx = cx + side * (16 + k % 2 * 2), ky = cy - 10 + k * 6 + lift;
            Line(p, cx + side * 4, cy - 2 + k * 2, kx, ky, 2, 0x282028);
            Line(p, kx, ky, kx + side * 4, ky + 8, 1.5, 0x282028);
        }
    Ball(p, cx, cy + 4, 9, 10, 0x3A2A3A);  // abdomen
    Box(p, cx - 2, cy + 2, 4, 6, 0xC02020);
    Ball(p, cx, cy - 6, 6, 5, 0x2A202A);  // head
    Box(p, cx - 4, cy - 6, 2, 2, 0xFF4040);
    Box(p, cx + 2, cy - 6, 2, 2, 0xFF4040);
    if (Striking(pose))
        Line(p, cx - 2, cy - 2, cx + 2, cy + 1, 1.5, 0xF0F0A0);
}

void Snake(RgbPicture& p, int pose) {
    const int feet = 30;
    // Shifts the phase of the sine below, so the bends travel along the body between the two
    // walking poses while its length stays the same.
    const int wave = pose == 1 ? 2 : (pose == 2 ? -2 : 0);
    for (int i = 0; i < 40; ++i) {
        // Forty overlapping dots from x 6 to 45 make the body, swinging 3 rows around row 24; the
        // neck starts at x 44, inside the last of them.
        const double x = 6 + i, y = feet - 6 + 3 * std::sin(i / 5.0 + wave);
        Oval(p, x, y, 4, 4, Lerp(0x2A8A2A, 0x4AB03A, (i % 6) / 6.0));
        Put(p, static_cast<int>(x), static_cast<int>(y + 3), 0xD0C040);
    }
    // The head lifts by 16 to strike and by 20 on the hit, where it also darts 6 forward: its
    // centre goes from (49, 10) at rest to (55, 2).
    const int rise = Striking(pose) ? (pose == 4 ? 20 : 16) : 12;
    const int neckX = pose == 4 ? 52 : 46;
    Line(p, 44, feet - 6, neckX, feet - 6 - rise, 7, 0x3A9A30);
    Ball(p, neckX + 3, feet - 8 - rise, 7, 5, 0x40A838);
    Box(p, neckX + 4, feet - 11 - rise, 2, 2, 0xFFE020);
    if (Striking(pose))
        Line(p, neckX + 9, feet - 7 - rise, neckX + 14, feet - 6 - rise, 1, 0xE02020);
}

void Frog(RgbPicture& p, int pose) {
    const int cx = 22, feet = 38;
    // The body rises by the full 8 and the hind feet by only half, so the legs trail behind. The
    // Go animation plays poses 1 and 2, which makes every second frame a leap.
    const int hop = pose == 6 || pose == 2 ? 8 : 0;
    Oval(p, cx - 10, feet - 5 - hop / 2, 8, 4, 0x3A8A20);  // back legs
    Oval(p, cx + 10, feet - 4 - hop / 2, 5, 3, 0x3A8A20);
    Ball(p, cx, feet - 13 - hop, 15, 10, 0x4AAA28);
    Oval(p, cx + 2, feet - 9 - hop, 10, 5, 0xC8D870);  // belly
    Ball(p, cx - 6, feet - 23 - hop, 5, 5, 0x4AAA28);
    Ball(p, cx + 6, feet - 23 - hop, 5, 5, 0x4AAA28);
    Box(p, cx - 6, feet - 24 - hop, 3, 3, 0x101010);
    Box(p, cx + 6, feet - 24 - hop, 3, 3, 0x101010);
    // The pink stroke starts at x 34 and ends at 42 in poses 3 and 5, and at 50 on the hit.
    if (Striking(pose))
        Line(p, cx + 12, feet - 14 - hop, cx + 14 + (pose == 4 ? 14 : 6), feet - 14 - hop, 2,
             0xF06080);
}

void Lepr(RgbPicture& p, int pose) {
    const int cx = 22, feet = 46;
    Legs(p, cx, 34, feet, pose, 3, 0x206020, 0x302010);
    Ball(p, cx, 28, 8, 9, 0x208A30);  // coat
    Box(p, cx - 8, 30, 16, 2, 0x402010);
    Box(p, cx - 2, 29, 4, 4, 0xE0C040);
    Ball(p, cx, 15, 6, 6, 0xF0C8A0);
    Oval(p, cx, 20, 7, 4, 0xE06020);     // beard
    Box(p, cx - 9, 8, 18, 2, 0x186A20);  // hat brim
    Box(p, cx - 5, 0, 10, 8, 0x208A30);
    Box(p, cx - 5, 5, 10, 2, 0x101010);
    Box(p, cx - 1, 5, 3, 2, 0xF0D040);
    Box(p, cx + 2, 13, 2, 2, 0x102010);
    // Arm and coin move together: both go 6 rows higher on pose 4, so the two pose tests must stay
    // in step.
    if (Striking(pose)) {
        Line(p, cx + 6, 26, cx + 14, pose == 4 ? 18 : 24, 2.5, 0x208A30);
        Ball(p, cx + 16, pose == 4 ? 16 : 22, 3, 3, 0xFFD020);  // a gold coin
    }
}

void WoodArcher(RgbPicture& p, int pose) {
    const int cx = 20, feet = 54;
    Legs(p, cx, 34, feet, pose, 4, 0x4A3A1A, 0x2A1A0A);
    Box(p, cx - 7, 18, 14, 18, 0x3A6A2A);  // tunic
    Box(p, cx - 7, 30, 14, 2, 0x6A4A1A);
    Line(p, cx - 8, 14, cx - 10, 30, 4, 0x6A4A1A);  // quiver
    Line(p, cx - 9, 12, cx - 7, 8, 1, 0xE0E0E0);
    Ball(p, cx, 11, 6, 6, 0xE0B090);
    Oval(p, cx - 1, 8, 8, 6, 0x2A5A20);  // hood
    // Painted after the hood to open it at the front again, and before the eye, which would
    // otherwise be lost.
    Box(p, cx - 2, 8, 8, 6, 0xE0B090);
    Box(p, cx + 3, 10, 2, 2, 0x101010);
    Bow(p, cx + 12, 24, pose == 3 || pose == 4, 0x8A5A20);
    Line(p, cx + 5, 22, cx + 12, 24, 2, 0x3A6A2A);
}

void Bee(RgbPicture& p, int pose) {
    const int cx = 16, cy = 18;
    const int wing = pose % 2 == 0 ? -6 : -2;
    Oval(p, cx - 2, cy - 8 + wing / 2, 6, 5, 0xC0E0FF);
    Oval(p, cx + 4, cy - 8 + wing / 2, 5, 4, 0xE0F0FF);
    // The body is filled by hand rather than with Oval because its colour changes with the column.
    for (int x = cx - 9; x <= cx + 6; ++x)
        for (int y = cy - 5; y <= cy + 5; ++y) {
            const double dx = (x - cx + 1) / 8.0, dy = (y - cy) / 5.0;
            // Stripes 3 pixels wide, yellow first. Counting from cx - 9, where the loop starts,
            // keeps the dividend from going negative, where division would cut towards zero and
            // double a stripe.
            if (dx * dx + dy * dy <= 1.0)
                Put(p, x, y, ((x - cx + 9) / 3) % 2 ? 0x201808 : 0xF0C020);
        }
    Line(p, cx - 9, cy, cx - 13 - (Striking(pose) ? 3 : 0), cy + 1, 1.5, 0x404040);  // sting
    Ball(p, cx + 8, cy - 1, 4, 4, 0x302010);
    Put(p, cx + 9, cy - 2, 0xFFFFFF);
    Line(p, cx + 9, cy - 4, cx + 12, cy - 9, 0.8, 0x202020);
}

void Ghost(RgbPicture& p, int pose) {
    const int cx = 30, feet = 62;
    // The picture stays all key colour and Outline adds nothing to it. The file is still written,
    // since the EMPTY animation shows frame 9.
    if (pose == 9)
        return;  // nothing: the ghost is away
    if (pose == 6 || pose == 7) {
        // Only the eye: a small one rising, a wide one looking ahead.
        const double r = pose == 6 ? 4 : 7;
        Ball(p, cx, feet - 20, r + 1, r, 0xF8F8FF);
        Ball(p, cx + r / 2, feet - 20, r / 2, r / 2, 0x2040C0);
        Box(p, cx + static_cast<int>(r / 2), feet - 21, 2, 2, 0x000000);
        return;
    }
    // Pose 8 starts the body 24 rows lower but keeps the hem in place, so the ghost looks half out
    // of the ground. RISE and DOWN play it between the small eye and the full figure.
    const int top = pose == 8 ? 30 : 6;  // half risen
    for (int y = top + 12; y < feet - 4; ++y)
        for (int x = cx - 16; x <= cx + 16; ++x) {
            // The pose moves the phase, so the hem ripples from frame to frame. It swings 4 rows
            // around row 54, and the loop's limit of 58 is just the lowest point it can reach.
            const double wave = 4 * std::sin((x + pose * 5) / 3.0);
            if (y < feet - 8 + wave)
                Put(p, x, y, Lerp(0xF0F4FF, 0xA0A8C8, (x - cx + 16) / 32.0));
        }
    Ball(p, cx, top + 14, 16, 14, 0xF0F4FF);
    Oval(p, cx - 5, top + 12, 3, 5, 0x101030);
    Oval(p, cx + 6, top + 12, 3, 5, 0x101030);
    Oval(p, cx + 1, top + 22, 4, Striking(pose) ? 4 : 2, 0x302040);
    if (pose != 8) {
        // The arms sway against each other: in odd poses this one is 6 rows lower while the other
        // is 4 higher. They are left out in pose 8, where the body is still low.
        Line(p, cx + 14, top + 22, cx + 22, top + 16 + (pose % 2) * 6, 4, 0xE0E4F8);
        Line(p, cx - 14, top + 22, cx - 22, top + 20 - (pose % 2) * 4, 4, 0xC8D0E8);
    }
}

void Fly(RgbPicture& p, int pose) {
    const int cx = 16, cy = 20;
    // Wings are the only part that depends on the pose, so the fly's strike frames look like its
    // flying ones.
    Oval(p, cx - 3, cy - 6 - (pose % 2) * 3, 5, 3, 0xD0E8F0);
    Oval(p, cx + 3, cy - 6 - (pose % 2) * 3, 5, 3, 0xE0F0FF);
    Ball(p, cx - 2, cy, 6, 4, 0x303838);
    Ball(p, cx + 5, cy - 1, 3, 3, 0x204030);
    Box(p, cx + 6, cy - 2, 2, 2, 0xE02020);
    for (int i = 0; i < 3; ++i)
        Line(p, cx - 4 + 3 * i, cy + 3, cx - 5 + 3 * i, cy + 7, 0.8, 0x202020);
}

void Gribarus(RgbPicture& p, int pose) {
    const int cx = 64, feet = 126;
    // Only the Explode animation plays poses 6 and 7; size, colours and spikes below all hang on
    // this flag.
    const bool swell = pose == 6 || pose == 7;
    // Used below divided by 6, so it is a phase shift of one radian either way, not a distance in
    // pixels.
    const double sway = (pose % 2 == 0 ? 1 : -1) * 6;
    // Tentacles.
    for (int k = 0; k < 7; ++k) {
        const double base = cx - 42 + k * 14;
        double x = base, y = feet - 30;
        for (int s = 0; s < 12; ++s) {
            // Each tentacle is a chain of twelve short strokes. The k in the phase keeps
            // neighbours from waving alike, and (k - 3) spreads them: the middle one hangs
            // straight, the outer ones drift 26 pixels outward by the tip.
            const double nx = base + std::sin(s / 2.0 + k + sway / 6) * 6 + (k - 3) * s * 0.8;
            const double ny = y + 2.4;
            Line(p, x, y, nx, ny, 7 - s * 0.4, swell ? 0xC040A0 : 0x6A2A8A);
            x = nx;
            y = ny;
        }
    }
    // The body is painted after the tentacles, and its lower edge, at row 103 or below, hides
    // their roots at row 96.
    const double r = swell ? 50 : 44;
    Textured(p, cx, feet - 60, r, r * 0.85, swell ? 0xC03090 : 0x5A2080,
             swell ? 0xFF80C0 : 0x9A50C0, 8, 77);
    if (swell)
        for (int k = 0; k < 10; ++k) {  // bursting spikes
            // Ten steps of 0.628 make a full circle. Pose 7 turns the ring by 0.3, about half a
            // gap, so the spikes seem to jump as Explode alternates poses 6 and 7.
            const double a = k * 0.628 + (pose == 7 ? 0.3 : 0);
            // The inner ends at 0.8 and 0.7 of r lie inside the body, whose height is 0.85 of r,
            // so no gap opens between spike and skin.
            Line(p, cx + r * 0.8 * std::cos(a), feet - 60 + r * 0.7 * std::sin(a),
                 cx + (r + 12) * std::cos(a), feet - 60 + (r + 10) * std::sin(a), 4, 0xFFE060);
        }
    // The great eye; it narrows in the second stance and flares when it strikes.
    const bool narrow = pose == 2 || pose == 3;
    Ball(p, cx + 6, feet - 66, 20, narrow ? 8 : 16, 0xF8F0D0);
    // The bright iris falls on poses 1, 3 and 4, the frames that stand right before StrikeHit in
    // Stay1, Stay2 and the common Strike blocks.
    Ball(p, cx + 12, feet - 66, 8, narrow ? 6 : 8,
         pose == 4 || pose == 1 || pose == 3 ? 0x40FF40 : 0x20A020);
    Oval(p, cx + 13, feet - 66, 3, narrow ? 4 : 6, 0x000000);
    for (int k = 0; k < 3; ++k) {  // small eyes around
        Ball(p, cx - 26 + k * 8, feet - 88 + k * 4, 5, 5, 0xF0E070);
        Box(p, cx - 25 + k * 8, feet - 89 + k * 4, 2, 3, 0x000000);
    }
    Oval(p, cx + 6, feet - 38, 18, narrow ? 6 : 3, 0x300818);  // mouth
    for (int t = 0; t < 6; ++t) Box(p, cx - 8 + t * 5, feet - 40, 2, 3, 0xF0F0E0);
}

void Helicopter(RgbPicture& p, int pose) {
    const int cx = 30, feet = 46;
    // The rotor blurs between a long and a short blade.
    const int blade = pose % 2 == 0 ? 28 : 12;
    Box(p, cx - blade, 6, blade * 2, 2, 0x505050);
    Box(p, cx - 1, 6, 3, 8, 0x404040);
    Line(p, cx - 18, 26, cx - 34 + 8, 22, 4, 0xB08030);  // tail
    Box(p, cx - 30, 16, 3, 10, 0x906020);
    Ball(p, cx, 26, 16, 12, 0xC89040);
    Ball(p, cx + 8, 22, 7, 6, 0x80C0F0);  // window
    Ball(p, cx + 6, 22, 3, 3, 0xF0C0A0);  // the pilot
    Box(p, cx + 3, 18, 6, 2, 0xC02020);
    Line(p, cx - 12, 38, cx - 14, feet - 3, 2, 0x404040);  // skids
    Line(p, cx + 10, 38, cx + 12, feet - 3, 2, 0x404040);
    Box(p, cx - 18, feet - 4, 36, 2, 0x404040);
    if (Striking(pose))
        Ball(p, cx + 4, 40, 4, 4, 0x202020);  // a bomb drops
}

// Serves two species. The table in main binds lava to false for Golem and true for Golem2; only
// colours and the chest differ, while shape and poses are shared.
void Golem(RgbPicture& p, int pose, bool lava) {
    const int cx = 46, feet = 94;
    const std::uint32_t a = lava ? 0x301810 : 0x606068, b = lava ? 0x704020 : 0xA8A8B0;
    const std::uint32_t glow = lava ? 0xFF8010 : 0x40E0FF;
    // Each part has its own noise seed, so the two legs, for example, do not carry the same
    // pattern.
    Textured(p, cx - 14, feet - 14, 10, 14, a, b, 5, 11);  // legs
    Textured(p, cx + 14, feet - 14, 10, 14, a, b, 5, 12);
    Textured(p, cx, feet - 46, 30, 26, a, b, 6, 13);      // chest
    Textured(p, cx + 2, feet - 78, 15, 12, a, b, 5, 14);  // head
    Box(p, cx - 5, feet - 80, 5, 4, glow);
    Box(p, cx + 7, feet - 80, 5, 4, glow);
    if (lava)
        for (int k = 0; k < 6; ++k)  // cracks
            Line(p, cx - 18 + k * 7, feet - 60 + (k % 3) * 8, cx - 14 + k * 7,
                 feet - 40 + (k % 2) * 6, 1.5, 0xFFA020);
    else
        Ball(p, cx, feet - 46, 6, 6, glow);  // the core
    // Fists: raised to throw when striking.
    const int up = Striking(pose) ? (pose == 4 ? 40 : 26) : 0;
    Textured(p, cx + 32, feet - 34 - up, 10, 11, a, b, 4, 15);
    Textured(p, cx - 32, feet - 32 - (pose == 1 ? 4 : 0), 10, 11, a, b, 4, 16);
}

void Knight(RgbPicture& p, int pose) {
    const int cx = 28, feet = 78;
    const bool jump = pose == 6 || pose == 7, block = pose == 8;
    // Lowers everything above the hips by 8 while the feet stay on the ground, so the legs become
    // shorter.
    const int crouch = block || pose == 9 ? 8 : 0;
    if (jump) {
        Line(p, cx - 4, 50, cx - 10, 64, 6, 0x505060);
        // The front leg is tucked up in pose 6 and stretched down to land in pose 7, matching the
        // order of Jump0 to Jump3 in main.
        Line(p, cx + 4, 50, cx + 10, pose == 6 ? 60 : 70, 6, 0x505060);
    } else {
        Legs(p, cx, 50 + crouch, feet, pose, 6, 0x505060, 0x303038);
    }
    // All armour is placed from this row: 4 in the leap, 14 standing, 22 crouched.
    const int top = (jump ? 4 : 14) + crouch;
    Ball(p, cx, top + 22, 12, 16, 0x707088);  // breastplate
    Box(p, cx - 12, top + 32, 24, 4, 0x8A1A1A);
    Ball(p, cx, top + 2, 9, 10, 0x8888A0);                     // helmet
    Box(p, cx + 1, top, 8, 3, 0x101018);                       // visor slit
    Line(p, cx - 2, top - 8, cx - 10, top - 14, 3, 0xD02020);  // plume
    // The sword: raised in the leap, swinging when striking.
    const double a = (jump ? -80.0 : (Striking(pose) ? StrikeAngle(pose) : 30.0)) * 3.14159 / 180;
    const double hx = cx + 12, hy = top + 20;
    Line(p, hx, hy, hx + 26 * std::cos(a), hy + 26 * std::sin(a), 3, 0xE0E0F0);
    Line(p, hx - 4 * std::sin(a), hy - 4 * std::cos(a), hx + 4 * std::sin(a), hy + 4 * std::cos(a),
         3, 0xC0A030);
    // The shield: at the side, or held forward in the block.
    const int sx = block ? cx + 16 : cx - 14;
    Oval(p, sx, top + 24, 8, 13, 0x2040A0);
    Oval(p, sx, top + 24, 4, 8, 0xE0C040);
}

// ---- the forest's element pictures ----

// Trunks in the dusk between leaves: a 128 x 128 background tile.
RgbPicture ForestBack() {
    RgbPicture p = picture::MakeRgb(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Low-frequency noise, one cell per 10 pixels, darkens patches of a gradient that
            // lightens from top to bottom.
            const double leaves = SmoothNoise(x / 10.0, y / 10.0, 91);
            p.at(x, y) = Lerp(Lerp(0x102818, 0x204830, y / 128.0), 0x0A1A10, leaves * 0.7);
        }
    for (int t = 0; t < 3; ++t) {
        // Trunks centred at 18, 62 and 106. The halves are whole numbers, so the widths come out
        // as 8, 10 and 14 rather than 8, 11 and 14.
        const int tx = 18 + t * 44, w = 8 + t * 3;
        // The noise runs much slower down the picture than across it, which draws it out into
        // upright bark streaks. The mask wraps columns only because the tile is 128 wide, a power
        // of two.
        for (int y = 0; y < 128; ++y)
            for (int x = tx - w / 2; x < tx + w / 2; ++x)
                p.at(x & 127, y) = Lerp(0x2A2014, 0x4A3A24, SmoothNoise(x / 2.0, y / 9.0, 92 + t));
    }
    return p;
}

// Grass on earth, 32 x 32.
RgbPicture Earth() {
    RgbPicture p = picture::MakeRgb(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double n = SmoothNoise(x / 3.0, y / 3.0, 93);
            // The second coordinate is fixed at 0, so the depth depends on the column alone and
            // the lower edge of the grass is ragged but without holes. A noise value of 0.5 gives
            // 7 rows.
            const int grass = 6 + static_cast<int>(3 * SmoothNoise(x / 2.0, 0, 94));
            p.at(x, y) = y < grass ? Lerp(0x2A8A2A, 0x60C040, n) : Lerp(0x4A3018, 0x70502A, n);
        }
    return p;
}

// A log platform, 32 x 32: bark with rings at the ends.
RgbPicture Log() {
    RgbPicture p = picture::MakeRgb(32, 32);
    // Here the noise is stretched sideways instead, so the grain follows the length of the log.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p.at(x, y) = Lerp(0x5A3A1A, 0x8A6030, SmoothNoise(x / 8.0, y / 1.5, 95));
    // Dark top and bottom rows, the lower one darker, set the log off from what lies above and
    // below it.
    for (int x = 0; x < 32; ++x) {
        p.at(x, 0) = 0x3A2410;
        p.at(x, 31) = 0x2A1A0A;
    }
    return p;
}

using Painter = std::function<void(RgbPicture&, int)>;

// One row of the table in main: what to paint and the numbers that go into the species'
// Creature.ini.
struct Species {
    const char* folder;  // under Creatures
    // The painters have their coordinates built in for this size; a smaller bitmap cuts the figure
    // off rather than shrinking it.
    int bitmapW, bitmapH;
    // Written to the animation file as given. Nothing derives them from the drawing, so a figure
    // that changes shape needs them adjusted by hand.
    int width, height;  // the body
    bool symmetric;     // drawn alike in every direction (one row, no offset)
    Painter paint;
    // Complete blocks of text, each ending in a line break, since the common ones are appended
    // directly behind. Use "" for none: a null pointer must not be added to a string.
    const char* extra;  // the species' own animations
};

// Animations every species has: the six slots' stand, walk and strike, jump and fall.
std::string CommonAnimations(bool flyer, const char* goFirstEvent) {
    std::string s;
    // The six slots differ in name only; their frames and events are the same.
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string n = std::to_string(slot);
        // Flyers have no resting picture: they go on alternating poses 1 and 2 while staying,
        // where others hold pose 0.
        if (flyer)
            s += "*ANIMATION Stay" + n +
                 "\n{\n\t*DELAY 140\n\t*FRAME Body, 1\n\t*FRAME Body, 2\n}\n";
        else
            s += "*ANIMATION Stay" + n + "\n{\n\t*FRAME Body, 0, 400\n}\n";
        s += "*ANIMATION Go" + n + "\n{\n\t*DELAY 140\n\t*FRAME Body, 1\n";
        // A null name means no event. Otherwise it is put between the two walking frames; the
        // Frog's "GoBegin" is the one use.
        if (goFirstEvent)
            s += std::string("\t*EVENT ") + goFirstEvent + "\n";
        s += "\t*FRAME Body, 2\n}\n";
        s += "*ANIMATION Strike" + n +
             "\n{\n\t*DELAY 120\n\t*FRAME Body, 3\n\t*FRAME Body, 4\n\t*EVENT StrikeHit\n"
             "\t*FRAME Body, 5\n\t*EVENT StrikeEnd\n}\n";
    }
    s += "*ANIMATION Jump\n{\n\t*FRAME Body, 1, 200\n}\n";
    s += "*ANIMATION Fall\n{\n\t*FRAME Body, 0, 200\n}\n";
    return s;
}

std::string AnimationFile(const Species& sp, bool flyer, const char* goFirstEvent) {
    char head[512];
    // The *SURFACE block is left open on purpose; the *FILES lines and the closing brace follow
    // below. The offset of 10 equals the number of pictures in a row, and a symmetric species has
    // one row and offset 0.
    std::snprintf(
        head, sizeof head,
        "*PARAMS\n{\n\t*BITMAP_SIZE %d, %d\n\t*WALK_SPEED 2\n\t*WIDTH %d\n\t*HEIGHT %d\n}\n"
        "*SURFACE Body\n{\n\t*SIZE %d, %d\n\t*DIRECTION_OFFSET %d\n\t*COLORKEY 16711935\n",
        sp.bitmapW, sp.bitmapH, sp.width, sp.height, kPoses, sp.symmetric ? 1 : 2,
        sp.symmetric ? 0 : kPoses);
    std::string s = head;
    // Row 0 lists f01 to f10, facing left, and row 1 lists f11 to f20, facing right. The numbering
    // has to agree with the file names made in main.
    for (int row = 0; row < (sp.symmetric ? 1 : 2); ++row) {
        s += "\t*FILES ";
        for (int i = 0; i < kPoses; ++i) {
            char name[8];
            // The symmetric ones use the right-facing row only.
            std::snprintf(name, sizeof name, "f%02d",
                          (sp.symmetric ? kPoses : row * kPoses) + i + 1);
            s += name;
            s += i + 1 < kPoses ? ", " : "\n";
        }
    }
    s += "}\n";
    // The species' own blocks come before the common ones. For Gribarus the names Stay1 and Stay2
    // therefore occur twice in the file, its own first.
    s += sp.extra;
    s += CommonAnimations(flyer, goFirstEvent);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2monsterpics OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Down plays the frames of RISE backwards, and Wait holds the deepest pose, 7, where Down ends
    // and RISE begins.
    const char* archerRise =
        "*ANIMATION Wait\n{\n\t*FRAME Body, 7, 300\n}\n"
        "*ANIMATION RISE\n{\n\t*DELAY 180\n\t*FRAME Body, 7\n\t*FRAME Body, 6\n\t*FRAME Body, 0\n"
        "\t*EVENT RiseEnd\n}\n"
        "*ANIMATION Down\n{\n\t*DELAY 180\n\t*FRAME Body, 0\n\t*FRAME Body, 6\n\t*FRAME Body, 7\n"
        "\t*EVENT DownEnd\n}\n";
    // The phases join up by their frames: EYE_RISE ends on the wide eye that EYE_LOOK holds,
    // EYE_DOWN shrinks it again, and DOWN runs RISE in reverse. EMPTY shows the blank pose 9.
    const char* ghostPhases =
        "*ANIMATION EMPTY\n{\n\t*FRAME Body, 9, 300\n}\n"
        "*ANIMATION EYE_RISE\n{\n\t*DELAY 200\n\t*FRAME Body, 6\n\t*FRAME Body, 7\n"
        "\t*EVENT END_EYE_RISE\n}\n"
        "*ANIMATION EYE_LOOK\n{\n\t*DELAY 500\n\t*FRAME Body, 7\n\t*EVENT BEGIN_EYE_LOOK\n"
        "\t*FRAME Body, 7\n\t*EVENT SEEK\n\t*FRAME Body, 7\n\t*EVENT END_EYE_LOOK\n}\n"
        "*ANIMATION EYE_DOWN\n{\n\t*DELAY 200\n\t*FRAME Body, 7\n\t*FRAME Body, 6\n"
        "\t*EVENT END_EYE_DOWN\n}\n"
        "*ANIMATION RISE\n{\n\t*DELAY 200\n\t*FRAME Body, 6\n\t*FRAME Body, 8\n\t*FRAME Body, 0\n"
        "\t*EVENT END_RISE\n}\n"
        "*ANIMATION DOWN\n{\n\t*DELAY 200\n\t*FRAME Body, 0\n\t*FRAME Body, 8\n\t*FRAME Body, 6\n"
        "\t*EVENT END_DOWN\n}\n";
    // The boss's three stances each shoot once and end with "End", where it picks the next.
    const char* gribarusStances =
        "*ANIMATION Stay1\n{\n\t*DELAY 260\n\t*FRAME Body, 0\n\t*FRAME Body, 1\n\t*EVENT "
        "StrikeHit\n"
        "\t*FRAME Body, 0\n\t*EVENT StrikeEnd\n\t*FRAME Body, 1\n\t*EVENT End\n}\n"
        "*ANIMATION Stay2\n{\n\t*DELAY 260\n\t*FRAME Body, 2\n\t*FRAME Body, 3\n\t*EVENT "
        "StrikeHit\n"
        "\t*FRAME Body, 2\n\t*EVENT StrikeEnd\n\t*FRAME Body, 3\n\t*EVENT End\n}\n"
        "*ANIMATION Explode\n{\n\t*DELAY 200\n\t*FRAME Body, 6\n\t*FRAME Body, 7\n\t*EVENT "
        "StrikeHit\n"
        "\t*FRAME Body, 6\n\t*EVENT StrikeEnd\n\t*FRAME Body, 7\n\t*FRAME Body, 6\n\t*FRAME Body, "
        "7\n"
        "\t*EVENT End\n}\n";
    // Four jump phases share two drawings: pose 6 for the first two and pose 7 for the last two.
    const char* knightMoves =
        "*ANIMATION Jump0\n{\n\t*FRAME Body, 6, 200\n}\n"
        "*ANIMATION Jump1\n{\n\t*FRAME Body, 6, 200\n}\n"
        "*ANIMATION Jump2\n{\n\t*FRAME Body, 7, 200\n}\n"
        "*ANIMATION Jump3\n{\n\t*FRAME Body, 7, 200\n}\n"
        "*ANIMATION Block\n{\n\t*FRAME Body, 8, 300\n}\n";
    // Adds to Species the two choices that affect only the animation text, not the pictures.
    struct Entry {
        Species sp;
        bool flyer;
        const char* goFirstEvent;
    };
    const Entry species[] = {
        {{"Pikeman", 48, 56, 26, 50, false, Pikeman, ""}, false, nullptr},
        {{"Skeleton", 48, 56, 24, 48, false, Skeleton, ""}, false, nullptr},
        {{"Fish", 48, 32, 34, 22, false, Fish, ""}, true, nullptr},
        {{"Archer", 48, 56, 24, 48, false, Archer, archerRise}, false, nullptr},
        {{"Dendroid", 64, 80, 36, 72, false, Dendroid, ""}, false, nullptr},
        {{"Zealot", 48, 56, 26, 48, false, Zealot, ""}, true, nullptr},
        {{"Spider", 48, 48, 28, 30, true, Spider, ""}, false, nullptr},
        {{"Snake", 64, 32, 44, 22, false, Snake, ""}, false, nullptr},
        {{"Frog", 48, 40, 28, 26, false, Frog, ""}, false, "GoBegin"},
        {{"Lepr", 48, 48, 22, 44, false, Lepr, ""}, true, nullptr},
        {{"WoodArcher", 48, 56, 24, 50, false, WoodArcher, ""}, false, nullptr},
        {{"Bee", 32, 32, 20, 18, false, Bee, ""}, true, nullptr},
        {{"Ghost", 64, 64, 36, 54, false, Ghost, ghostPhases}, true, nullptr},
        {{"Fly", 32, 32, 16, 14, false, Fly, ""}, true, nullptr},
        {{"-bb-/Gribarus", 128, 128, 96, 110, false, Gribarus, gribarusStances}, false, nullptr},
        {{"Helicopter", 64, 48, 44, 36, false, Helicopter, ""}, true, nullptr},
        {{"-bb-/Golem", 96, 96, 60, 90, false,
          [](RgbPicture& p, int pose) { Golem(p, pose, false); }, ""},
         false,
         nullptr},
        {{"-bb-/Knight", 64, 80, 34, 70, false, Knight, knightMoves}, false, nullptr},
        {{"-bb-/Golem2", 96, 96, 60, 90, false,
          [](RgbPicture& p, int pose) { Golem(p, pose, true); }, ""},
         false,
         nullptr},
    };
    // Everything is built in memory first and handed over in one call at the end, so nothing is
    // written while pictures are still being drawn.
    std::vector<picture::OutputFile> files;
    for (const Entry& e : species) {
        const Species& sp = e.sp;
        const std::string base = std::string("Creatures/") + sp.folder + "/";
        for (int pose = 0; pose < kPoses; ++pose) {
            // A fresh picture for every pose, filled with the key colour, because Outline tells
            // figure from background by it.
            RgbPicture right = picture::MakeRgb(sp.bitmapW, sp.bitmapH, kKey);
            sp.paint(right, pose);
            // Comes before the copy, so both directions get the same rim from one pass.
            Outline(right);
            RgbPicture left = right;
            Mirror(left);
            char name[16];
            // Pose 0 becomes f01 facing left and f11 facing right, up to f10 and f20 for pose 9. A
            // symmetric species gets both sets too, though its file names only the second.
            std::snprintf(name, sizeof name, "f%02d.bmp", pose + 1);
            files.push_back({base + name, picture::WriteBmp24(left)});
            std::snprintf(name, sizeof name, "f%02d.bmp", kPoses + pose + 1);
            files.push_back({base + name, picture::WriteBmp24(right)});
        }
        const std::string text = AnimationFile(sp, e.flyer, e.goFirstEvent);
        files.push_back(
            {base + "Creature.ini", std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    // The element pictures fill their whole area and have neither rim nor key colour, so a lossy
    // format does them no harm; it would blur the exact key colour the creatures need.
    files.push_back({"Elements/Forest/Back02.jpg", picture::WriteJpeg(ForestBack(), 90)});
    files.push_back({"Elements/Forest/Earth01.jpg", picture::WriteJpeg(Earth(), 92)});
    files.push_back({"Elements/Forest/Log01.jpg", picture::WriteJpeg(Log(), 92)});
    // The exit status is 0 when the writer reports success and 1 when it does not; 2 is kept for a
    // wrong command line.
    return picture::WriteOutputFiles("kr2monsterpics", dir, files) ? 0 : 1;
}
