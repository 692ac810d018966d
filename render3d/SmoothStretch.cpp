/*
 * Rescales images by weighted sums of source pixels. _r3d_SmoothStretch splits a 32-bit surface
 * into four byte planes, sends each through _r3d_Zoom and packs the results together again.
 * _r3d_Zoom resamples along the rows into an intermediate plane and then down its columns, using
 * the weight lists that _r3d_BuildContributors makes once for each axis.
 */
#include "render3d/SmoothStretch.h"

#include <array>
#include <cmath>
#include <new>

#include "render3d/ErrorText.h"
#include "render3d/Surface.h"

// Two cubic pieces with the common factor 1/6 taken out. They meet at t = 1, where both give about
// 0.0556, and the outer one reaches 0 at t = 2; the peak at t = 0 is about 0.889.
float _r3d_MitchellFilter(float t) {
    const float tt = t * t;
    if (t < 0.0f)
        t = -t;
    if (t < 1.0f) {
        const float v = 7.0f * (t * tt) + -12.0f * tt + 5.3333335f;
        return v * 0.16666667f;
    }
    if (t < 2.0f) {
        const float v = -2.3333333f * (t * tt) + 12.0f * tt + -20.0f * t + 10.666667f;
        return v * 0.16666667f;
    }
    return 0.0f;
}

namespace {

float Sinc(float x) {
    x *= 3.1415927f;
    // At the centre the quotient would be 0 / 0, so the limit value 1 is returned instead.
    if (x != 0.0f)
        return std::sin(x) / x;
    return 1.0f;
}

// Brings a mirrored index that still lies outside (sources of 1 or 2 pixels) into range.
int MirrorIndex(int j, int size) {
    int n = j;
    // The two ends mirror differently: with size 4, index -1 gives 1 and passes over the edge
    // pixel, while index 4 gives 3 and repeats it.
    if (j < 0) {
        n = -j;
    } else if (j >= size) {
        n = 2 * size - 1 - j;
    }
    if (n < 0)
        n = 0;
    // With size 1, index -2 mirrors to 2 and is cut to 0 here.
    if (n > size - 1)
        n = size - 1;
    return n;
}

// Both filters have negative lobes, so a sum can leave 0..255 near sharp edges. It must be limited
// before the cast, because converting a double outside the target's range is undefined.
std::uint8_t ClampTruncate(double sum) {
    if (sum < 0.0)
        return 0;
    if (sum > 255.0)
        return 255;
    return static_cast<std::uint8_t>(sum);  // truncation: 127.99 gives 127
}

}  // namespace

// A sinc windowed by a second one three times as wide. It is 1 at t = 0 and close to 0 at the
// other whole numbers, up to float rounding.
float _r3d_Lanczos3Filter(float t) {
    if (t < 0.0f)
        t = -t;
    if (t < 3.0f)
        return Sinc(t) * Sinc(t * 0.33333334f);
    return 0.0f;
}

R3dContributors _r3d_BuildContributors(int sourceSize, int destSize) {
    R3dContributors c;
    if (destSize <= 0)
        return c;
    // The zero counts are set before the source check, so a caller that walks the lists of an
    // empty source finds no entries and its sums stay 0.
    c.counts.assign(static_cast<std::size_t>(destSize), 0);
    if (sourceSize <= 0)
        return c;
    const float scale = static_cast<float>(destSize) / static_cast<float>(sourceSize);
    const bool shrink = scale < 1.0f;
    // When shrinking, the filter is widened by s and its weights divided by s, which keeps their
    // sum near 1. From 4 pixels to 2, scale is 0.5, s is 2 and w is 6: position 1 has its centre
    // at 2 and takes indices -4 to 8, 13 entries in a room of 15.
    const float s = shrink ? 1.0f / scale : 1.0f;
    const float w = shrink ? 3.0f / scale : 2.0f;
    // One more than the 2w + 1 integers an interval of 2w can hold: the float ends of the
    // interval can take in one more.
    c.room = static_cast<int>(std::floor(2.0f * w)) + 3;
    c.entries.resize(static_cast<std::size_t>(destSize) * static_cast<std::size_t>(c.room));
    for (int i = 0; i < destSize; ++i) {
        const float center = static_cast<float>(i) / scale;
        const int left = static_cast<int>(std::ceil(center - w));
        const int right = static_cast<int>(std::floor(center + w));
        R3dContributor* list = c.entries.data() + static_cast<std::size_t>(i) * c.room;
        int& count = c.counts[static_cast<std::size_t>(i)];
        // The test against room keeps a list from running into that of the next position.
        for (int j = left; j <= right && count < c.room; ++j) {
            const float d = center - static_cast<float>(j);
            const float weight = shrink ? _r3d_Lanczos3Filter(d / s) / s : _r3d_MitchellFilter(d);
            list[count++] = {MirrorIndex(j, sourceSize), weight};
        }
    }
    return c;
}

