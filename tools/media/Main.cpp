// kr2media: writes the demo data's sounds, modules, text table and arrow pictures.
//   kr2media sound OUT.ogg NAME      a synthesised sample (NAME from the recipe list)
//   kr2media module OUT.mod VARIANT  a generated four-channel module (0..2)
//   kr2media utf16 IN OUT            UTF-8 text to UTF-16LE with a byte-order mark and CRLF
//   kr2media arrow OUTDIR PREFIX DIR four 32 x 32 arrow frames PREFIX01..04.bmp (DIR r|l|u)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "tools/media/ModWriter.h"
#include "tools/media/OggWriter.h"
#include "tools/picture/PictureWriter.h"

namespace {

// Samples per second for all the synthesis here and for the encoder. Both must use the same rate,
// or pitch and length would change on playback.
constexpr int kRate = 22050;

// Deterministic noise in -1..1.
struct Noise {
    std::uint32_t state;
    float Next() {
        // The unsigned multiplication wraps, which the generator relies on. The 15 bits taken give
        // 0..32767, so 0 maps to -1 and 32767 / 16383.5 - 1 to exactly 1. The same seed gives the
        // same sound on every run.
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 0x7FFF) / 16383.5f - 1.0f;
    }
};

// Adds b onto a, starting at sample index `at`, and returns the result; a is a copy, so the
// caller's vector stays as it was. The offset counts samples, not seconds: 2200 is about 0.1 s at
// 22050. Sums are not limited here, so the recipes' amplitudes have to leave headroom.
std::vector<float> Mix(std::vector<float> a, const std::vector<float>& b, std::size_t at = 0) {
    // Grows only when b reaches past the end, and the new samples start at 0. For "gulls" the
    // first cry has 6615 samples and the second starts at 8000, so the gap between them is
    // silence.
    if (a.size() < at + b.size())
        a.resize(at + b.size());
    for (std::size_t i = 0; i < b.size(); ++i) a[at + i] += b[i];
    return a;
}

// A sweep from f0 to f1 Hz with a decaying envelope.
std::vector<float> Sweep(double f0, double f1, double seconds, double decay, double amp) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> s(n);
    // Phase is summed step by step rather than computed as f * t, because the frequency changes
    // with each sample and the sine must continue without jumps.
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = f0 + (f1 - f0) * t / seconds;
        phase += 2.0 * M_PI * f / kRate;
        // The first factor ramps from 0 to 1 in 1/300 s, about 74 samples, so the sound does not
        // begin with a click. After that the exponential alone shapes it.
        const double env = std::min(1.0, t * 300.0) * std::exp(-decay * t);
        s[i] = static_cast<float>(amp * env * std::sin(phase));
    }
    return s;
}

// Filtered noise with a decay: splashes, blows, waves.
std::vector<float> NoiseBurst(double seconds, double decay, double smooth, double amp,
                              std::uint32_t seed, double attack = 300.0) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> s(n);
    Noise noise{seed};
    double last = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // One-pole low-pass filter: smooth is the share of the previous output that is kept. At
        // 0.2 the noise stays bright, at 0.95 it turns into a dull rumble.
        last = last * smooth + noise.Next() * (1.0 - smooth);
        const double env = std::min(1.0, t * attack) * std::exp(-decay * t);
        // Dividing by 1 - smooth undoes the input scaling of the filter, so heavily smoothed noise
        // does not fade to nothing. The floor of 0.05 limits that gain to 20 and avoids a division
        // by zero at smooth = 1.
        s[i] = static_cast<float>(amp * env * last / std::max(0.05, 1.0 - smooth) * 0.3);
    }
    return s;
}

// Maps a sound name to a function that makes its samples, so building the table synthesises
// nothing and Sound runs just the one it looks up. The noise seeds are constants, which keeps the
// samples repeatable.
std::map<std::string, std::function<std::vector<float>()>> Recipes() {
    using oggwriter::Tone;
    return {
        {"cash",
         [] { return Mix(Tone(1318.5, 0.25, kRate, 12), Tone(1760, 0.3, kRate, 10), 2200); }},
        {"chain", [] { return NoiseBurst(0.5, 4.0, 0.2, 0.6, 3u); }},
        // One click of the turning reels, played every frame they turn.
        {"chain2",
         [] { return Mix(Tone(1200, 0.03, kRate, 80), NoiseBurst(0.04, 60, 0.3, 0.4, 19u)); }},
        {"gulls",
         [] { return Mix(Sweep(1800, 1200, 0.3, 4, 0.3), Sweep(1900, 1300, 0.3, 4, 0.3), 8000); }},
        {"wave", [] { return NoiseBurst(1.2, 2.0, 0.95, 0.5, 5u, 3.0); }},
        {"fireball",
         [] { return Mix(Sweep(300, 80, 0.4, 6, 0.5), NoiseBurst(0.4, 8, 0.7, 0.4, 7u)); }},
        {"bat", [] { return Sweep(2400, 2000, 0.12, 10, 0.3); }},
        {"frog",
         [] { return Mix(Sweep(180, 120, 0.15, 8, 0.6), Sweep(200, 130, 0.15, 8, 0.6), 4000); }},
        {"ghost", [] { return Sweep(440, 220, 1.0, 2, 0.4); }},
        {"spider", [] { return NoiseBurst(0.15, 20, 0.1, 0.4, 9u); }},
        {"blockshow", [] { return Tone(880, 0.15, kRate, 15); }},
        {"blockblow", [] { return NoiseBurst(0.5, 6, 0.85, 0.7, 11u); }},
        {"blockhit",
         [] { return Mix(Tone(220, 0.1, kRate, 30), NoiseBurst(0.08, 40, 0.5, 0.5, 13u)); }},
        {"teleport", [] { return Sweep(200, 1600, 0.6, 2, 0.4); }},
        {"splash", [] { return NoiseBurst(0.6, 5, 0.9, 0.6, 17u); }},
        {"pickup", [] { return Mix(Tone(988, 0.1, kRate, 20), Tone(1319, 0.2, kRate, 15), 1800); }},
    };
}

