/*
 * Keeps loaded models and their materials in pools that other code reaches through raw global
 * pointers. Registration only records what is needed; r3d_ListLoad adds up the lists, allocates
 * each pool once and fills it, and handles are indices into the pools. Components point straight
 * at pool elements, so pools are dropped as a whole and not resized. Around a device re-creation,
 * _r3d_ListUnloadInternal saves and releases the materials and _r3d_ListReloadMaterials makes them
 * again in the same slots, while the geometry stays in place.
 */
#include "render3d/ModelList.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"
#include "render3d/ModelFile.h"
#include "render3d/Scene.h"
#include "render3d/WadFile.h"

_R3D_VERTEX* _r3d_Vertex = nullptr;
std::uint16_t* _r3d_Triangle = nullptr;
_R3D_MODEL* _r3d_Model = nullptr;
_R3D_MODELCOMPONENT* _r3d_ModelComponent = nullptr;
int _r3d_VertexCount = 0;
// Counts indices, not triangles: a model of 12 triangles adds 36. Like the other counters it is
// also the position where the next model is appended.
int _r3d_TriangleCount = 0;
int _r3d_ComponentCount = 0;
int _r3d_ModelCount = 0;

static_assert(std::endian::native == std::endian::little,
              "model vertices and indices are copied as stored");

