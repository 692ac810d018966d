/*
 * Converts between model file bytes in memory and the structures that describe them. ScanModelFile
 * walks the sections from front to back and records their offsets and counts; CheckModelFile runs
 * it first, then uses that layout to test the indices and decode the materials. BuildModelFile
 * emits the same sections in the same order, so a format change has to be made on both sides.
 */
#include "render3d/ModelFile.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

bool Fail(std::string* reason, const char* text) {
    if (reason) {
        *reason = text;
    }
    return false;
}

// Shifting takes the lowest byte first, so the output is little-endian on any host: 0x00000102
// becomes 02 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

void PutF32(std::vector<std::uint8_t>& out, float v) {
    PutU32(out, std::bit_cast<std::uint32_t>(v));
}

}  // namespace

// Combining single bytes means p needs no alignment and the host's byte order does not matter.
// Each byte is made unsigned before its shift, since 0x80 or more moved up 24 bits would not fit a
// signed int.
std::uint32_t ModelFileU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float ModelFileF32(const std::uint8_t* p) {
    return std::bit_cast<float>(ModelFileU32(p));
}

std::uint16_t ModelFileU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The variable at marks the end of what has been checked and never passes length, so length - at
// cannot go below zero. A version 2 file with one component, 3 vertices and 3 indices has its
// counts at 42, vertices at 50, indices at 146 and material at 152, and needs 454 bytes. Extra
// bytes at the end are accepted.
bool ScanModelFile(std::span<const std::uint8_t> file, ModelFileLayout& layout,
                   std::string* reason) {
    // Clears an earlier scan, because the totals below are built by adding and version 1 relies on
    // the defaults.
    layout = ModelFileLayout{};
    const std::uint64_t length = file.size();
    // The reader always takes 10 bytes first, whatever the version.
    if (length < kModelLeadSize) {
        return Fail(reason, "shorter than the lead");
    }
    if (std::memcmp(file.data(), kModelSignature, sizeof kModelSignature) == 0) {
        layout.version = 2;
        layout.bodyOffset = kModelLeadSize;
    }
    const std::uint64_t body = layout.bodyOffset;
    if (length < body + kModelHeaderSize) {
        return Fail(reason, "shorter than the header");
    }
    const std::uint8_t* h = file.data() + body;
    for (int i = 0; i < 6; ++i) {
        layout.box[i] = ModelFileF32(h + 4 * i);
    }
    layout.radius = ModelFileF32(h + 24);
    layout.storedCount = std::int32_t(ModelFileU32(h + 28));
    // A negative count becomes 0 before it could turn into a huge unsigned number.
    const std::uint64_t n = layout.storedCount > 0 ? std::uint64_t(layout.storedCount) : 0;
    std::uint64_t at = body + kModelHeaderSize;
    if (n > (length - at) / 8) {
        return Fail(reason, "component counts past the end");
    }
    layout.componentCount = int(n);
    layout.vertexCounts.resize(n);
    layout.indexCounts.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        layout.vertexCounts[i] = ModelFileU32(file.data() + at + 4 * i);
        // All vertex counts precede all index counts, so this one lies n entries further on. With
        // n below 2^31 and 32-bit counts, the 64-bit totals cannot wrap.
        layout.indexCounts[i] = ModelFileU32(file.data() + at + 4 * (n + i));
        layout.totalVertices += layout.vertexCounts[i];
        layout.totalIndices += layout.indexCounts[i];
    }
    at += 8 * n;
    // Each step divides before it multiplies, so no product can wrap.
    if (layout.totalVertices > (length - at) / kModelVertexSize) {
        return Fail(reason, "vertices past the end");
    }
    layout.vertexOffset = std::size_t(at);
    at += layout.totalVertices * kModelVertexSize;
    if (layout.totalIndices > (length - at) / 2) {
        return Fail(reason, "indices past the end");
    }
    layout.indexOffset = std::size_t(at);
    at += layout.totalIndices * 2;
    layout.materialSize = layout.version == 2 ? kModelMaterialSize2 : kModelMaterialSize1;
    if (n > (length - at) / layout.materialSize) {
        return Fail(reason, "material blocks past the end");
    }
    layout.materialOffset = std::size_t(at);
    at += n * layout.materialSize;
    layout.requiredLength = std::size_t(at);
    return true;
}

