/*
 * Builds material records, uploads their textures and switches the device from one material to
 * another. Building loads the image, brings it to a square side, decides between opaque,
 * colour-keyed and blended drawing, and then writes each texture level in the chosen format.
 * Switching compares the wanted material with a shared memory of what the device was last told and
 * sends the differences. That memory has to be reset whenever the device is replaced or the
 * materials are unloaded, otherwise needed state changes would be skipped.
 */
#include "render3d/Materials.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"
#include "render3d/SmoothStretch.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

_R3D_MATERIAL* _r3d_Material = nullptr;
int _r3d_MaterialCount = 0;

namespace {

// What the device was last told. A current of -1 means no material and a texture of 0 means none
// bound; the defaults have to match the state of a new device.
struct StateMemory {
    int current = -1;
    bool blending = false;
    bool colorKey = false;
    platform::TextureId3D texture = 0;
};
StateMemory g_memory;

constexpr const char* kMake = "_r3d_MakeMaterial";

void CopyName(char (&out)[kR3dMaterialNameLength], const char* in) {
    // Longer names are cut to 128 characters plus the terminator, and a null name becomes an empty
    // one.
    std::snprintf(out, sizeof out, "%s", in ? in : "");
}

// Converts a side x side RGBA image into a locked texture level.
void Convert(const std::uint8_t* image, int side, int code, const platform::Lock3D& lock) {
    const int bytes = platform::TexelBytes3D(code);
    for (int y = 0; y < side; ++y) {
        // Rows are placed by the lock's pitch, because a texture row may take more bytes than side
        // x bytes.
        std::uint8_t* row = lock.bits + std::size_t(y) * lock.pitch;
        const std::uint8_t* src = image + std::size_t(y) * side * 4;
        for (int x = 0; x < side; ++x) {
            _r3d_WriteTexel(row + x * bytes, code, src[x * 4], src[x * 4 + 1], src[x * 4 + 2],
                            src[x * 4 + 3]);
        }
    }
}

// Halves a side x side RGBA image in place: each texel the truncated mean of a 2 x 2 block.
void Shrink(std::uint8_t* image, int side) {
    // Working in place is possible because a result never lands beyond the block it came from, so
    // no unread texel is overwritten. With side 4, the last block reads texels 10, 11, 14 and 15
    // and writes texel 3. An odd side drops its last row and column: 3 becomes 1.
    const int half = side / 2;
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int sum = image[((2 * y) * side + 2 * x) * 4 + c] +
                                image[((2 * y) * side + 2 * x + 1) * 4 + c] +
                                image[((2 * y + 1) * side + 2 * x) * 4 + c] +
                                image[((2 * y + 1) * side + 2 * x + 1) * 4 + c];
                image[(y * half + x) * 4 + c] = std::uint8_t(sum / 4);
            }
        }
    }
}

bool ValidHandle(int handle) {
    return _r3d_Material && handle >= 0 && handle < _r3d_MaterialCount;
}

}  // namespace