namespace {

// The pools' owners and sizes; the raw pointers above point into them.
struct Pools {
    std::unique_ptr<_R3D_VERTEX[]> vertices;
    std::unique_ptr<std::uint16_t[]> indices;
    std::unique_ptr<_R3D_MATERIAL[]> materials;
    std::unique_ptr<_R3D_MODEL[]> models;
    std::unique_ptr<_R3D_MODELCOMPONENT[]> components;
    // These hold the requested sizes, so a capacity can be 0 although its pointer is not null.
    std::size_t vertexCapacity = 0, indexCapacity = 0, materialCapacity = 0, modelCapacity = 0,
                componentCapacity = 0;
};
Pools g_pools;

// Entries registered but not yet loaded. A successful r3d_ListLoad empties both lists; a failed
// one keeps them for another attempt.
std::vector<_R3D_MODELLIST> g_modelList;
std::vector<_R3D_MATERIALLIST> g_materialList;
// The parameters of every pool material while the device is re-created.
std::vector<_R3D_MATERIALLIST> g_saved;

// Runs during static initialization, so the hooks are set even before a list function is called.
const struct HookInstaller {
    HookInstaller() { _r3d_InstallModelHooks(); }
} g_installer;

int Fail(const char* function, const char* message) {
    r3d_SetError(function, message, 0);
    return 0;
}

// The first snprintf only measures and the second writes; the extra character holds the terminator
// and is removed again. format must take exactly one string. r3d_Load3DModel ignores the 0
// returned here, because 0 is a valid model handle and its failure value is -1.
int FailFile(const char* function, const char* format, const char* fileName) {
    std::string text(std::size_t(std::snprintf(nullptr, 0, format, fileName)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, fileName);
    text.pop_back();
    r3d_SetError(function, text.c_str(), 0);
    return 0;
}

constexpr const char* kCouldNotOpen = "Could not open 3D Model file: %s";
constexpr const char* kCouldNotRead = "Could not read 3D Model file: %s";

// Elements start zeroed. A failed allocation gives null instead of an exception, so r3d_ListLoad
// can report which pool did not fit.
template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t count) {
    // At least one element, so that an empty pool still reads as allocated.
    return std::unique_ptr<T[]>(new (std::nothrow) T[std::max<std::size_t>(count, 1)]());
}

// A member's bytes while it is open through the file layer.
class OpenModel {
public:
    // The destructor closes the handle on every return path, even one that is open but not a
    // member and so fails IsOpen. Call Bytes only after IsOpen succeeds; its span owns nothing and
    // must not outlive this object.
    explicit OpenModel(const char* name) : handle_(wad_fopen(name, "rb")) {}
    ~OpenModel() {
        if (handle_) {
            wad_fclose(handle_);
        }
    }
    OpenModel(const OpenModel&) = delete;
    OpenModel& operator=(const OpenModel&) = delete;
    bool IsOpen() const { return handle_.IsMember(); }
    std::span<const std::uint8_t> Bytes() const {
        return {handle_.MemberBase(), std::size_t(wad_flength(handle_))};
    }

private:
    WadHandle handle_;
};

// Goes from the last material to the first. The pool's memory stays allocated, and the count ends
// at 0 with or without a pool.
void ReleaseMaterials() {
    if (!_r3d_Material) {
        _r3d_MaterialCount = 0;
        return;
    }
    for (int i = _r3d_MaterialCount - 1; i >= 0; --i) {
        _r3d_ReleaseMaterial(&_r3d_Material[i]);
    }
    _r3d_MaterialCount = 0;
}

// Drops the pools (materials released first) and the counters; the lists stay.
void FreePools() {
    // Needs _r3d_Material and its count, so it comes before they are cleared.
    ReleaseMaterials();
    _r3d_UnbindMaterialState();
    _r3d_VertexCount = _r3d_TriangleCount = _r3d_ComponentCount = _r3d_ModelCount = 0;
    _r3d_ModelComponent = nullptr;
    _r3d_Model = nullptr;
    _r3d_Material = nullptr;
    _r3d_Triangle = nullptr;
    _r3d_Vertex = nullptr;
    g_pools = Pools{};
    g_saved.clear();
}

// Takes the inputs of _r3d_MakeMaterial back out of a finished material, into the record also used
// for registration, so MakeFromList serves both. Alpha comes from diffuseAlpha, not from
// Material.diffuse.
_R3D_MATERIALLIST SaveMaterial(const _R3D_MATERIAL& m) {
    _R3D_MATERIALLIST s{};
    s.diffuseR = m.Material.diffuse.r;
    s.diffuseG = m.Material.diffuse.g;
    s.diffuseB = m.Material.diffuse.b;
    s.diffuseA = m.diffuseAlpha;
    s.power = m.Material.power;
    s.specularR = m.Material.specular.r;
    s.specularG = m.Material.specular.g;
    s.specularB = m.Material.specular.b;
    s.emissiveR = m.Material.emissive.r;
    s.emissiveG = m.Material.emissive.g;
    s.emissiveB = m.Material.emissive.b;
    s.hasTexture = m.hasTexture;
    std::memcpy(s.textureName, m.textureName, sizeof s.textureName);
    s.hasAlphaMap = m.hasAlphaMap;
    std::memcpy(s.alphaMapName, m.alphaMapName, sizeof s.alphaMapName);
    s.mipmap = m.mipmap;
    return s;
}

int MakeFromList(_R3D_MATERIAL* slot, _R3D_MATERIALLIST& s) {
    return _r3d_MakeMaterial(slot, s.diffuseR, s.diffuseG, s.diffuseB, s.diffuseA, s.power,
                             s.specularR, s.specularG, s.specularB, s.emissiveR, s.emissiveG,
                             s.emissiveB, s.hasTexture, s.textureName, s.hasAlphaMap,
                             s.alphaMapName, s.mipmap);
}

bool ValidModel(int model) {
    return _r3d_Model && model >= 0 && model < _r3d_ModelCount;
}

// The length must stay below the array size to leave room for the terminator. A name that is too
// long leaves out untouched; null is copied as an empty name.
bool CopyName(char (&out)[kR3dMaterialNameLength], const char* in) {
    const std::size_t length = in ? std::strlen(in) : 0;
    if (length >= sizeof out) {
        return false;
    }
    std::memcpy(out, in ? in : "", length);
    out[length] = 0;
    return true;
}

}  // namespace

void _r3d_InstallModelHooks() {
    R3dLayerHooks hooks;
    hooks.listUnloadInternal = _r3d_ListUnloadInternal;
    hooks.listReloadMaterials = _r3d_ListReloadMaterials;
    hooks.listUnload = r3d_ListUnload;
    hooks.renderEnd = r3d_RenderEnd;
    hooks.resetScene = _r3d_ResetScene;
    r3d_SetLayerHooks(hooks);
}