bool CheckModelFile(std::span<const std::uint8_t> file, ModelFileLayout& layout,
                    std::vector<ModelFileMaterial>& materials, std::string* reason) {
    materials.clear();
    if (!ScanModelFile(file, layout, reason)) {
        return false;
    }
    // The indices of all components lie back to back, so the pointer runs on and is not reset per
    // component. A component with 4 vertices accepts 0 to 3; one without vertices accepts no
    // index.
    const std::uint8_t* index = file.data() + layout.indexOffset;
    for (int c = 0; c < layout.componentCount; ++c) {
        const std::uint32_t vertices = layout.vertexCounts[c];
        for (std::uint32_t i = 0; i < layout.indexCounts[c]; ++i, index += 2) {
            if (ModelFileU16(index) >= vertices) {
                return Fail(reason, "an index not below its component's vertex count");
            }
        }
    }
    materials.resize(std::size_t(layout.componentCount));
    for (int c = 0; c < layout.componentCount; ++c) {
        const std::uint8_t* m = file.data() + layout.materialOffset + c * layout.materialSize;
        ModelFileMaterial& out = materials[c];
        for (std::size_t i = 0; i < kModelMaterialValues; ++i) {
            out.values[i] = ModelFileF32(m + 4 * i);
        }
        const int names = layout.version == 2 ? 2 : 1;
        for (int k = 0; k < names; ++k) {
            // The texture name starts at 44, after the 11 floats, and the alpha map at 173. The
            // search ends with the field, so a missing terminator is found without reading on into
            // the next block.
            const char* name = reinterpret_cast<const char*>(m + 44 + k * kModelNameSize);
            const void* end = std::memchr(name, 0, kModelNameSize);
            if (!end) {
                return Fail(reason, "a name without its terminator");
            }
            (k == 0 ? out.texture : out.alphaMap).assign(name, static_cast<const char*>(end));
        }
    }
    return true;
}

// The exact size is summed and every refusal decided before the first byte is written, so a failed
// call leaves out empty. Any version other than 2 gives the version 1 form, which omits the
// alpha-map name although its length is still checked.
bool BuildModelFile(const ModelFileData& model, int version, std::vector<std::uint8_t>& out,
                    std::string* reason) {
    out.clear();
    std::uint64_t size = (version == 2 ? kModelLeadSize : 0) + kModelHeaderSize;
    for (const ModelFileComponent& c : model.components) {
        if (c.vertices.size() % 8 != 0) {
            return Fail(reason, "a vertex array that is not 8 floats per vertex");
        }
        if (c.material.texture.size() >= kModelNameSize ||
            c.material.alphaMap.size() >= kModelNameSize) {
            return Fail(reason, "a name of 129 characters or more");
        }
        size += 8 + c.vertices.size() * 4 + c.indices.size() * 2 +
                (version == 2 ? kModelMaterialSize2 : kModelMaterialSize1);
    }
    if (size > std::numeric_limits<std::uint32_t>::max() ||
        model.components.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
        return Fail(reason, "larger than 4 GiB");
    }
    out.reserve(std::size_t(size));
    if (version == 2) {
        out.insert(out.end(), kModelSignature, kModelSignature + sizeof kModelSignature);
        out.push_back(0);
        out.push_back(0);
    }
    for (float v : model.box) {
        PutF32(out, v);
    }
    PutF32(out, model.radius);
    PutU32(out, std::uint32_t(model.components.size()));
    for (const ModelFileComponent& c : model.components) {
        PutU32(out, std::uint32_t(c.vertices.size() / 8));
    }
    for (const ModelFileComponent& c : model.components) {
        PutU32(out, std::uint32_t(c.indices.size()));
    }
    for (const ModelFileComponent& c : model.components) {
        for (float v : c.vertices) {
            PutF32(out, v);
        }
    }
    for (const ModelFileComponent& c : model.components) {
        for (std::uint16_t i : c.indices) {
            out.push_back(std::uint8_t(i));
            out.push_back(std::uint8_t(i >> 8));
        }
    }
    for (const ModelFileComponent& c : model.components) {
        for (float v : c.material.values) {
            PutF32(out, v);
        }
        auto putName = [&](const std::string& name) {
            const std::size_t start = out.size();
            out.insert(out.end(), name.begin(), name.end());
            // Pads with zeros to 129 bytes; longer names were refused above, so at least one zero
            // ends each name.
            out.resize(start + kModelNameSize, 0);
        };
        putName(c.material.texture);
        if (version == 2) {
            putName(c.material.alphaMap);
        }
    }
    return true;
}

// A null name or one without a separator gives an empty folder, so joined texture names stay as
// stored. "d:\a/b.mdl" gives "\a/".
std::string ModelFileFolder(const char* fileName) {
    std::string name = fileName ? fileName : "";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        name.erase(0, 2);
    }
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}
