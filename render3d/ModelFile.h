#pragma once
// The binary model file of the 3D layer, little-endian, in two versions.
//
// Version 2 starts with a 10-byte lead: the 8 bytes "VORMASK " and 2 bytes nobody reads.
// A file whose first 8 bytes differ is version 1 and its body starts at offset 0.
//
// Body: box minimum x, y, z and maximum x, y, z (6 x f32), bounding radius (f32), N (i32,
// 0 or less: no components), N vertex counts (u32), N index counts (u32), all vertices
// (8 x f32 each: x, y, z, nx, ny, nz, u, v), all indices (u16, three per triangle, counted
// from the component's first vertex), then one material block per component: 11 x f32
// (diffuse r, g, b, a; power; specular r, g, b; emissive r, g, b) and a 129-byte texture
// name, in version 2 followed by a 129-byte alpha-map name (NUL-terminated; empty = none).
//
// Readers check every count against the file's length before they trust it, so a damaged
// file is refused instead of being read past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr char kModelSignature[8] = {'V', 'O', 'R', 'M', 'A', 'S', 'K', ' '};
inline constexpr std::size_t kModelLeadSize = 10;
inline constexpr std::size_t kModelHeaderSize = 32;  // box, radius, N
inline constexpr std::size_t kModelVertexSize = 32;
inline constexpr std::size_t kModelNameSize = 129;
inline constexpr std::size_t kModelMaterialValues = 11;
inline constexpr std::size_t kModelMaterialSize1 = 44 + kModelNameSize;      // 173
inline constexpr std::size_t kModelMaterialSize2 = 44 + 2 * kModelNameSize;  // 302

// What the sizes of a file say, from its lead, header and counts.
struct ModelFileLayout {
    int version = 1;
    std::size_t bodyOffset = 0;
    float box[6] = {};  // minimum x, y, z, maximum x, y, z
    float radius = 0;
    std::int32_t storedCount = 0;  // N as stored
    int componentCount = 0;        // N, or 0 when N <= 0
    std::vector<std::uint32_t> vertexCounts, indexCounts;
    std::uint64_t totalVertices = 0, totalIndices = 0;
    std::size_t vertexOffset = 0, indexOffset = 0, materialOffset = 0, materialSize = 0;
    std::size_t requiredLength = 0;  // bytes the layer reads
};

// Reads the lead, header and counts and checks that everything they describe (vertices,
// indices and material blocks) lies within the file. False with a reason otherwise.
bool ScanModelFile(std::span<const std::uint8_t> file, ModelFileLayout& layout,
                   std::string* reason = nullptr);

// One material block as stored.
struct ModelFileMaterial {
    float values[kModelMaterialValues] = {};
    std::string texture;   // up to the NUL
    std::string alphaMap;  // always empty in version 1
};

// ScanModelFile, then the checks that need the data: every index below its component's
// vertex count, every name NUL-terminated within its 129 bytes.
bool CheckModelFile(std::span<const std::uint8_t> file, ModelFileLayout& layout,
                    std::vector<ModelFileMaterial>& materials, std::string* reason = nullptr);

// Little-endian field readers; the caller has checked the bounds.
std::uint32_t ModelFileU32(const std::uint8_t* p);
float ModelFileF32(const std::uint8_t* p);
std::uint16_t ModelFileU16(const std::uint8_t* p);

// The writer's description of a model.
struct ModelFileComponent {
    std::vector<float> vertices;  // 8 floats per vertex
    std::vector<std::uint16_t> indices;
    ModelFileMaterial material;
};
struct ModelFileData {
    float box[6] = {};
    float radius = 0;
    std::vector<ModelFileComponent> components;
};

// The file's bytes for version 1 or 2. False with a reason when a name has 129 characters or
// more, a vertex array is not a whole number of vertices, or the file would pass 4 GiB.
bool BuildModelFile(const ModelFileData& model, int version, std::vector<std::uint8_t>& out,
                    std::string* reason = nullptr);

// The folder part of a model's file name, as the layer joins it to the stored texture names:
// everything up to and including the last '\' or '/', without a drive letter ("c:m\a.mdl"
// gives "m\").
std::string ModelFileFolder(const char* fileName);