// Position takes bytes 0 to 11 and the normal 12 to 23, so byte 16 is the normal's second float,
// which holds the colour in a pre-lit vertex. memcpy moves the bits without a float conversion.
std::uint32_t _r3d_VertexColor(const _R3D_VERTEX& v) {
    std::uint32_t c;
    std::memcpy(&c, reinterpret_cast<const std::uint8_t*>(&v) + 16, 4);
    return c;
}

// Overwrites the normal with 0, the colour and 0, so the normal is lost; position and texture
// coordinates stay.
void _r3d_SetPrelitVertex(_R3D_VERTEX& v, std::uint32_t diffuse) {
    const std::uint32_t words[3] = {0, diffuse, 0};
    std::memcpy(reinterpret_cast<std::uint8_t*>(&v) + 12, words, sizeof words);
}

int _r3d_ModelListSize() {
    return int(g_modelList.size());
}

int _r3d_MaterialListSize() {
    return int(g_materialList.size());
}

// Only scans the file to learn what the pools must hold; indices and names are checked when
// r3d_Load3DModel opens it again. A failure adds nothing, and a file registered twice gives two
// models.
int r3d_ListAdd3DModel(const char* fileName, int mipmap) {
    constexpr const char* fn = "r3d_ListAdd3DModel";
    _r3d_InstallModelHooks();
    const char* name = fileName ? fileName : "";
    if (g_modelList.size() >= std::size_t(kR3dListCapacity)) {
        return Fail(fn, "Can not allocate _R3D_MODELLIST memory");
    }
    if (std::strlen(name) >= std::size_t(kR3dFileNameLength)) {
        return FailFile(fn, kCouldNotOpen, name);
    }
    OpenModel file(name);
    if (!file.IsOpen()) {
        return FailFile(fn, kCouldNotOpen, name);
    }
    ModelFileLayout layout;
    if (!ScanModelFile(file.Bytes(), layout)) {
        return FailFile(fn, kCouldNotRead, name);
    }
    _R3D_MODELLIST entry{};
    std::memcpy(entry.fileName, name, std::strlen(name) + 1);
    entry.mipmap = mipmap;
    entry.componentCount = layout.componentCount;
    // The file's length bounds both totals (below 2^27 for a 4 GiB member).
    entry.totalVertices = int(layout.totalVertices);
    entry.totalIndices = int(layout.totalIndices);
    g_modelList.push_back(entry);
    return 1;
}

// Stores the parameters without making a material. The flags are compared with exactly 1: another
// value is recorded as given but its name is left empty. An alpha-map name is kept only together
// with a texture.
int r3d_ListAdd3DMaterial(float diffuseR, float diffuseG, float diffuseB, float diffuseA,
                          float power, float specularR, float specularG, float specularB,
                          float emissiveR, float emissiveG, float emissiveB, int hasTexture,
                          const char* textureName, int hasAlphaMap, const char* alphaMapName,
                          int mipmap) {
    constexpr const char* fn = "r3d_ListAdd3DMaterial";
    _r3d_InstallModelHooks();
    if (g_materialList.size() >= std::size_t(kR3dListCapacity)) {
        return Fail(fn, "Can not allocate _R3D_MATERIALLIST memory");
    }
    _R3D_MATERIALLIST s{};
    s.diffuseR = diffuseR, s.diffuseG = diffuseG, s.diffuseB = diffuseB, s.diffuseA = diffuseA;
    s.power = power;
    s.specularR = specularR, s.specularG = specularG, s.specularB = specularB;
    s.emissiveR = emissiveR, s.emissiveG = emissiveG, s.emissiveB = emissiveB;
    s.hasTexture = hasTexture;
    s.hasAlphaMap = hasAlphaMap;
    s.mipmap = mipmap;
    // Names are kept only where the flags use them; one that does not fit the record is
    // refused rather than cut.
    if (hasTexture == 1 && !CopyName(s.textureName, textureName)) {
        return Fail(fn, "Texture file name too long");
    }
    if (hasTexture == 1 && hasAlphaMap == 1 && !CopyName(s.alphaMapName, alphaMapName)) {
        return Fail(fn, "Alpha map file name too long");
    }
    g_materialList.push_back(s);
    return 1;
}

