#include "arcade/Starfield.h"

#include <string>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/GameObject.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "render3d/ErrorText.h"
#include "render3d/Scene.h"

Star Stars[kStarCount];
float StarSpeed = 0.0f;
int StarModel = 0;

namespace {

constexpr float kArenaHalfHeight = 5.774741f;
constexpr float kFieldScale = 0.2f;
constexpr int kSpreadX = 1534;  // hundredths of the field's width at depth 1 / 0.2
constexpr int kSpreadY = 1154;
constexpr float kNearestDepth = 126.0f;

bool drawFailureLogged = false;

}  // namespace

void ResetStarDrawLog() {
    drawFailureLogged = false;
}

void InitStars() {
    for (int i = 0; i < kStarCount; ++i) {
        Star& star = Stars[i];
        if (i == 0 && HighDetail) {
            star = {0.0f, 0.0f, kPlasmaDepth, 1};
            continue;
        }
        star.z = kNearestDepth - float(i);
        star.x = float(RuntimeRand() % kSpreadX - kSpreadX / 2) * 0.01f * star.z * kFieldScale;
        star.y = float(RuntimeRand() % kSpreadY - kSpreadY / 2) * 0.01f * star.z * kFieldScale;
        star.plasma = 0;
    }
    StarSpeed = kStarSpeed;
}

void DrawStars() {
    // Registry indices are handed out afresh with every screen configuration, so the star
    // model is looked up at each draw, like the plasma model.
    StarModel = FindModel("star_model");
    const int plasmaModel = FindModel("plasma1");
    // Every star is drawn relative to the camera the scene was begun with.
    r3d_SetMatrix(&CameraMatrix);
    for (Star& star : Stars) {
        if (!star.plasma) {
            star.y += float(FrameTicks) * StarSpeed;
            if (star.y < star.z * -kArenaHalfHeight * kFieldScale) {
                star.y = star.z * kArenaHalfHeight * kFieldScale;
            }
        }
        const int handle = RegisteredModelHandle(star.plasma ? plasmaModel : StarModel);
        if (handle < 0) {
            continue;  // the configuration has no such model: nothing to draw
        }
        _R3D_MATRIX matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, star.x, star.y, star.z};
        if (!r3d_Render3DModel(handle, &matrix)) {
            // Once, not a box per star per frame.
            if (!drawFailureLogged) {
                drawFailureLogged = true;
                LogWarning((std::string("Star draw failed: ") + r3d_GetErrorText() + "\n").c_str());
            }
            continue;
        }
        ++PolygonCount;
    }
}
