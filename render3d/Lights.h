#pragma once
// The 3D layer's one directional light and its ambient light, and pre-lighting: baking the
// directional light into a model's vertex colours so that the device draws it unlit.
//
// The light's location and colour and the ambient colour live in the device layer's state
// (device creation applies them again after every re-creation).

// The light shines from (x, y, z) toward the origin; the stored location is normalised (a
// zero-length location keeps the previous one). 1, or 0 with the error text when the
// device refuses the light (the values are stored all the same).
int r3d_SetLightLocationColor(float x, float y, float z, float red, float green, float blue);

// Stores the ambient colour and sets the device's ambient state to 0xFF000000 | R << 16 |
// G << 8 | B with each channel trunc(value x 255), unclamped. 1 or 0 as above.
int r3d_LightSetAmbient(float red, float green, float blue);

// Rewrites a model's vertices in the pre-lit layout with the light of this moment: per
// vertex A << 24 | R << 16 | G << 8 | B from the material's diffuse colour (half of it, plus
// half times max(0, n . L), times the light colour), or the emissive colour when that is
// not black. A model pre-lit already is left as it is. 1; 0 for a bad handle (no text).
int r3d_Prelight3DModel(int model);

// The packed colour of one vertex, as r3d_Prelight3DModel computes it.
unsigned _r3d_PrelightColor(const float diffuse[4], const float emissive[3], const float normal[3],
                            const float lightLocation[3], const float lightColor[3]);