// Appends one model at the current counters and returns its handle, or -1. The file, its joined
// names and the free pool space are checked before the first pool write, so a refusal up to there
// changes no pool or counter.
int r3d_Load3DModel(const char* fileName, int mipmap) {
    constexpr const char* fn = "r3d_Load3DModel";
    const char* name = fileName ? fileName : "";
    if (std::strlen(name) >= std::size_t(kR3dFileNameLength)) {
        FailFile(fn, kCouldNotOpen, name);
        return -1;
    }
    OpenModel file(name);
    if (!file.IsOpen()) {
        FailFile(fn, kCouldNotOpen, name);
        return -1;
    }
    ModelFileLayout layout;
    std::vector<ModelFileMaterial> materials;
    const std::span<const std::uint8_t> bytes = file.Bytes();
    if (!CheckModelFile(bytes, layout, materials)) {
        FailFile(fn, kCouldNotRead, name);
        return -1;
    }
    // The texture names joined to the model's folder must fit the material's records.
    const std::string folder = ModelFileFolder(name);
    // Equality already fails because of the terminator: a 2-character folder and a 10-character
    // texture need 13 bytes.
    for (const ModelFileMaterial& m : materials) {
        if (folder.size() + std::max(m.texture.size(), m.alphaMap.size()) >=
            kR3dMaterialNameLength) {
            FailFile(fn, kCouldNotRead, name);
            return -1;
        }
    }
    // Everything must fit what r3d_ListLoad sized for the registered files.
    const std::size_t n = std::size_t(layout.componentCount);
    // The file may differ from the one scanned at registration, or may not have been registered at
    // all, so its size is tested afresh. With room for 100 vertices and 90 used, a model of 12 is
    // refused.
    if (!_r3d_Model || std::size_t(_r3d_ModelCount) >= g_pools.modelCapacity ||
        _r3d_VertexCount + layout.totalVertices > g_pools.vertexCapacity ||
        _r3d_TriangleCount + layout.totalIndices > g_pools.indexCapacity ||
        _r3d_ComponentCount + n > g_pools.componentCapacity ||
        _r3d_MaterialCount + n > g_pools.materialCapacity) {
        FailFile(fn, kCouldNotRead, name);
        return -1;
    }

    _R3D_MODEL& model = _r3d_Model[_r3d_ModelCount];
    model.preLit = 0;
    model.minX = layout.box[0], model.minY = layout.box[1], model.minZ = layout.box[2];
    model.maxX = layout.box[3], model.maxY = layout.box[4], model.maxZ = layout.box[5];
    model.radius = layout.radius;
    model.componentCount = layout.componentCount;
    model.firstComponent = _r3d_ComponentCount;

    // Running sums split the shared blocks: vertex counts of 4 and 3 put the second component's
    // vertices 4 places after the first's. Indices count from their own component's start, so they
    // are copied without an offset.
    _R3D_VERTEX* vertices = _r3d_Vertex + _r3d_VertexCount;
    std::uint16_t* indices = _r3d_Triangle + _r3d_TriangleCount;
    for (std::size_t c = 0; c < n; ++c) {
        _R3D_MODELCOMPONENT& comp = _r3d_ModelComponent[_r3d_ComponentCount + c];
        comp.vertexCount = int(layout.vertexCounts[c]);
        comp.indexCount = int(layout.indexCounts[c]);
        comp.vertices = vertices;
        comp.indices = indices;
        comp.material = nullptr;
        vertices += comp.vertexCount;
        indices += comp.indexCount;
    }
    // One copy covers all components, since the file stores them back to back in the order the
    // pointers above assume. It relies on _R3D_VERTEX having the file's 32-byte layout.
    if (layout.totalVertices) {
        std::memcpy(_r3d_Vertex + _r3d_VertexCount, bytes.data() + layout.vertexOffset,
                    std::size_t(layout.totalVertices) * kModelVertexSize);
    }
    if (layout.totalIndices) {
        std::memcpy(_r3d_Triangle + _r3d_TriangleCount, bytes.data() + layout.indexOffset,
                    std::size_t(layout.totalIndices) * 2);
    }
    _r3d_VertexCount += int(layout.totalVertices);
    _r3d_TriangleCount += int(layout.totalIndices);

    for (std::size_t c = 0; c < n; ++c) {
        const ModelFileMaterial& m = materials[c];
        const float* v = m.values;
        char texture[kR3dMaterialNameLength] = {};
        char alphaMap[kR3dMaterialNameLength] = {};
        int hasTexture = 0, hasAlphaMap = 0, materialMipmap = 0;
        // The alpha map is looked at only in this branch, so its name has no effect without a
        // texture. The same holds for the mipmap setting.
        if (!m.texture.empty()) {
            hasTexture = 1;
            materialMipmap = mipmap;
            std::snprintf(texture, sizeof texture, "%s%s", folder.c_str(), m.texture.c_str());
            if (!m.alphaMap.empty()) {
                hasAlphaMap = 1;
                std::snprintf(alphaMap, sizeof alphaMap, "%s%s", folder.c_str(),
                              m.alphaMap.c_str());
            }
        }
        _R3D_MATERIAL* slot = &_r3d_Material[_r3d_MaterialCount];
        if (!_r3d_MakeMaterial(slot, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                               v[10], hasTexture, texture, hasAlphaMap, alphaMap, materialMipmap)) {
            return -1;
        }
        _r3d_ModelComponent[_r3d_ComponentCount + c].material = slot;
        // Counted one by one, so ReleaseMaterials also covers the materials made before a failure.
        ++_r3d_MaterialCount;
    }
    // Advanced after the loop, which adds c to the old value. The model count rises last, so a
    // handle becomes valid only once its model is complete.
    _r3d_ComponentCount += int(n);
    return _r3d_ModelCount++;
}