void _r3d_WriteTexel(std::uint8_t* p, int formatCode, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b, std::uint8_t a) {
    std::uint32_t v = 0;
    // Codes 0 and 4 pack 5-6-5 bits with red or blue on top; 1 and 5 pack 1-5-5-5, the top bit
    // being alpha's high bit or always set; 2 packs 4-4-4-4 with alpha on top; 3 stores four whole
    // bytes. With code 0, (255, 128, 0) gives 0xFC00.
    switch (formatCode) {
        case 0:
            v = (r & 0xF8u) << 8 | (g & 0xFCu) << 3 | b >> 3;
            break;
        case 1:
            v = (a & 0x80u) << 8 | (r & 0xF8u) << 7 | (g & 0xF8u) << 2 | b >> 3;
            break;
        case 2:
            v = (a & 0xF0u) << 8 | (r & 0xF0u) << 4 | (g & 0xF0u) | b >> 4;
            break;
        case 3:
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
            return;
        case 4:
            v = (b & 0xF8u) << 8 | (g & 0xFCu) << 3 | r >> 3;
            break;
        case 5:
            v = 0x8000u | (r & 0xF8u) << 7 | (g & 0xF8u) << 2 | b >> 3;
            break;
        default:
            return;
    }
    // The 16-bit formats are stored low byte first, whatever the byte order of the host.
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

int _r3d_TextureSide(int largerSide) {
    static constexpr int kSides[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 768, 1024};
    // Stays in force when the image is larger than every listed side, so 2000 gives 1024, while
    // 300 gives 512 and 600 gives 768.
    int side = 1024;
    for (int s : kSides) {
        if (s >= largerSide) {
            side = s;
            break;
        }
    }
    const R3dDeviceState& st = _r3d_State();
    side = std::max(side, st.minTextureSide);
    // Applied last, so the device's largest side wins over its smallest one.
    side = std::min(side, st.maxTextureSide);
    return side;
}

// On success the caller owns the surface in imageOut and has to destroy it; on failure no surface
// is left and the outputs are not written. Width and height are stretched separately, so a 300 x
// 200 image fills 512 x 512 when the device allows that side.
int _r3d_LoadTexture(int* imageOut, char* textureName, int hasAlphaMap, char* alphaMapName,
                     int* sideOut) {
    int image = -1;
    if (!r3d_SurfaceLoad(&image, textureName)) {
        return 0;
    }
    if (hasAlphaMap == 1) {
        r3d_SurfaceLoadAlpha(image, alphaMapName);
    }
    const int w = r3d_SurfaceGetWidth(image);
    const int h = r3d_SurfaceGetHeight(image);
    const int side = _r3d_TextureSide(std::max(w, h));
    if (w != side || h != side) {
        int square = -1;
        if (!r3d_SurfaceCreate(&square, side, side)) {
            r3d_SurfaceDestroy(image);
            return 0;
        }
        if (!_r3d_SmoothStretch(image, square)) {
            r3d_SurfaceDestroy(square);
            r3d_SurfaceDestroy(image);
            return 0;
        }
        // The stretched copy takes over the handle, which leaves one surface to hand out on either
        // path.
        r3d_SurfaceDestroy(image);
        image = square;
    }
    *imageOut = image;
    *sideOut = side;
    return 1;
}

void _r3d_ReleaseMaterial(_R3D_MATERIAL* material) {
    if (!material) {
        return;
    }
    if (material->lpSystemTextureSurface) {
        // Unbound before it is released, so that the device does not keep a dead texture and a
        // later one with the same id is not mistaken for it.
        if (g_memory.texture == material->lpSystemTexture) {
            g_memory.texture = 0;
            if (_r3d_State().haveDevice) {
                _r3d_Dev()->SetTexture(0);
            }
        }
        _r3d_Dev()->ReleaseTexture(material->lpSystemTextureSurface);
    }
    // Cleared ids make a second release do nothing. The current-material number is not touched
    // here; _r3d_UnbindMaterialState clears that.
    material->lpSystemTextureSurface = 0;
    material->lpSystemTexture = 0;
    material->lpMaterial = nullptr;
}

// The record is overwritten at once, so a texture it still holds must be released beforehand.
// Colours and flags are filled in first, then the image is loaded, adjusted and uploaded, and the
// ids are set as the texture comes into being.
int _r3d_MakeMaterial(_R3D_MATERIAL* material, float diffuseR, float diffuseG, float diffuseB,
                      float diffuseA, float power, float specularR, float specularG,
                      float specularB, float emissiveR, float emissiveG, float emissiveB,
                      int hasTexture, char* textureName, int hasAlphaMap, char* alphaMapName,
                      int mipmap) {
    if (!material) {
        return 0;
    }
    *material = _R3D_MATERIAL{};
    if (!_r3d_DeviceReady(kMake)) {
        return 0;
    }
    const R3dDeviceState& st = _r3d_State();
    const bool textured = hasTexture == 1;
    const bool alphaMap = textured && hasAlphaMap == 1;
    material->diffuseAlpha = diffuseA;
    material->mipmap = mipmap == 1 ? 1 : 0;
    float alpha = diffuseA;
    if (textured) {
        // A textured material that blends stores alpha 1.0 in Material and keeps the given value
        // in diffuseAlpha only. An untextured one with alpha 0.5 is blended as well, but holds 0.5
        // in both places.
        if (alphaMap || diffuseA < 1.0f) {
            material->alphaBlended = 1;
            alpha = 1.0f;
            material->textureFormat = st.alphaTextureFormat;
        } else {
            material->textureFormat = st.opaqueTextureFormat;
        }
    } else {
        material->alphaBlended = diffuseA < 1.0f ? 1 : 0;
    }
    platform::Material3D& m = material->Material;
    m.diffuse = {diffuseR, diffuseG, diffuseB, alpha};
    m.ambient = m.diffuse;
    m.specular = {specularR, specularG, specularB, 1.0f};
    m.emissive = {emissiveR, emissiveG, emissiveB, 1.0f};
    m.power = power;
    // In the pool (the slot being built may be the next one to count) the handle is the index.
    if (_r3d_Material && material >= _r3d_Material &&
        material <= _r3d_Material + _r3d_MaterialCount) {
        // A record outside the pool keeps handle 0.
        material->hMaterial = std::uint32_t(material - _r3d_Material);
    }
    if (!textured) {
        return 1;
    }
    material->hasTexture = 1;
    CopyName(material->textureName, textureName);
    if (alphaMap) {
        material->hasAlphaMap = 1;
        CopyName(material->alphaMapName, alphaMapName);
    }
    int image = -1, side = 0;
    if (!_r3d_LoadTexture(&image, textureName, alphaMap ? 1 : 0, alphaMapName, &side)) {
        return 0;
    }
    auto* texels = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(image));
    const std::size_t count = std::size_t(side) * side;

    // An alpha map holding only 0 and 255 needs no blending, so the texture can be colour-keyed in
    // the opaque format. A single value in between, such as 128, keeps it blended. Mip-mapped
    // textures are left out: Shrink would average the zeroed texels into their neighbours.
    if (alphaMap && material->mipmap == 0) {
        bool keyed = true;  // the OpenGL device can always colour-key
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* t = texels + i * 4;
            if (t[3] == 0) {
                // Transparent texels all become zero, the colour that then stands for "not drawn".
                std::memset(t, 0, 4);
            } else if (t[3] != 255) {
                keyed = false;
            }
        }
        if (keyed) {
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* t = texels + i * 4;
                // Keeps dark opaque texels apart from the transparent ones after packing. With
                // format code 0, (7, 3, 7) would pack to 0 and vanish, whereas (9, 9, 9) packs to
                // 0x0841.
                if (t[3] == 255 && t[0] < 9 && t[1] < 9 && t[2] < 9) {
                    t[0] = t[1] = t[2] = 9;
                }
            }
            material->colorKeyed = 1;
            material->alphaBlended = 0;
            material->textureFormat = st.opaqueTextureFormat;
        }
    }

    platform::Device3D* dev = _r3d_Dev();
    platform::TextureId3D tex = 0;
    platform::Result3D r = dev->CreateTexture(side, material->textureFormat, material->mipmap == 1,
                                              material->colorKeyed == 1, tex);
    if (r != 0) {
        r3d_SurfaceDestroy(image);
        r3d_SetError(
            kMake,
            "_r3d_DirectDraw4->CreateSurface(&ddsd, &pMaterial->lptmpSystemTextureSurface, "
            "NULL)",
            r);
        *material = _R3D_MATERIAL{};
        return 0;
    }
    // Recorded before the levels are written, because _r3d_ReleaseMaterial finds the texture
    // through this field if a lock fails.
    material->lpSystemTextureSurface = tex;
    material->side = side;
    // Without mip-mapping only level 0 is written. Otherwise the side halves down to 1, as in 256,
    // 128 .. 1, unless the device's chain ends sooner.
    for (int level = 0, s = side; s >= 1; ++level, s /= 2) {
        platform::Lock3D lock;
        r = dev->LockTexture(tex, level, lock);
        if (r == platform::kResultNotFound && level > 0) {
            break;  // the end of the chain
        }
        if (r != 0) {
            r3d_SurfaceDestroy(image);
            r3d_SetError(kMake,
                         level > 0
                             ? "lpDDLevel->GetAttachedSurface( &ddsCaps, &lpDDNextLevel)"
                             : "pMaterial->lpTextureSurface->GetSurfaceDesc(&pMaterial->ddsd)",
                         r);
            // Has to come before the record is cleared, which would lose the texture id.
            _r3d_ReleaseMaterial(material);
            *material = _R3D_MATERIAL{};
            return 0;
        }
        Convert(texels, s, material->textureFormat, lock);
        dev->UnlockTexture(tex, level);
        if (material->mipmap == 0) {
            break;
        }
        // Overwrites the level just uploaded with the next smaller one, so it must follow Convert.
        Shrink(texels, s);
    }
    r3d_SurfaceDestroy(image);
    material->lpSystemTexture = tex;
    return 1;
}