// Returns the process status: 2 for an unknown name, as for wrong usage, and 1 when encoding or
// writing fails.
int Sound(const char* out, const char* name) {
    const auto recipes = Recipes();
    const auto it = recipes.find(name);
    if (it == recipes.end()) {
        std::fprintf(stderr, "kr2media sound: no recipe '%s'\n", name);
        return 2;
    }
    const auto ogg = oggwriter::EncodeOgg(it->second(), 1, kRate);
    // An empty vector is EncodeOgg's failure signal. It is tested first, so a failed encode never
    // reaches the file.
    if (ogg.empty() || !platform::WriteFileAtomic(out, ogg)) {
        std::fprintf(stderr, "kr2media sound: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

int Module(const char* out, const char* variant) {
    // Text that does not start with a number becomes 0 through atoi and so selects the first song.
    if (!platform::WriteFileAtomic(out, modwriter::MakeDemoSong(std::atoi(variant)))) {
        std::fprintf(stderr, "kr2media module: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

int Utf16(const char* in, const char* out) {
    std::ifstream src(in, std::ios::binary);
    if (!src) {
        std::fprintf(stderr, "kr2media utf16: cannot read '%s'\n", in);
        return 1;
    }
    std::stringstream ss;
    ss << src.rdbuf();
    const std::string text = ss.str();
    // FF FE is U+FEFF with the low byte first, which marks the output as little-endian.
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    // Writes one 16-bit unit, low byte first. Larger code points must be split into two units
    // before they come here.
    auto put = [&](std::uint32_t u) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    // There is no increment in the loop head: the body steps over the lead byte and then over each
    // continuation byte.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        int extra = 0;
        // The lead byte gives the number of bytes that follow and the top bits of the code point.
        // Tests run from the highest range down, since 0xF0 would also pass the lower ones. C3 A9
        // starts as 3 with one extra byte and becomes (3 << 6) | 0x29 = 0xE9.
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        // The size check ends a sequence cut short by the end of the file instead of reading past
        // it.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Every CR is dropped and each LF gets a new one in front, so input with LF or CRLF line
        // ends comes out as CRLF either way, without doubled CRs.
        if (cp == '\r')
            continue;
        if (cp == '\n')
            put('\r');
        // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600, whose upper
        // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    if (!platform::WriteFileAtomic(out, bytes)) {
        std::fprintf(stderr, "kr2media utf16: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

// A yellow arrow with a dark outline on magenta (the colour key), moving along its
// direction by 0, 2, 4, 2 pixels over the four frames.
int Arrow(const char* dir, const char* prefix, const char* direction) {
    // With a shift of 4 the tip, at ax = 27, lands on column 31, the last one; a larger shift
    // would cut it off.
    const int shifts[4] = {0, 2, 4, 2};
    for (int f = 0; f < 4; ++f) {
        picture::RgbPicture p = picture::MakeRgb(32, 32, 0xFF00FF);
        // Each pixel is mapped back into the frame of a right-pointing arrow, so one shape test
        // serves all directions. 'l' mirrors x, 'u' takes ax from the bottom edge upwards, and any
        // other letter draws the arrow pointing right.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // An arrow pointing right in its own frame: a shaft and a head.
                int ax = x - shifts[f], ay = y;
                if (direction[0] == 'l')
                    ax = 31 - x - shifts[f];
                else if (direction[0] == 'u')
                    ax = 31 - y - shifts[f], ay = x;
                const bool shaft = ax >= 4 && ax < 18 && ay >= 12 && ay < 20;
                // The head narrows by one row on each side per column: at ax = 18 it covers ay
                // 7..25, at ax = 27 only ay = 16.
                const bool head = ax >= 18 && ax < 28 && std::abs(ay - 16) <= 27 - ax;
                // The outline is the same shaft and head grown by one pixel, minus the pixels
                // already filled.
                const bool edge = ax >= 3 && ax < 29 && !shaft && !head &&
                                  ((ay >= 11 && ay < 21 && ax < 19) ||
                                   (ax >= 17 && std::abs(ay - 16) <= 28 - ax));
                if (shaft || head)
                    p.at(x, y) = 0xFFD020;
                else if (edge)
                    p.at(x, y) = 0x402000;
            }
        }
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s%02d.bmp", dir, prefix, f + 1);
        // A failed write stops the run; frames written before it stay on disk.
        if (!platform::WriteFileAtomic(path, picture::WriteBmp24(p))) {
            std::fprintf(stderr, "kr2media arrow: cannot write '%s'\n", path);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// argc counts the program name and the subcommand too, hence 4 for two operands. A known
// subcommand with the wrong number of operands falls through to the usage text and status 2.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "sound") == 0)
        return Sound(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "module") == 0)
        return Module(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "utf16") == 0)
        return Utf16(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "arrow") == 0)
        return Arrow(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: kr2media sound OUT.ogg NAME | module OUT.mod VARIANT | utf16 IN OUT |"
                 " arrow OUTDIR PREFIX r|l|u\n");
    return 2;
}
