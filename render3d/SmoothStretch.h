#pragma once
// Image rescaling: a separable filter resamples a 32-bit surface into another of any size,
// one 8-bit channel at a time. An axis that grows or keeps its size uses the Mitchell cubic
// (B = C = 1/3, support 2); one that shrinks uses a three-lobe Lanczos filter stretched by
// the shrink factor. There is no half-pixel offset and no weight normalisation, and the
// single-precision arithmetic is part of the result: weights are floats built from float
// constants, sums are accumulated in double.
#include <cstdint>
#include <vector>

// One 8-bit channel: width x height bytes, rows span bytes apart.
struct R3dPlaneImage {
    int width;
    int height;
    std::uint8_t* data;
    int span;
};

struct R3dContributor {
    int index;  // source pixel, already mirrored into the image
    float weight;
};

// The contributors of every destination position of one axis: list i holds counts[i]
// entries starting at entries[i * room].
struct R3dContributors {
    int room = 0;
    std::vector<int> counts;
    std::vector<R3dContributor> entries;
    const R3dContributor* List(int i) const {
        return entries.data() + static_cast<std::size_t>(i) * room;
    }
};

float _r3d_MitchellFilter(float t);
float _r3d_Lanczos3Filter(float t);

// Builds the contributors for resampling sourceSize pixels into destSize. A source of
// size 0 gives empty lists (it samples as 0). Throws std::bad_alloc when memory is short.
R3dContributors _r3d_BuildContributors(int sourceSize, int destSize);

// Resamples one plane into destination's width and height. 1, or 0 when memory is short.
int _r3d_Zoom(R3dPlaneImage* destination, const R3dPlaneImage* source);

// Resamples the whole source surface into the whole destination surface (handles), whose
// size stays. 1, or 0 with the error text (the destination then keeps what it had).
int _r3d_SmoothStretch(int source, int destination);
