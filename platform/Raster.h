#pragma once
// A small software rasteriser for what Direct3D 7 draws in Kestrunde2: pre-transformed
// triangles (screen x, y, z, rhw) with Gouraud colour and an optional 16-bit texture,
// blended into a 16-bit render target.
//
// Raster rules are Direct3D's: pixel centres lie at integer coordinates, and a pixel whose
// centre lies exactly on an edge belongs to the triangle only when that edge is a top edge
// (horizontal, the triangle below it) or a left edge. Adjacent triangles that share an edge
// therefore touch every pixel along it exactly once. Vertex positions are snapped to 1/256
// of a pixel.
//
// Colour path per pixel, all channels 0..255:
//   diffuse  Gouraud-interpolated from the vertices' ARGB diffuse (alpha is not used);
//   texel    bilinear sample with texel centres at (i + 0.5) / size and mirrored
//            addressing (coordinates 1..2 read the texture backwards, 2..3 forwards again);
//            16-bit channels widen by repeating their top bits (31 -> 255);
//   colour   no texture: diffuse; MODULATE: texel x diffuse / 255; MODULATE4X: the same
//            times 4, clamped to 255;
//   blend    result = colour x source factor + target x destination factor, each channel
//            saturated at 255; ONE/ZERO replaces, ONE/ONE adds, DESTCOLOR/ZERO multiplies.
// The result is packed by dropping the low bits (the game's RgbTo16 tables do the same), so
// adding black leaves a pixel unchanged. z is not used (no depth buffer) and the colour is
// not dithered. Texture coordinates and colours are interpolated linearly in screen space:
// the game's vertices all carry one rhw, where this equals perspective-correct drawing.
//
// Two implementations draw identical pixels: DrawIndexedTriangles walks spans with
// incremental edge and attribute stepping, DrawIndexedTrianglesReference tests every pixel
// of the bounding box on its own; tests keep them equal.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

enum class PixelFormat16 : std::uint8_t { Rgb565, Rgb555 };

// A 16-bit render target: pitch in pixels.
struct RasterTarget {
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat16 format = PixelFormat16::Rgb565;
};

// A 16-bit texture to sample from: pitch in pixels.
struct RasterTexture {
    const std::uint16_t* texels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat16 format = PixelFormat16::Rgb565;
};

// A pre-transformed, unlit vertex (the game's x, y, z, rhw, diffuse, u, v layout).
struct TLVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;
    std::uint32_t diffuse = 0xFFFFFFFFu;  // 0xAARRGGBB
    float u = 0.0f, v = 0.0f;
};

enum class BlendFactor : std::uint8_t { Zero, One, DestColor };
enum class TextureOp : std::uint8_t { Modulate, Modulate4x };
// Which winding is dropped, as seen on screen (y down). Direct3D drops counter-clockwise
// triangles by default.
enum class CullMode : std::uint8_t { None, Clockwise, CounterClockwise };

struct RasterState {
    const RasterTexture* texture = nullptr;  // none: the colour is the diffuse colour
    TextureOp colorOp = TextureOp::Modulate;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    CullMode cull = CullMode::CounterClockwise;
};

// Draws indices.size() / 3 triangles (left-over indices are ignored). Returns 1, or 0 and
// draws nothing when the target or the texture is unusable, an index lies outside
// `vertices`, or a position is not finite. Triangles are clipped to the target; positions
// beyond +-65536 pixels drop the triangle.
int DrawIndexedTriangles(const RasterTarget& target, const RasterState& state,
                         std::span<const TLVertex> vertices,
                         std::span<const std::uint16_t> indices);
int DrawIndexedTrianglesReference(const RasterTarget& target, const RasterState& state,
                                  std::span<const TLVertex> vertices,
                                  std::span<const std::uint16_t> indices);

// A vertex buffer as Direct3D keeps it: vertices are written between Lock and Unlock and
// drawn only while unlocked.
class VertexBuffer {
public:
    explicit VertexBuffer(int capacity);
    // The vertices to write, or none while already locked.
    TLVertex* Lock();
    void Unlock();
    bool Locked() const { return locked_; }
    int Capacity() const { return static_cast<int>(vertices_.size()); }
    std::span<const TLVertex> Vertices() const { return vertices_; }

private:
    std::vector<TLVertex> vertices_;
    bool locked_ = false;
};

// The drawing side of the Direct3D device (platform::RasterDevice in Video.h keeps its
// render states): indexed triangle lists from a vertex buffer. The software device draws
// them into its render target; tests use a recording device.
class RasterDraw {
public:
    virtual ~RasterDraw();
    // Draws `vertexCount` vertices of `buffer` from `firstVertex` with the indices given
    // (relative to firstVertex). 1 on success, 0 when the buffer is locked, the range lies
    // outside it, or the draw fails.
    virtual int DrawIndexedPrimitiveVB(const RasterState& state, const VertexBuffer& buffer,
                                       int firstVertex, int vertexCount,
                                       std::span<const std::uint16_t> indices) = 0;
};

// Checks a vertex range of a buffer for drawing: the vertices, or none (locked, outside).
std::span<const TLVertex> DrawableVertices(const VertexBuffer& buffer, int firstVertex,
                                           int vertexCount, bool& ok);

}  // namespace platform
