#pragma once
// Materials of the 3D layer: colours and specular power, an optional square texture made
// from an image file and an optional alpha map, and whether the surface is drawn opaque,
// colour-keyed or alpha-blended; making a material current with the fewest device state
// changes; locking a texture to rewrite its texels in its format.
#include <cstdint>

#include "platform/Device3D.h"

inline constexpr int kR3dMaterialNameLength = 129;

struct _R3D_MATERIAL {
    std::uint32_t hMaterial = 0;  // the material's index in the pool
    platform::Material3D Material;
    void* lpMaterial = nullptr;  // no device object: the device takes the description
    char textureName[kR3dMaterialNameLength] = {};
    char alphaMapName[kR3dMaterialNameLength] = {};
    int hasTexture = 0;
    int hasAlphaMap = 0;
    int alphaBlended = 0;
    platform::TextureId3D lpSystemTextureSurface = 0;  // 0 when untextured
    platform::TextureId3D lpSystemTexture = 0;         // the same texture, as set on stage 0
    int mipmap = 0;
    int side = 0;  // the texture's side (the surface description's width)
    int colorKeyed = 0;
    int textureFormat = 0;
    float diffuseAlpha = 0;  // as given; Material may hold 1.0 instead
};

// The material pool of the model lists and its count; material handles index it.
extern _R3D_MATERIAL* _r3d_Material;
extern int _r3d_MaterialCount;

// Packs 8-bit R, G, B, A into a texel of a texture-format code (0..5) at p; any other code
// writes nothing.
void _r3d_WriteTexel(std::uint8_t* p, int formatCode, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b, std::uint8_t a);

// Builds a material into a record. 1; 0 with the error text (the record then holds
// nothing that needs releasing).
int _r3d_MakeMaterial(_R3D_MATERIAL* material, float diffuseR, float diffuseG, float diffuseB,
                      float diffuseA, float power, float specularR, float specularG,
                      float specularB, float emissiveR, float emissiveG, float emissiveB,
                      int hasTexture, char* textureName, int hasAlphaMap, char* alphaMapName,
                      int mipmap);

// Loads a texture's image (and alpha map) and brings it to its square side. 1 or 0.
int _r3d_LoadTexture(int* imageOut, char* textureName, int hasAlphaMap, char* alphaMapName,
                     int* sideOut);

// The texture side for an image's larger side: kept when on the list 1024, 768, 512 .. 2,
// else the next list size above, then clamped to the device's smallest and largest side.
int _r3d_TextureSide(int largerSide);

// Releases the device objects of a material (its texture).
void _r3d_ReleaseMaterial(_R3D_MATERIAL* material);

int r3d_SetMaterial(int materialHandle);
int r3d_SetMaterialPtr(_R3D_MATERIAL* material);
int r3d_TextureAnimateSurfaceLock(int materialHandle, int* side, int* textureFormat, void** bits,
                                  int* pitch);
int r3d_TextureAnimateSurfaceUnlock(int materialHandle);

// Forgets the current material, blending, colour key and stage-0 texture (a new device
// starts with none of them).
void _r3d_ResetMaterialState();
// The same, and takes the texture off stage 0 of the device: for unloading the materials,
// so that a later material with the old number sets all its state again.
void _r3d_UnbindMaterialState();