// Each output array that is passed must hold one int per registered entry. Component materials
// come first in the pool and stand-alone ones follow: models with 2 and 3 components plus one
// stand-alone material need 6 slots, and the stand-alone handle is 5.
int r3d_ListLoad(int* modelHandlesOut, int* materialHandlesOut) {
    constexpr const char* fn = "r3d_ListLoad";
    _r3d_InstallModelHooks();
    // Loading over a loaded set would strand the old pools; start from empty instead.
    if (_r3d_Vertex || _r3d_Material) {
        FreePools();
    }
    const std::size_t models = g_modelList.size();
    const std::size_t standAlone = g_materialList.size();
    // Filled before the allocations, so entries not reached after a failure read as -1.
    if (modelHandlesOut) {
        std::fill(modelHandlesOut, modelHandlesOut + models, -1);
    }
    if (materialHandlesOut) {
        std::fill(materialHandlesOut, materialHandlesOut + standAlone, -1);
    }
    std::size_t vertices = 0, indices = 0, components = 0;
    for (const _R3D_MODELLIST& m : g_modelList) {
        vertices += std::size_t(m.totalVertices);
        indices += std::size_t(m.totalIndices);
        components += std::size_t(m.componentCount);
    }
    // Handles and counters are ints.
    constexpr std::size_t kMaxCount = std::size_t(0x7FFFFFFF);
    // Null stands for both a total too large for an int and a failed allocation. Each global
    // pointer is set as soon as its pool exists, so the next r3d_ListLoad notices a partly built
    // set and drops it.
    if ((g_pools.vertices = vertices <= kMaxCount ? Allocate<_R3D_VERTEX>(vertices) : nullptr) ==
        nullptr) {
        return Fail(fn, "_r3d_Vertex: Can not allocate memory");
    }
    g_pools.vertexCapacity = vertices;
    _r3d_Vertex = g_pools.vertices.get();
    if ((g_pools.indices = indices <= kMaxCount ? Allocate<std::uint16_t>(indices) : nullptr) ==
        nullptr) {
        return Fail(fn, "_r3d_Triangle: Can not allocate memory");
    }
    g_pools.indexCapacity = indices;
    _r3d_Triangle = g_pools.indices.get();
    const std::size_t materialCount = components + standAlone;
    if ((g_pools.materials = materialCount <= kMaxCount ? Allocate<_R3D_MATERIAL>(materialCount)
                                                        : nullptr) == nullptr) {
        return Fail(fn, "_r3d_Material: Can not allocate memory");
    }
    g_pools.materialCapacity = materialCount;
    _r3d_Material = g_pools.materials.get();
    if ((g_pools.models = Allocate<_R3D_MODEL>(models)) == nullptr) {
        return Fail(fn, "_r3d_Model: Can not allocate memory");
    }
    g_pools.modelCapacity = models;
    _r3d_Model = g_pools.models.get();
    if ((g_pools.components = components <= kMaxCount ? Allocate<_R3D_MODELCOMPONENT>(components)
                                                      : nullptr) == nullptr) {
        return Fail(fn, "_r3d_ModelComponent: Can not allocate memory");
    }
    g_pools.componentCapacity = components;
    _r3d_ModelComponent = g_pools.components.get();
    _r3d_VertexCount = _r3d_TriangleCount = _r3d_ComponentCount = _r3d_ModelCount = 0;
    _r3d_MaterialCount = 0;

    if (modelHandlesOut) {
        for (std::size_t i = 0; i < models; ++i) {
            const int handle = r3d_Load3DModel(g_modelList[i].fileName, g_modelList[i].mipmap);
            modelHandlesOut[i] = handle;
            // Stops at the first bad file. Models loaded before it stay in the pools until the
            // next load or unload drops them.
            if (handle < 0) {
                return 0;
            }
        }
    }
    if (materialHandlesOut) {
        for (std::size_t j = 0; j < standAlone; ++j) {
            if (!MakeFromList(&_r3d_Material[_r3d_MaterialCount], g_materialList[j])) {
                return 0;
            }
            materialHandlesOut[j] = _r3d_MaterialCount++;
        }
    }
    g_modelList.clear();
    g_materialList.clear();
    return 1;
}