int _r3d_Zoom(R3dPlaneImage* destination, const R3dPlaneImage* source) {
    const int dw = destination->width;
    const int dh = destination->height;
    const int sw = source->width;
    const int sh = source->height;
    // An empty destination has nothing to write and counts as success.
    if (dw <= 0 || dh <= 0)
        return 1;
    try {
        // Horizontal pass into a plane of destination width x source height.
        std::vector<std::uint8_t> tmp(static_cast<std::size_t>(dw) *
                                      static_cast<std::size_t>(sh > 0 ? sh : 0));
        {
            // The inner block frees the column lists before the row lists are built, so both are
            // never held together.
            const R3dContributors cols = _r3d_BuildContributors(sw, dw);
            for (int k = 0; k < sh; ++k) {
                const std::uint8_t* row = source->data + static_cast<std::size_t>(k) * source->span;
                std::uint8_t* out = tmp.data() + static_cast<std::size_t>(k) * dw;
                for (int i = 0; i < dw; ++i) {
                    const R3dContributor* list = cols.List(i);
                    double sum = 0.0;
                    for (int n = 0; n < cols.counts[i]; ++n) {
                        sum += static_cast<double>(row[list[n].index]) *
                               static_cast<double>(list[n].weight);
                    }
                    // The sum is cut to a byte between the two passes. Carrying the fraction into
                    // the vertical pass would change the output.
                    out[i] = ClampTruncate(sum);
                }
            }
        }
        // Vertical pass down each column of the intermediate plane.
        const R3dContributors rows = _r3d_BuildContributors(sh, dh);
        // Rows of the intermediate plane lie dw bytes apart, those of the destination span bytes
        // apart, so the two offsets are computed differently.
        for (int i = 0; i < dw; ++i) {
            for (int k = 0; k < dh; ++k) {
                const R3dContributor* list = rows.List(k);
                double sum = 0.0;
                for (int n = 0; n < rows.counts[k]; ++n) {
                    sum +=
                        static_cast<double>(tmp[static_cast<std::size_t>(list[n].index) * dw + i]) *
                        static_cast<double>(list[n].weight);
                }
                destination->data[static_cast<std::size_t>(k) * destination->span + i] =
                    ClampTruncate(sum);
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int _r3d_SmoothStretch(int source, int destination) {
    _R3D_SURFACE* src = _r3d_SurfaceRecord(source);
    _R3D_SURFACE* dst = _r3d_SurfaceRecord(destination);
    if (!src || !dst) {
        r3d_SetError("_r3d_SmoothStretch", "Invalid Surface Handle", 0);
        return 0;
    }
    const std::size_t srcCount =
        static_cast<std::size_t>(src->width) * static_cast<std::size_t>(src->height);
    const std::size_t dstCount =
        static_cast<std::size_t>(dst->width) * static_cast<std::size_t>(dst->height);
    std::vector<std::uint8_t> plane;
    std::array<std::vector<std::uint8_t>, 4> out;
    try {
        plane.resize(srcCount);
        for (auto& p : out) p.resize(dstCount);
    } catch (const std::bad_alloc&) {
        r3d_SetError("_r3d_SmoothStretch", "Can not allocate memory", 0);
        return 0;
    }
    R3dPlaneImage in{src->width, src->height, plane.data(), src->width};
    for (int c = 0; c < 4; ++c) {
        for (std::size_t p = 0; p < srcCount; ++p) {
            // Shifting by 8 * c and keeping the low byte picks one channel: 0x80402010 gives 0x10,
            // 0x20, 0x40 and 0x80 for c = 0 to 3.
            plane[p] = static_cast<std::uint8_t>(src->pixels[p] >> (8 * c));
        }
        R3dPlaneImage zoomed{dst->width, dst->height, out[c].data(), dst->width};
        if (!_r3d_Zoom(&zoomed, &in)) {
            r3d_SetError("_r3d_SmoothStretch", "_r3d_Zoom", 0);
            return 0;
        }
    }
    // The destination is first written here, after all four planes have succeeded and the source
    // has been read in full, so both handles may name the same surface.
    for (std::size_t p = 0; p < dstCount; ++p) {
        dst->pixels[p] = static_cast<std::uint32_t>(out[3][p]) << 24 |
                         static_cast<std::uint32_t>(out[2][p]) << 16 |
                         static_cast<std::uint32_t>(out[1][p]) << 8 | out[0][p];
    }
    return 1;
}
