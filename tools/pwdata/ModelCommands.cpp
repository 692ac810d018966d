// The model subcommands of pwdata.
//
// A description is a text of lines; '#' starts a comment. Keywords:
//   version 1|2                   file version (default 2)
//   box X0 Y0 Z0 X1 Y1 Z1          box corners (default: from the vertices)
//   radius R                       bounding radius (default: farthest vertex from the origin)
//   component                      starts a component (a material and its triangles)
//   material DR DG DB DA POWER SR SG SB ER EG EB
//   texture NAME                   texture file, relative to the model's folder
//   alpha NAME                     alpha-map file (version 2 only)
//   vertex X Y Z NX NY NZ U V
//   triangle A B C                 indices into the component's vertices
#include "tools/pwdata/ModelCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/FileIO.h"
#include "render3d/ModelFile.h"

namespace {

// Reads the text line by line into model, then works out what it left out. Per-component keywords
// apply to the component begun last, so their order in the text matters. On failure error is set
// and model may be partly filled.
bool ParseDescription(const std::string& text, ModelFileData& model, int& version,
                      std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool haveBox = false, haveRadius = false;
    version = 2;
    // Always returns false, so a branch can set the message and leave in one statement. number is
    // captured by reference and names the line being read.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Cuts the line at the first '#', wherever it stands, so a texture name cannot contain
        // one.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream in(line);
        std::string key;
        // A line that is blank or held only a comment has no keyword, and is skipped though still
        // counted.
        if (!(in >> key)) {
            continue;
        }
        // Needs count numbers from the rest of the line. Words after them are not looked at, and
        // numbers read before a bad one are already stored in out.
        auto floats = [&](float* out, int count) {
            for (int i = 0; i < count; ++i) {
                if (!(in >> out[i])) {
                    return false;
                }
            }
            return true;
        };
        if (key == "version") {
            if (!(in >> version) || (version != 1 && version != 2)) {
                return fail("version must be 1 or 2");
            }
        } else if (key == "box") {
            if (!floats(model.box, 6)) {
                return fail("box needs 6 numbers");
            }
            haveBox = true;
        } else if (key == "radius") {
            if (!floats(&model.radius, 1)) {
                return fail("radius needs a number");
            }
            haveRadius = true;
        } else if (key == "component") {
            model.components.emplace_back();
        } else if (model.components.empty()) {
            // This test stands after the file-wide keywords and before the per-component ones,
            // which is what makes components.back() valid in the branches below. An unknown word
            // ahead of the first component gets this message too.
            return fail("'" + key + "' before the first component");
        } else if (key == "material") {
            if (!floats(model.components.back().material.values, 11)) {
                return fail("material needs 11 numbers");
            }
        } else if (key == "texture" || key == "alpha") {
            std::string name;
            // Reads a single word, so a name with a space would be cut at the space.
            if (!(in >> name)) {
                return fail(key + " needs a name");
            }
            (key == "texture" ? model.components.back().material.texture
                              : model.components.back().material.alphaMap) = name;
        } else if (key == "vertex") {
            float v[8];
            if (!floats(v, 8)) {
                return fail("vertex needs 8 numbers");
            }
            auto& vs = model.components.back().vertices;
            // Vertices are kept flat, eight floats each, so vertex n starts at element 8 * n.
            vs.insert(vs.end(), v, v + 8);
        } else if (key == "triangle") {
            long a, b, c;
            if (!(in >> a >> b >> c)) {
                return fail("triangle needs 3 indices");
            }
            auto& comp = model.components.back();
            // Counts only the vertices read so far, so a triangle must follow the vertices it
            // uses. With 24 floats stored the count is 3, and indices 0 to 2 pass.
            const long count = long(comp.vertices.size() / 8);
            for (long i : {a, b, c}) {
                // The indices are read as signed longs so that a negative one is caught here, and
                // the 65535 limit keeps the cast below from changing the value.
                if (i < 0 || i >= count || i > 65535) {
                    return fail("index " + std::to_string(i) + " is not a vertex of the component");
                }
                comp.indices.push_back(std::uint16_t(i));
            }
        } else {
            return fail("unknown keyword '" + key + "'");
        }
    }
    // Checked once the whole text is read, because the version line may come after an alpha line.
    // The message therefore carries no line number.
    if (version == 1) {
        for (const auto& c : model.components) {
            if (!c.material.alphaMap.empty()) {
                error = "alpha maps need version 2";
                return false;
            }
        }
    }
    // Stays true until the first vertex of the whole model, not of each component. That vertex
    // seeds the box; otherwise the values already in model.box would be taken for a point.
    bool first = true;
    float radius = 0;
    for (const auto& c : model.components) {
        for (std::size_t i = 0; i + 8 <= c.vertices.size(); i += 8) {
            const float* v = &c.vertices[i];
            // The distance is from the origin, not from the middle of the box: a vertex at (3, 4,
            // 0) gives 5.
            radius = std::max(radius, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            if (!haveBox) {
                for (int k = 0; k < 3; ++k) {
                    model.box[k] = first ? v[k] : std::min(model.box[k], v[k]);
                    model.box[3 + k] = first ? v[k] : std::max(model.box[3 + k], v[k]);
                }
            }
            first = false;
        }
    }
    // A radius given in the text wins over the computed one. Without any vertices the computed one
    // is 0, and the box keeps the values it had.
    if (!haveRadius) {
        model.radius = radius;
    }
    return true;
}

// Puts a space before each number, so the output can follow a label directly and the caller ends
// the line.
void PrintFloats(const float* v, int count) {
    for (int i = 0; i < count; ++i) {
        std::printf(" %g", double(v[i]));
    }
}

}  // namespace