// Also drops entries that were registered but not loaded. An open scene is ended first, while the
// materials still exist.
int r3d_ListUnload() {
    if (_r3d_State().sceneOpen) {
        r3d_RenderEnd(nullptr);
    }
    FreePools();
    g_modelList.clear();
    g_modelList.shrink_to_fit();
    g_materialList.clear();
    g_materialList.shrink_to_fit();
    g_saved.clear();
    return 1;
}

// Releases the materials but keeps the pools, the geometry and the material pointers in the
// components, ready for _r3d_ListReloadMaterials. Without a pool there is nothing to do and the
// call succeeds.
int _r3d_ListUnloadInternal() {
    if (_r3d_State().sceneOpen) {
        r3d_RenderEnd(nullptr);
    }
    if (!_r3d_Material) {
        return 1;
    }
    // After a re-make that failed part way, the saved list still holds every material;
    // the slots made again since then came from it and need no second copy.
    if (g_saved.size() < std::size_t(_r3d_MaterialCount)) {
        // Not reached when 10 were saved and the reload failed at slot 4: the count is then 4 and
        // the list of 10 is kept. After a successful reload the list is empty, so it is built
        // anew.
        g_saved.clear();
        g_saved.reserve(std::size_t(_r3d_MaterialCount));
        for (int i = 0; i < _r3d_MaterialCount; ++i) {
            g_saved.push_back(SaveMaterial(_r3d_Material[i]));
        }
    }
    ReleaseMaterials();
    return 1;
}

// Each material returns to the slot it had, so handles and the pointers in the components stay
// correct. The count restarts at 0 and rises with each success, so after a failure it tells how
// many slots need releasing.
int _r3d_ListReloadMaterials() {
    // Nothing saved (nothing loaded, or no save before this call): the pool stays as it is.
    if (!_r3d_Material || g_saved.empty()) {
        return 1;
    }
    _r3d_MaterialCount = 0;
    for (std::size_t j = 0; j < g_saved.size() && j < g_pools.materialCapacity; ++j) {
        if (!MakeFromList(&_r3d_Material[j], g_saved[j])) {
            return 0;  // the saved list stays for the next attempt
        }
        ++_r3d_MaterialCount;
    }
    g_saved.clear();
    return 1;
}

