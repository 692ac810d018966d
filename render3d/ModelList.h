#pragma once
// Model lists of the 3D layer: every model and material of the running program lives in
// five pools that r3d_ListLoad allocates once, sized from what was registered before it
// (model files with r3d_ListAdd3DModel, stand-alone materials with r3d_ListAdd3DMaterial).
// Handles are indices into the pools in loading order; -1 is "no model". The pools never
// move until r3d_ListUnload, so the pointers the queries hand out stay valid across device
// re-creation; callers may rewrite vertices through them and the next draw uses them.
#include <cstdint>

#include "render3d/Materials.h"
#include "render3d/Matrix.h"

inline constexpr int kR3dListCapacity = 32767;  // registrations per list
inline constexpr int kR3dFileNameLength = 260;

// A vertex of 32 bytes: x, y, z, normal, u, v (the device's lit layout). After
// pre-lighting the same bytes hold x, y, z, reserved, colour 0xAARRGGBB, specular, u, v;
// read and write those words with bit copies (_r3d_VertexColor, _r3d_SetPrelitVertex).
struct _R3D_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
static_assert(sizeof(_R3D_VERTEX) == 32);

struct _R3D_MODEL {
    float minX, minY, minZ, maxX, maxY, maxZ;  // from the file; never recomputed
    float radius;
    int componentCount;
    int firstComponent;  // index into _r3d_ModelComponent
    int preLit;          // 1 once r3d_Prelight3DModel baked the light in
};

struct _R3D_MODELCOMPONENT {
    int vertexCount;
    int indexCount;  // three per triangle
    _R3D_VERTEX* vertices;
    std::uint16_t* indices;  // counted from the component's first vertex
    _R3D_MATERIAL* material;
};

struct _R3D_MODELLIST {
    char fileName[kR3dFileNameLength];
    int mipmap;
    int componentCount;
    int totalVertices;
    int totalIndices;
};

struct _R3D_MATERIALLIST {
    float diffuseR, diffuseG, diffuseB, diffuseA;
    float power;
    float specularR, specularG, specularB;
    float emissiveR, emissiveG, emissiveB;
    int hasTexture;
    char textureName[kR3dMaterialNameLength];
    int hasAlphaMap;
    char alphaMapName[kR3dMaterialNameLength];
    int mipmap;
};

// The pools (null while nothing is loaded) and their counters. _r3d_Material and
// _r3d_MaterialCount are the material pool (Materials.h).
extern _R3D_VERTEX* _r3d_Vertex;
extern std::uint16_t* _r3d_Triangle;
extern _R3D_MODEL* _r3d_Model;
extern _R3D_MODELCOMPONENT* _r3d_ModelComponent;
extern int _r3d_VertexCount;     // vertices used
extern int _r3d_TriangleCount;   // indices used
extern int _r3d_ComponentCount;  // components used
extern int _r3d_ModelCount;

// Registers a model file and reads its sizes. 1; 0 with the error text ("Could not open 3D
// Model file: %s" also for a name of 260 characters or more, "Could not read 3D Model file:
// %s" for a file whose counts describe more than it holds), nothing registered.
int r3d_ListAdd3DModel(const char* fileName, int mipmap);

// Registers a stand-alone material (the arguments of _r3d_MakeMaterial). 1 or 0.
int r3d_ListAdd3DMaterial(float diffuseR, float diffuseG, float diffuseB, float diffuseA,
                          float power, float specularR, float specularG, float specularB,
                          float emissiveR, float emissiveG, float emissiveB, int hasTexture,
                          const char* textureName, int hasAlphaMap, const char* alphaMapName,
                          int mipmap);

// Allocates the pools and loads everything registered; element i of modelHandlesOut gets
// the i-th registered model's handle, element j of materialHandlesOut the j-th stand-alone
// material's. A null array discards that list. On a failure the element of what failed and
// of everything not loaded after it are -1 and the result is 0; what was loaded stays until
// r3d_ListUnload. 1 on success (both lists are then empty).
int r3d_ListLoad(int* modelHandlesOut, int* materialHandlesOut);

// Reads one model into the pools r3d_ListLoad sized; its handle, or -1 with the error text.
// The file is checked whole first (counts, indices below their component's vertex count,
// names terminated, joined texture names under 129 characters) and must fit the pools.
int r3d_Load3DModel(const char* fileName, int mipmap);

// Releases every material's device objects, frees the pools, empties both lists. 1.
int r3d_ListUnload();

// Around a device re-creation: save every material's parameters and release it, then make
// them again in the same slots (handles and component pointers stay valid). 1 or 0.
int _r3d_ListUnloadInternal();
int _r3d_ListReloadMaterials();

// Queries. Bad handles give 0 (box and radius: without text, outputs untouched).
int r3d_Get3DModelBoundingBox(int model, const _R3D_MATRIX* matrix, float* x0, float* y0, float* z0,
                              float* x1, float* y1, float* z1);
int r3d_Get3DModelRadius(int model, float* radius);
int r3d_Get3DModelMaterialCount(int model, int* count);
int r3d_Get3DModelMaterialHandle(int model, int ModelMaterialOffset, int* materialHandle);
int r3d_Get3DModelMaterialGeometry(int model, int ModelMaterialOffset, int** preLitFlag,
                                   _R3D_MODELCOMPONENT** componentRecord, _R3D_VERTEX** vertices,
                                   int** indexCount, std::uint16_t** indices);

// Registration counts (tests, tools).
int _r3d_ModelListSize();
int _r3d_MaterialListSize();

// Registers the model and scene code with the device layer (unloading, saving and
// re-making materials, closing a scene). Every entry point of this module does it; the
// program may call it once at start-up as well.
void _r3d_InstallModelHooks();

// Pre-lit vertex words (bytes 12..23 of a vertex).
std::uint32_t _r3d_VertexColor(const _R3D_VERTEX& v);
void _r3d_SetPrelitVertex(_R3D_VERTEX& v, std::uint32_t diffuse);
