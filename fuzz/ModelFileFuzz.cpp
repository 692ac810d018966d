// The 3D layer's model file reader: the input is one model file. A file that passes every
// check is written again from what was read and must pass again with the same layout.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "render3d/ModelFile.h"

// Goes from bytes to layout, to model, to bytes again and to a second layout, then compares the
// two layouts. A rejected file is a normal end, not a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    ModelFileLayout scanned;
    std::string reason;
    const bool scanOk = ScanModelFile(file, scanned, &reason);
    // An accepted scan may not claim more bytes than the input has, as the loops below read by its
    // offsets.
    if (scanOk && scanned.requiredLength > size)
        __builtin_trap();

    ModelFileLayout layout;
    std::vector<ModelFileMaterial> materials;
    if (!CheckModelFile(file, layout, materials, &reason))
        return 0;
    // The full check must imply the scan, and the three per-component lists must be equally long,
    // since one index c walks them all.
    if (!scanOk || materials.size() != static_cast<std::size_t>(layout.componentCount) ||
        layout.vertexCounts.size() != materials.size() ||
        layout.indexCounts.size() != materials.size())
        __builtin_trap();
    // The shift binds tighter than the comparison, so the limit is 65536 vertices and indices
    // together, which keeps one run short.
    if (layout.totalVertices + layout.totalIndices > 1 << 16)
        return 0;

    ModelFileData model;
    std::memcpy(model.box, layout.box, sizeof model.box);
    model.radius = layout.radius;
    // Both offsets run on across components, whose data lies back to back: 32 bytes per vertex, 2
    // per index.
    std::size_t vertex = layout.vertexOffset;
    std::size_t index = layout.indexOffset;
    for (std::size_t c = 0; c < materials.size(); ++c) {
        ModelFileComponent comp;
        for (std::uint32_t v = 0; v < layout.vertexCounts[c] * 8; ++v, vertex += 4)
            comp.vertices.push_back(ModelFileF32(data + vertex));
        for (std::uint32_t i = 0; i < layout.indexCounts[c]; ++i, index += 2)
            comp.indices.push_back(ModelFileU16(data + index));
        comp.material = materials[c];
        model.components.push_back(std::move(comp));
    }
    std::vector<std::uint8_t> again;
    if (!BuildModelFile(model, layout.version, again, &reason))
        __builtin_trap();
    ModelFileLayout layout2;
    std::vector<ModelFileMaterial> materials2;
    if (!CheckModelFile(again, layout2, materials2, &reason) || layout2.version != layout.version ||
        layout2.vertexCounts != layout.vertexCounts || layout2.indexCounts != layout.indexCounts ||
        materials2.size() != materials.size())
        __builtin_trap();
    // Names are compared as well, since equal counts would not reveal a lost or swapped one.
    for (std::size_t c = 0; c < materials.size(); ++c) {
        if (materials2[c].texture != materials[c].texture ||
            materials2[c].alphaMap != materials[c].alphaMap)
            __builtin_trap();
    }
    return 0;
}
