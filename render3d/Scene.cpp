/*
 * Draws models between a begin and an end call, with alpha-blended triangles held back and sorted
 * by depth. r3d_RenderBegin stores the camera position and sets the view, r3d_Render3DModel draws
 * each component or copies its triangles into a static table, and r3d_RenderEnd sorts and draws
 * that table, runs the callback and ends the scene. The three share g_scene and the table's fill
 * count, so they must run in that order.
 */
#include "render3d/Scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"

namespace {

struct SceneState {
    // Position taken by r3d_RenderBegin. SetWorld and Deferred both work relative to it, so it
    // must not change while a scene has deferred triangles.
    float camera[3] = {0, 0, 0};
    int triangles = 0;
    // Nonzero draws blended components at once, in the order the models are submitted, instead of
    // deferring them.
    int immediateAlpha = 0;
    R3dRenderEndCallback callback = nullptr;
    R3dDebugSink sink = nullptr;
};
SceneState g_scene;

// The deferral table is static: no allocation per frame.
_R3D_ALPHAPOLY g_alphaPolys[_R3D_MAXALPHAPOLYS];
// The sort moves these indices and leaves the much larger triangle records where they are. The
// keys stay in table order too and are read through the indices.
int g_alphaOrder[_R3D_MAXALPHAPOLYS];
float g_alphaKeys[_R3D_MAXALPHAPOLYS];
int _r3d_AlphaPolyIndex = 0;

constexpr const char* kTooMany =
    "_r3d_AlphaPolyIndex>=_R3D_MAXALPHAPOLYS\n\nToo many alpha polygons between\n"
    "r3d_RenderBegin() and r3d_RenderEnd()";

// Returns 0 so that a caller can set the error text and leave with its failure result in one
// statement.
int Fail(const char* function, const char* message, std::uint32_t code = 0) {
    r3d_SetError(function, message, code);
    return 0;
}

void Debug(const char* line) {
    if (g_scene.sink) {
        g_scene.sink(line);
        return;
    }
    // The environment is read once, at the first line that finds no sink; later changes to the
    // variable have no effect.
    static const bool enabled = [] {
        const char* v = std::getenv("R3D_DEBUG");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    if (enabled) {
        std::fputs(line, stderr);
    }
}

void SetWorld(const _R3D_MATRIX& matrix) {
    R3dDeviceState& s = _r3d_State();
    _r3d_WorldMatrix(matrix, g_scene.camera, s.world);
    _r3d_Dev()->SetTransform(platform::Transform3D::World, s.world);
}

// The same vertex bytes are read in one of two layouts, chosen by preLit, so _R3D_VERTEX has to
// match both device vertex types in size and field positions.
void Draw(const _R3D_VERTEX* vertices, int vertexCount, const std::uint16_t* indices,
          int indexCount, bool preLit) {
    platform::Device3D* dev = _r3d_Dev();
    const std::span<const std::uint16_t> idx(indices, std::size_t(indexCount));
    if (preLit) {
        dev->DrawIndexed(std::span<const platform::PrelitVertex3D>(
                             reinterpret_cast<const platform::PrelitVertex3D*>(vertices),
                             std::size_t(vertexCount)),
                         idx);
    } else {
        dev->DrawIndexed(
            std::span<const platform::LitVertex3D>(
                reinterpret_cast<const platform::LitVertex3D*>(vertices), std::size_t(vertexCount)),
            idx);
    }
}

// The vertex moved into camera-relative world space.
_R3D_VERTEX Deferred(const _R3D_VERTEX& in, const _R3D_MATRIX& m, bool preLit) {
    _R3D_VERTEX out;
    std::memcpy(&out, &in, sizeof out);  // the words after the position, bit for bit
    // R p + (position - camera): the offset first, so positions far from the origin keep
    // their precision, as the world matrix of a drawn model does.
    const float p[3] = {in.x, in.y, in.z};
    float r[3];
    _r3d_MatrixRotateVector(m, p, r);
    out.x = r[0] + (m.px - g_scene.camera[0]);
    out.y = r[1] + (m.py - g_scene.camera[1]);
    out.z = r[2] + (m.pz - g_scene.camera[2]);
    // A normal is a direction, so it takes the rotation without the offset. In a pre-lit vertex
    // these words are not a normal, and rotating them would spoil the copy made above.
    if (!preLit) {
        const float n[3] = {in.nx, in.ny, in.nz};
        float rn[3];
        _r3d_MatrixRotateVector(m, n, rn);
        out.nx = rn[0], out.ny = rn[1], out.nz = rn[2];
    }
    return out;
}

}  // namespace

int _r3d_AlphaPolyCount() {
    return _r3d_AlphaPolyIndex;
}

const _R3D_ALPHAPOLY* _r3d_AlphaPolys() {
    return g_alphaPolys;
}

int _r3d_SceneTriangleCount() {
    return g_scene.triangles;
}

// The render-end callback and the debug sink are left in place.
void _r3d_ResetScene() {
    g_scene.triangles = 0;
    g_scene.immediateAlpha = 0;
    g_scene.camera[0] = g_scene.camera[1] = g_scene.camera[2] = 0;
    _r3d_AlphaPolyIndex = 0;
}

void _r3d_SetDebugSink(R3dDebugSink sink) {
    g_scene.sink = sink;
}

int r3d_SetRenderEndCallback(R3dRenderEndCallback callback) {
    g_scene.callback = callback;
    return 1;
}

void r3d_SetImmediateAlpha(int flag) {
    g_scene.immediateAlpha = flag;
}

// From 100 the gaps run 76, 58, 44, 33, 25, 19, 14, 11 (raised from 10), 8, 6, 4, 3, 2, 1. The gap
// can't stick at 11, since 11 gives 8.
int _r3d_CombSortGap(int gap) {
    gap = gap * 10 / 13;
    if (gap == 9 || gap == 10) {
        return 11;
    }
    return gap < 1 ? 1 : gap;
}

// Passes with a wide gap carry far-off entries quickly towards their place. Once the gap is 1 the
// loop runs until a pass makes no swap, and that last pass is what proves the order. Only order is
// changed; keys is indexed through it and must cover every index it holds.
int _r3d_CombSort(int* order, const float* keys, int count) {
    int gap = count;
    int passes = 0;
    bool swapped = true;
    while (gap > 1 || swapped) {
        gap = _r3d_CombSortGap(gap);
        swapped = false;
        for (int i = 0; i + gap < count; ++i) {
            // Strictly greater: swapping equal keys would keep swapped true at gap 1 and the loop
            // would not end.
            if (keys[order[i + gap]] > keys[order[i]]) {
                const int t = order[i];
                order[i] = order[i + gap];
                order[i + gap] = t;
                swapped = true;
            }
        }
        ++passes;
    }
    return passes;
}

int r3d_RenderBegin(const _R3D_MATRIX* camera) {
    constexpr const char* fn = "r3d_RenderBegin";
    _r3d_InstallModelHooks();
    // Cleared before the checks, so even a refused call drops triangles left over from an earlier
    // scene.
    g_scene.triangles = 0;
    _r3d_AlphaPolyIndex = 0;
    R3dDeviceState& s = _r3d_State();
    if (s.mode2D) {
        return Fail(fn,
                    "Not allowed to call r3d_RenderBegin within an r3d_2DBegin() and r3d_2DEnd() "
                    "pair.");
    }
    if (!camera) {
        return Fail(fn, "Invalid Matrix Pointer");
    }
    if (!_r3d_DeviceReady(fn)) {
        return 0;
    }
    platform::Device3D* dev = _r3d_Dev();
    if (const platform::Result3D r = dev->BeginScene(); r != 0) {
        return Fail(fn, "_r3d_Device->BeginScene()", r);
    }
    // Set only after the device has accepted the scene, because r3d_SetMatrix relies on it.
    s.sceneOpen = true;
    g_scene.camera[0] = camera->px;
    g_scene.camera[1] = camera->py;
    g_scene.camera[2] = camera->pz;
    _r3d_ViewMatrix(*camera, s.view);
    dev->SetTransform(platform::Transform3D::View, s.view);
    return 1;
}

int r3d_SetMatrix(const _R3D_MATRIX* matrix) {
    constexpr const char* fn = "r3d_SetMatrix";
    if (!_r3d_State().sceneOpen) {
        return Fail(
            fn, "Can not call r3d_SetMatrix outside\nof an RenderBegin() and RenderEnd()\npair!");
    }
    if (!matrix) {
        return Fail(fn, "Invalid Matrix Pointer");
    }
    SetWorld(*matrix);
    return 1;
}

int r3d_Render3DModel(int model, const _R3D_MATRIX* matrix) {
    constexpr const char* fn = "r3d_Render3DModel";
    if (!_r3d_Model || model < 0 || model >= _r3d_ModelCount) {
        return Fail(fn, "Invalid Model Handle");
    }
    if (!matrix) {
        return Fail(fn, "Invalid Matrix Pointer");
    }
    if (!_r3d_DeviceReady(fn)) {
        return 0;
    }
    SetWorld(*matrix);
    const _R3D_MODEL& m = _r3d_Model[model];
    const bool preLit = m.preLit != 0;
    for (int c = 0; c < m.componentCount; ++c) {
        const _R3D_MODELCOMPONENT& comp = _r3d_ModelComponent[m.firstComponent + c];
        const int triangles = comp.indexCount / 3;
        g_scene.triangles += triangles;
        _R3D_MATERIAL* material = comp.material;
        if (!material) {
            continue;  // its material was never made
        }
        if (material->alphaBlended && !g_scene.immediateAlpha) {
            // The material's position in the _r3d_Material array serves as its handle;
            // r3d_RenderEnd gives it back to r3d_SetMaterial.
            const int handle = int(material - _r3d_Material);
            for (int t = 0; t < triangles; ++t) {
                // Catches a call made when an earlier one has already filled the table, before
                // anything is written past its end.
                if (_r3d_AlphaPolyIndex >= _R3D_MAXALPHAPOLYS) {
                    return Fail(fn, kTooMany);
                }
                _R3D_ALPHAPOLY& poly = g_alphaPolys[_r3d_AlphaPolyIndex];
                for (int k = 0; k < 3; ++k) {
                    // The vertices are transformed now because the caller's matrix is not kept
                    // until the end of the scene. Triangle t = 2 uses indices 6, 7 and 8.
                    poly.v[k] = Deferred(comp.vertices[comp.indices[t * 3 + k]], *matrix, preLit);
                }
                poly.preLit = m.preLit;
                poly.material = handle;
                // Storing the triangle in slot 5999 brings the index to 6000 and already counts as
                // failure. That triangle stays in the table and is still drawn by r3d_RenderEnd,
                // but the rest of this model is skipped.
                if (++_r3d_AlphaPolyIndex >= _R3D_MAXALPHAPOLYS) {
                    return Fail(fn, kTooMany);
                }
            }
            continue;
        }
        r3d_SetMaterialPtr(material);
        Draw(comp.vertices, comp.vertexCount, comp.indices, comp.indexCount, preLit);
    }
    return 1;
}

int r3d_RenderEnd(int* triangleCountOut) {
    constexpr const char* fn = "r3d_RenderEnd";
    R3dDeviceState& s = _r3d_State();
    // Without a ready device nothing is drawn, the callback doesn't run and triangleCountOut is
    // not written.
    if (!_r3d_DeviceReady(fn)) {
        s.sceneOpen = false;
        return 0;
    }
    // Kept in a local because the index is zeroed before the limit check at the end.
    const int count = _r3d_AlphaPolyIndex;
    if (count > 0) {
        char line[48];
        std::snprintf(line, sizeof line, "alpha polygons: %d\n", count);
        Debug(line);
        for (int i = 0; i < count; ++i) {
            g_alphaOrder[i] = i;
            // The key is the camera-relative z of the first vertex alone. Keys 5, 40 and 12 give
            // the drawing order 1, 2, 0.
            g_alphaKeys[i] = g_alphaPolys[i].v[0].z;
        }
        _r3d_CombSort(g_alphaOrder, g_alphaKeys, count);
        _R3D_MATRIX identity;
        r3d_MatrixIdentity(&identity);
        // The deferred vertices already have the camera position taken off. Placing the identity
        // at the camera makes the subtraction in SetWorld cancel out, so they are not shifted
        // twice: a camera at x = 10 gives 10 - 10 = 0.
        identity.px = g_scene.camera[0];
        identity.py = g_scene.camera[1];
        identity.pz = g_scene.camera[2];
        SetWorld(identity);
        static constexpr std::uint16_t kTriangle[3] = {0, 1, 2};
        for (int i = 0; i < count; ++i) {
            const _R3D_ALPHAPOLY& poly = g_alphaPolys[g_alphaOrder[i]];
            r3d_SetMaterial(poly.material);
            Draw(poly.v, 3, kTriangle, 3, poly.preLit != 0);
        }
    }
    _r3d_AlphaPolyIndex = 0;
    // The table has already been drawn, so blended components that the callback renders appear
    // only with the immediate-alpha flag on.
    if (g_scene.callback) {
        g_scene.callback();
    }
    // Written after the callback, so models it renders are counted as well.
    if (triangleCountOut) {
        *triangleCountOut = g_scene.triangles;
    }
    if (const platform::Result3D r = _r3d_Dev()->EndScene(); r != 0) {
        return Fail(fn, "_r3d_Device->EndScene()", r);
    }
    s.sceneOpen = false;
    if (count >= _R3D_MAXALPHAPOLYS) {
        return Fail("r3d_RenderEnd()", kTooMany);
    }
    return 1;
}