// Gives the two stored corners, moved as points when a matrix is passed. Null output pointers are
// skipped. An invalid handle returns 0 without setting an error text, unlike the material queries
// below.
int r3d_Get3DModelBoundingBox(int model, const _R3D_MATRIX* matrix, float* x0, float* y0, float* z0,
                              float* x1, float* y1, float* z1) {
    if (!ValidModel(model)) {
        return 0;
    }
    const _R3D_MODEL& m = _r3d_Model[model];
    float a[3] = {m.minX, m.minY, m.minZ};
    float b[3] = {m.maxX, m.maxY, m.maxZ};
    if (matrix) {
        // The copies serve as input, so the transform does not read a coordinate it has already
        // overwritten.
        const float pa[3] = {a[0], a[1], a[2]};
        const float pb[3] = {b[0], b[1], b[2]};
        _r3d_MatrixTransformPoint(*matrix, pa, a);
        _r3d_MatrixTransformPoint(*matrix, pb, b);
    }
    float* out[6] = {x0, y0, z0, x1, y1, z1};
    const float values[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
    for (int i = 0; i < 6; ++i) {
        if (out[i]) {
            *out[i] = values[i];
        }
    }
    return 1;
}

int r3d_Get3DModelRadius(int model, float* radius) {
    if (!ValidModel(model)) {
        return 0;
    }
    if (radius) {
        *radius = _r3d_Model[model].radius;
    }
    return 1;
}

// Each component has one material, so the component count is the answer.
int r3d_Get3DModelMaterialCount(int model, int* count) {
    if (!ValidModel(model)) {
        return Fail("r3d_Get3DModelMaterialCount", "Invalid Model Handle");
    }
    if (count) {
        *count = _r3d_Model[model].componentCount;
    }
    return 1;
}

// ModelMaterialOffset counts from 0 within the model. The handle is the distance of the
// component's material from the pool's start: a pointer to _r3d_Material[7] gives 7, in the same
// numbering as the stand-alone materials.
int r3d_Get3DModelMaterialHandle(int model, int ModelMaterialOffset, int* materialHandle) {
    constexpr const char* fn = "r3d_Get3DModelMaterialHandle";
    if (!ValidModel(model)) {
        return Fail(fn, "Invalid Model Handle");
    }
    const _R3D_MODEL& m = _r3d_Model[model];
    if (ModelMaterialOffset < 0 || ModelMaterialOffset >= m.componentCount) {
        return Fail(fn, "Invalid Model Material Offset (ModelMaterialOffset)");
    }
    if (materialHandle) {
        *materialHandle = int(_r3d_ModelComponent[m.firstComponent + ModelMaterialOffset].material -
                              _r3d_Material);
    }
    return 1;
}

// Hands out pointers into the pools, not copies: writing through them changes the loaded model,
// and they hold until the pools are dropped. The pre-lit flag belongs to the whole model, so
// setting it through one component affects the others too.
int r3d_Get3DModelMaterialGeometry(int model, int ModelMaterialOffset, int** preLitFlag,
                                   _R3D_MODELCOMPONENT** componentRecord, _R3D_VERTEX** vertices,
                                   int** indexCount, std::uint16_t** indices) {
    constexpr const char* fn = "r3d_Get3DModelMaterialGeometry";
    if (!ValidModel(model)) {
        return Fail(fn, "Invalid Model Handle");
    }
    _R3D_MODEL& m = _r3d_Model[model];
    if (ModelMaterialOffset < 0 || ModelMaterialOffset >= m.componentCount) {
        return Fail(fn, "Invalid Model Material Offset (ModelMaterialOffset)");
    }
    _R3D_MODELCOMPONENT& c = _r3d_ModelComponent[m.firstComponent + ModelMaterialOffset];
    if (preLitFlag) {
        *preLitFlag = &m.preLit;
    }
    if (componentRecord) {
        *componentRecord = &c;
    }
    if (vertices) {
        *vertices = c.vertices;
    }
    if (indexCount) {
        *indexCount = &c.indexCount;
    }
    if (indices) {
        *indices = c.indices;
    }
    return 1;
}
