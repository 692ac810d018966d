/*
 * Keeps the directional and ambient light, passes them to the device and can bake the directional
 * one into vertex colours. Both setters store their values first and then talk to the device only
 * if it is usable, which lets device creation pick up whatever was set earlier. Pre-lighting works
 * from the stored location and colour, so it needs no device call, and the ambient colour plays no
 * part in it.
 */
#include "render3d/Lights.h"

#include <cmath>
#include <cstdint>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"
#include "render3d/ModelList.h"

namespace {

// trunc(value x 255) placed at a shift; out-of-range values spill into the neighbouring
// bytes, as the packing has always done.
std::uint32_t Channel(float value, int shift) {
    const float scaled = value * 255.0f;
    // Beyond the 32-bit range (or NaN) no truncation is defined; such values give 0.
    const std::int32_t t =
        scaled > -2147483648.0f && scaled < 2147483648.0f ? std::int32_t(scaled) : 0;
    // Converted to unsigned before the shift, so a negative value shifts as its bit pattern: -1
    // sets every bit from the shift upwards.
    return std::uint32_t(t) << shift;
}

}  // namespace

int r3d_SetLightLocationColor(float x, float y, float z, float red, float green, float blue) {
    R3dDeviceState& s = _r3d_State();
    const float length = std::sqrt(x * x + y * y + z * z);
    // Zero, infinite and NaN lengths skip the division and keep the old direction, while the
    // colour below still changes. (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8).
    if (length > 0.0f && std::isfinite(length)) {
        s.lightLocation[0] = x / length;
        s.lightLocation[1] = y / length;
        s.lightLocation[2] = z / length;
    }
    s.lightColor[0] = red;
    s.lightColor[1] = green;
    s.lightColor[2] = blue;
    if (!s.haveLight || s.unavailable) {
        return 1;  // device creation sets the stored light
    }
    platform::Light3D light;
    light.color = {red, green, blue, 0.0f};
    // The stored vector points from the origin to the light; the device takes the direction in
    // which the light travels, hence the signs.
    light.dirX = -s.lightLocation[0];
    light.dirY = -s.lightLocation[1];
    light.dirZ = -s.lightLocation[2];
    if (const platform::Result3D r = _r3d_Dev()->SetLight(light); r != 0) {
        r3d_SetError("r3d_SetLightLocationColor", "_r3d_Light->SetLight((D3DLIGHT *)&light)", r);
        return 0;
    }
    return 1;
}

int r3d_LightSetAmbient(float red, float green, float blue) {
    _r3d_AmbientR = red;
    _r3d_AmbientG = green;
    _r3d_AmbientB = blue;
    const R3dDeviceState& s = _r3d_State();
    if (!s.haveDevice || s.unavailable) {
        return 1;  // device creation sets the stored ambient colour
    }
    // For (0.5, 0, 1) the channels are 127, 0 and 255, giving 0xFF7F00FF. A green of 2.0 becomes
    // 0x1FE, whose top bit lands in the lowest bit of red.
    const std::uint32_t color =
        0xFF000000u | Channel(red, 16) | Channel(green, 8) | Channel(blue, 0);
    if (const platform::Result3D r =
            _r3d_Dev()->SetLightState(platform::LightState3D::Ambient, color);
        r != 0) {
        r3d_SetError("r3d_LightSetAmbient",
                     "_r3d_Device->SetLightState( D3DLIGHTSTATE_AMBIENT, "
                     "(D3DCOLOR)D3DRGBA(r,g,b,1.0F) )",
                     r);
        return 0;
    }
    return 1;
}

unsigned _r3d_PrelightColor(const float diffuse[4], const float emissive[3], const float normal[3],
                            const float lightLocation[3], const float lightColor[3]) {
    float rgb[3];
    if (emissive[0] + emissive[1] + emissive[2] == 0.0f) {
        float d = normal[0] * lightLocation[0] + normal[1] * lightLocation[1] +
                  normal[2] * lightLocation[2];
        // A surface facing away gets no directional share but keeps the constant half. With
        // diffuse 1 and white light, d = 0 gives 127, d = 0.5 gives 0.75 and so 191, and d = 1
        // gives 255.
        if (d < 0.0f) {
            d = 0.0f;
        }
        for (int i = 0; i < 3; ++i) {
            const float half = diffuse[i] * 0.5f;
            rgb[i] = (half + (diffuse[i] - half) * d) * lightColor[i];
        }
    } else {
        // Emissive colour replaces the lit colour completely: neither the normal nor the light
        // colour affects it. Alpha comes from the diffuse colour in both cases.
        rgb[0] = emissive[0], rgb[1] = emissive[1], rgb[2] = emissive[2];
    }
    return Channel(diffuse[3], 24) | Channel(rgb[0], 16) | Channel(rgb[1], 8) | Channel(rgb[2], 0);
}

int r3d_Prelight3DModel(int model) {
    if (!_r3d_Model || model < 0 || model >= _r3d_ModelCount) {
        return 0;
    }
    _R3D_MODEL& m = _r3d_Model[model];
    // Pre-lit already: the normals are gone, and reading the colour words as normals would
    // give garbage. Recovery code calls this again after every frame-buffer re-creation.
    if (m.preLit) {
        return 1;
    }
    const R3dDeviceState& s = _r3d_State();
    for (int c = 0; c < m.componentCount; ++c) {
        _R3D_MODELCOMPONENT& comp = _r3d_ModelComponent[m.firstComponent + c];
        if (!comp.material) {
            continue;
        }
        const platform::Material3D& mat = comp.material->Material;
        const float diffuse[4] = {mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, mat.diffuse.a};
        const float emissive[3] = {mat.emissive.r, mat.emissive.g, mat.emissive.b};
        for (int v = 0; v < comp.vertexCount; ++v) {
            _R3D_VERTEX& vertex = comp.vertices[v];
            // Copied out before the call below rewrites this same vertex in the pre-lit layout,
            // which does not keep the normal. Later light changes therefore cannot reach a baked
            // model.
            const float normal[3] = {vertex.nx, vertex.ny, vertex.nz};
            _r3d_SetPrelitVertex(vertex, _r3d_PrelightColor(diffuse, emissive, normal,
                                                            s.lightLocation, s.lightColor));
        }
    }
    m.preLit = 1;
    return 1;
}
