#pragma once
// Writer of four-channel ProTracker modules ("M.K.") with synthesised 8-bit samples, and a
// small generated song for the demo data and the tests. Header-only so tests can use it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace modwriter {

// Amiga periods of C-1 .. B-3.
inline constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Sample {
    std::string name;
    std::vector<std::int8_t> data;  // even length
    int volume = 64;
    int loopStart = 0;   // bytes
    int loopLength = 0;  // bytes, 0 for none
};

struct Cell {
    int note = -1;   // index into kPeriods, -1 none
    int sample = 0;  // 1..31, 0 none
    int effect = 0;
    int param = 0;
};

using Pattern = std::array<std::array<Cell, 4>, 64>;  // rows x channels

inline void PutBe16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

inline std::vector<std::uint8_t> WriteMod(const std::string& title,
                                          const std::vector<Sample>& samples,
                                          const std::vector<Pattern>& patterns,
                                          const std::vector<int>& order) {
    std::vector<std::uint8_t> out;
    auto putText = [&](const std::string& s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    };
    putText(title, 20);
    for (int i = 0; i < 31; ++i) {
        const Sample* s =
            i < static_cast<int>(samples.size()) ? &samples[static_cast<std::size_t>(i)] : nullptr;
        putText(s ? s->name : "", 22);
        PutBe16(out, s ? static_cast<int>(s->data.size() / 2) : 0);
        out.push_back(0);  // finetune
        out.push_back(static_cast<std::uint8_t>(s ? s->volume : 0));
        PutBe16(out, s ? s->loopStart / 2 : 0);
        PutBe16(out, s && s->loopLength > 0 ? s->loopLength / 2 : 1);
    }
    out.push_back(static_cast<std::uint8_t>(order.size()));
    out.push_back(127);
    for (int i = 0; i < 128; ++i)
        out.push_back(static_cast<std::uint8_t>(
            i < static_cast<int>(order.size()) ? order[static_cast<std::size_t>(i)] : 0));
    putText("M.K.", 4);
    for (const Pattern& p : patterns) {
        for (const auto& row : p) {
            for (const Cell& c : row) {
                const int period = c.note >= 0 ? kPeriods[static_cast<std::size_t>(c.note)] : 0;
                out.push_back(
                    static_cast<std::uint8_t>((c.sample & 0xF0) | ((period >> 8) & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(period & 0xFF));
                out.push_back(
                    static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(c.param));
            }
        }
    }
    for (const Sample& s : samples)
        for (std::int8_t b : s.data) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// One cycle of a waveform repeated to a loop of `cycles` x 32 bytes (about C-4 at C-2).
inline Sample CycleSample(const std::string& name, int shape, int volume) {
    Sample s;
    s.name = name;
    s.volume = volume;
    const int period = 32;
    const int cycles = 8;
    for (int i = 0; i < period * cycles; ++i) {
        const double ph = static_cast<double>(i % period) / period;
        double v = 0.0;
        if (shape == 0)
            v = ph < 0.5 ? 0.6 : -0.6;  // square
        else if (shape == 1)
            v = 2.0 * ph - 1.0;  // saw
        else
            v = ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph;  // triangle
        s.data.push_back(static_cast<std::int8_t>(std::lround(v * 100.0)));
    }
    s.loopStart = 0;
    s.loopLength = static_cast<int>(s.data.size());
    return s;
}

// A decaying noise burst (a drum); seed picks the pattern of the noise.
inline Sample DrumSample(const std::string& name, int length, double decay, bool lowPass,
                         std::uint32_t seed) {
    Sample s;
    s.name = name;
    double last = 0.0;
    for (int i = 0; i < length; ++i) {
        seed = seed * 214013u + 2531011u;
        double n = static_cast<double>((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
        if (lowPass)
            n = last = last * 0.8 + n * 0.2 + std::sin(i * 0.09) * 0.25;
        const double env = std::exp(-decay * i / length);
        s.data.push_back(static_cast<std::int8_t>(std::clamp(n * env * 120.0, -127.0, 127.0)));
    }
    if (s.data.size() % 2)
        s.data.push_back(0);
    return s;
}

// A short looping song: bass, arpeggiated chords, a melody and drums over a four-chord
// progression. variant 0..2 changes the key, the progression and the tempo.
inline std::vector<std::uint8_t> MakeDemoSong(int variant) {
    std::vector<Sample> samples = {
        CycleSample("lead", variant == 1 ? 1 : 0, 40),
        CycleSample("bass", 2, 64),
        CycleSample("pad", 1, 28),
        DrumSample("kick", 2400, 6.0, true, 7u),
        DrumSample("snare", 3000, 5.0, false, 11u),
        DrumSample("hat", 600, 8.0, false, 23u),
    };
    // Chords as scale degrees of a major scale; notes index kPeriods (12 = C-2).
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int kProgressions[3][4] = {{0, 4, 5, 3}, {5, 3, 0, 4}, {0, 3, 4, 4}};
    const int key = variant == 0 ? 0 : variant == 1 ? 9 : 7;  // C, A (minor feel), G
    const int* prog = kProgressions[std::clamp(variant, 0, 2)];
    auto degree = [&](int d, int octave) {
        const int n = key + kMajor[((d % 7) + 7) % 7] + 12 * (octave + d / 7);
        return std::clamp(n, 0, 35);
    };
    std::vector<Pattern> patterns(2);
    for (int pi = 0; pi < 2; ++pi) {
        Pattern& p = patterns[static_cast<std::size_t>(pi)];
        for (int row = 0; row < 64; ++row) {
            const int bar = row / 16;
            const int chord = prog[bar];
            const int beat = row % 16;
            // Bass: root on beats, fifth on the off-beat.
            if (beat % 4 == 0)
                p[static_cast<std::size_t>(row)][0] = {degree(chord + (beat == 8 ? 4 : 0), 0), 2, 0,
                                                       0};
            // Arpeggio of the chord tones.
            if (beat % 2 == 0) {
                static const int kArp[4] = {0, 2, 4, 2};
                p[static_cast<std::size_t>(row)][1] = {degree(chord + kArp[(beat / 2) % 4], 1), 3,
                                                       0xC, 24};
            }
            // Melody: a simple tune in the second pattern, a held chord tone in the first.
            if (pi == 1 && beat % 4 == 0) {
                static const int kTune[4] = {4, 2, 0, 1};
                p[static_cast<std::size_t>(row)][2] = {degree(chord + kTune[beat / 4], 2), 1, 0, 0};
            } else if (pi == 0 && beat == 0) {
                p[static_cast<std::size_t>(row)][2] = {degree(chord + 2, 2), 1, 0, 0};
            }
            // Drums: kick on 1 and 3, snare on 2 and 4, hats between.
            Cell& d = p[static_cast<std::size_t>(row)][3];
            if (beat == 0 || beat == 8)
                d = {12, 4, 0, 0};
            else if (beat == 4 || beat == 12)
                d = {12, 5, 0, 0};
            else if (beat % 2 == 0)
                d = {24, 6, 0xC, 20};
        }
        if (pi == 0) {
            // Speed and tempo at the start.
            patterns[0][0][3].effect = 0xF;
            patterns[0][0][3].param = variant == 2 ? 5 : 6;
        }
    }
    const std::string titles[3] = {"kr2 title", "kr2 forest", "kr2 shop"};
    return WriteMod(titles[std::clamp(variant, 0, 2)], samples, patterns, {0, 0, 1, 1});
}

}  // namespace modwriter
