#pragma once
// Model files for the 3D layer's tests, made with the layer's own writer, and a fixture that
// starts the layer on the recording device with an archive of such files.
#include <cstring>
#include <string>
#include <vector>

#include "Render3dFakeFixture.h"
#include "Render3dImages.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelFile.h"
#include "render3d/ModelList.h"
#include "render3d/Scene.h"
#include "render3d/WadFile.h"

namespace r3dtest {

// A material block: diffuse, power 0, no specular, emissive, names.
inline ModelFileMaterial Mat(float r, float g, float b, float a, const std::string& texture = "",
                             const std::string& alphaMap = "", float er = 0, float eg = 0,
                             float eb = 0) {
    ModelFileMaterial m;
    const float v[11] = {r, g, b, a, 0, 0, 0, 0, er, eg, eb};
    std::memcpy(m.values, v, sizeof v);
    m.texture = texture;
    m.alphaMap = alphaMap;
    return m;
}

// One triangle at depth z facing -z (toward the game's camera), normals (nx, ny, nz).
inline ModelFileComponent Triangle(float z, const ModelFileMaterial& m, float nx = 0, float ny = 0,
                                   float nz = -1) {
    ModelFileComponent c;
    c.vertices = {-1, -1, z, nx, ny, nz, 0,    1,  //
                  0,  1,  z, nx, ny, nz, 0.5f, 0,  //
                  1,  -1, z, nx, ny, nz, 1,    1};
    c.indices = {0, 1, 2};
    c.material = m;
    return c;
}

inline ModelFileData Model(std::vector<ModelFileComponent> components) {
    ModelFileData d;
    const float box[6] = {-1, -1, -0.5f, 1, 1, 0.5f};
    std::memcpy(d.box, box, sizeof box);
    d.radius = 1.5f;
    d.components = std::move(components);
    return d;
}

inline std::vector<std::uint8_t> Bytes(const ModelFileData& d, int version = 2) {
    std::vector<std::uint8_t> out;
    BuildModelFile(d, version, out);
    return out;
}

inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

}  // namespace r3dtest

// The layer on the recording device in a 640 x 480 window, with the model code's hooks.
class ModelFake : public Render3dFake {
protected:
    void SetUp() override {
        Render3dFake::SetUp();
        _r3d_InstallModelHooks();
        _r3d_SetMessageBoxHook(CountBox);
        boxes = 0;
        StartWindow();
    }
    void TearDown() override {
        r3d_ListUnload();
        r3d_SetRenderEndCallback(nullptr);
        r3d_SetImmediateAlpha(0);
        _r3d_SetDebugSink(nullptr);
        _r3d_SetMessageBoxHook(nullptr);
        _wad_CloseAll();
        _wad_UnloadArchive();
        Render3dFake::TearDown();
    }
    static int CountBox(const char*, const char*, unsigned) {
        ++boxes;
        return 1;
    }
    // Archive members from model files and pictures.
    void Archive(const std::vector<ArchiveMember>& members) { r3dtest::UseArchive(members); }
    static ArchiveMember File(const std::string& name, std::vector<std::uint8_t> bytes) {
        return ArchiveMember{name, std::move(bytes)};
    }
    // Registers the files and loads them; the handles.
    std::vector<int> Load(const std::vector<std::string>& names, int* result = nullptr) {
        std::vector<int> handles(names.size(), 12345);
        for (const auto& n : names) {
            EXPECT_EQ(r3d_ListAdd3DModel(n.c_str(), 0), 1) << n << ": " << Error();
        }
        const int r = r3d_ListLoad(handles.data(), nullptr);
        if (result) {
            *result = r;
        } else {
            EXPECT_EQ(r, 1) << Error();
        }
        return handles;
    }
    static inline int boxes = 0;
};