void _r3d_ResetMaterialState() {
    g_memory = StateMemory{};
}

void _r3d_UnbindMaterialState() {
    g_memory = StateMemory{};
    if (_r3d_State().haveDevice && !_r3d_State().unavailable) {
        _r3d_Dev()->SetTexture(0);
    }
}

int r3d_SetMaterial(int materialHandle) {
    constexpr const char* fn = "r3d_SetMaterial";
    // Repeating the current material costs no device call. For the same reason, a record changed
    // in place is not sent again until the memory is reset. The sign test stops -1 from matching
    // the "no material" value.
    if (materialHandle == g_memory.current && materialHandle >= 0) {
        return 1;
    }
    if (!ValidHandle(materialHandle)) {
        r3d_SetError(fn, "Invalid Material Handle", 0);
        return 0;
    }
    if (!_r3d_DeviceReady(fn)) {
        return 0;
    }
    const _R3D_MATERIAL& m = _r3d_Material[materialHandle];
    platform::Device3D* dev = _r3d_Dev();
    // Set only after the handle and the device have been checked, so a refused call does not count
    // as current.
    g_memory.current = materialHandle;
    using platform::RenderState3D;
    // Blend states are sent only when blending switches on or off; going from one blended material
    // to another sends none of them.
    if (m.alphaBlended && !g_memory.blending) {
        dev->SetRenderState(RenderState3D::SrcBlend, platform::kBlendSrcAlpha);
        dev->SetRenderState(RenderState3D::DestBlend, platform::kBlendInvSrcAlpha);
        dev->SetRenderState(RenderState3D::AlphaBlendEnable, 1);
        g_memory.blending = true;
    } else if (!m.alphaBlended && g_memory.blending) {
        dev->SetRenderState(RenderState3D::SrcBlend, platform::kBlendOne);
        dev->SetRenderState(RenderState3D::DestBlend, platform::kBlendZero);
        dev->SetRenderState(RenderState3D::AlphaBlendEnable, 0);
        g_memory.blending = false;
    }
    if (m.colorKeyed && !g_memory.colorKey) {
        dev->SetRenderState(RenderState3D::ColorKeyEnable, 1);
        g_memory.colorKey = true;
    } else if (!m.colorKeyed && g_memory.colorKey) {
        dev->SetRenderState(RenderState3D::ColorKeyEnable, 0);
        g_memory.colorKey = false;
    }
    // An untextured material has id 0 here, which takes the previous texture off the device.
    if (m.lpSystemTexture != g_memory.texture) {
        dev->SetTexture(m.lpSystemTexture);
        g_memory.texture = m.lpSystemTexture;
    }
    // Colours are not remembered, so they are sent at every change of material.
    dev->SetMaterial(m.Material);
    return 1;
}