// Parses, builds and only then writes, so a description with an error in it leaves an existing
// output file as it was.
int ModelWrite(const std::string& description, const std::string& out) {
    auto text = platform::ReadWholeFile(description);
    if (!text) {
        std::fprintf(stderr, "pwdata: cannot read %s\n", description.c_str());
        return 1;
    }
    ModelFileData model;
    int version = 2;
    std::string error;
    if (!ParseDescription(std::string(text->begin(), text->end()), model, version, error)) {
        std::fprintf(stderr, "pwdata: %s: %s\n", description.c_str(), error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (!BuildModelFile(model, version, bytes, &error)) {
        std::fprintf(stderr, "pwdata: %s: %s\n", description.c_str(), error.c_str());
        return 1;
    }
    if (!platform::WriteFileAtomic(out, bytes)) {
        std::fprintf(stderr, "pwdata: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int ModelDump(const std::string& file) {
    auto bytes = platform::ReadWholeFile(file);
    if (!bytes) {
        std::fprintf(stderr, "pwdata: cannot read %s\n", file.c_str());
        return 1;
    }
    ModelFileLayout layout;
    std::vector<ModelFileMaterial> materials;
    std::string reason;
    // The offsets and counts in layout steer the raw pointer reads below, so none of them is used
    // before this check has passed.
    if (!CheckModelFile(*bytes, layout, materials, &reason)) {
        std::fprintf(stderr, "pwdata: %s: not a readable model: %s\n", file.c_str(),
                     reason.c_str());
        return 1;
    }
    std::printf("version %d\nbox", layout.version);
    PrintFloats(layout.box, 6);
    std::printf("\nradius %g\ncomponents %d\n", double(layout.radius), layout.componentCount);
    // Both pointers run on from one component to the next and are never reset, since each kind of
    // data lies in one block for all components. If component 0 has 4 vertices, component 1 starts
    // 4 * kModelVertexSize bytes in. Each loop must therefore step over all of its component's
    // data.
    const std::uint8_t* vertex = bytes->data() + layout.vertexOffset;
    const std::uint8_t* index = bytes->data() + layout.indexOffset;
    for (int c = 0; c < layout.componentCount; ++c) {
        const ModelFileMaterial& m = materials[c];
        std::printf("component %d vertices %u indices %u\n", c, layout.vertexCounts[c],
                    layout.indexCounts[c]);
        std::printf("  material");
        PrintFloats(m.values, 11);
        std::printf("\n  texture \"%s\"\n  alpha \"%s\"\n", m.texture.c_str(), m.alphaMap.c_str());
        for (std::uint32_t v = 0; v < layout.vertexCounts[c]; ++v, vertex += kModelVertexSize) {
            float f[8];
            for (int k = 0; k < 8; ++k) {
                f[k] = ModelFileF32(vertex + 4 * k);
            }
            std::printf("  vertex %u", v);
            PrintFloats(f, 8);
            std::printf("\n");
        }
        // Takes three 16-bit indices, 6 bytes, at a time and stops when fewer than three remain.
        for (std::uint32_t i = 0; i + 3 <= layout.indexCounts[c]; i += 3, index += 6) {
            std::printf("  triangle %u %u %u\n", ModelFileU16(index), ModelFileU16(index + 2),
                        ModelFileU16(index + 4));
        }
        // Prints the indices left over when the count is not a multiple of three: for 8, 8 / 3 * 3
        // is 6, so the last two come out singly. Stepping over them also keeps index right for the
        // next component.
        for (std::uint32_t i = layout.indexCounts[c] / 3 * 3; i < layout.indexCounts[c];
             ++i, index += 2) {
            std::printf("  index %u\n", ModelFileU16(index));
        }
    }
    return 0;
}