int r3d_SetMaterialPtr(_R3D_MATERIAL* material) {
    // Only a pointer into the counted part of the pool has an index, so a record built elsewhere
    // cannot be made current this way.
    if (!material || !_r3d_Material || material < _r3d_Material ||
        material >= _r3d_Material + _r3d_MaterialCount) {
        r3d_SetError("r3d_SetMaterial", "Invalid Material Handle", 0);
        return 0;
    }
    return r3d_SetMaterial(int(material - _r3d_Material));
}

namespace {

// The material whose texture a lock or unlock works on; none (with the error text set)
// for a bad handle or a material without a texture.
const _R3D_MATERIAL* TexturedMaterial(const char* fn, int materialHandle) {
    if (!ValidHandle(materialHandle)) {
        r3d_SetError(fn, "Invalid Material Handle", 0);
        return nullptr;
    }
    const _R3D_MATERIAL& m = _r3d_Material[materialHandle];
    // Both are tested because releasing a material zeroes the id but leaves hasTexture set.
    if (!m.hasTexture || !m.lpSystemTextureSurface) {
        r3d_SetError(fn, "No texture in material!", 0);
        return nullptr;
    }
    return &m;
}

}  // namespace

// Gives direct access to level 0 until r3d_TextureAnimateSurfaceUnlock is called for the same
// handle. Any output pointer may be null. Side and format are written before the lock and so are
// set even if it fails; bits and pitch are set only on success.
int r3d_TextureAnimateSurfaceLock(int materialHandle, int* side, int* textureFormat, void** bits,
                                  int* pitch) {
    constexpr const char* fn = "r3d_TextureAnimateSurfaceLock";
    const _R3D_MATERIAL* material = TexturedMaterial(fn, materialHandle);
    if (!material) {
        return 0;
    }
    const _R3D_MATERIAL& m = *material;
    // Only level 0 would be rewritten, leaving the smaller levels with the old picture.
    if (m.mipmap) {
        r3d_SetError(fn, "Not allowed to lock mip-map texture surfaces!", 0);
        return 0;
    }
    if (side) {
        *side = m.side;
    }
    if (textureFormat) {
        *textureFormat = m.textureFormat;
    }
    platform::Lock3D lock;
    platform::Result3D r = _r3d_Dev()->LockTexture(m.lpSystemTextureSurface, 0, lock);
    if (r != 0) {
        r3d_SetError(fn, "pMaterial->lpSystemTextureSurface->Lock()", r);
        return 0;
    }
    if (bits) {
        *bits = lock.bits;
    }
    if (pitch) {
        *pitch = lock.pitch;
    }
    return 1;
}

int r3d_TextureAnimateSurfaceUnlock(int materialHandle) {
    const _R3D_MATERIAL* m = TexturedMaterial("r3d_TextureAnimateSurfaceUnlock", materialHandle);
    if (!m) {
        return 0;
    }
    _r3d_Dev()->UnlockTexture(m->lpSystemTextureSurface, 0);
    return 1;
}
