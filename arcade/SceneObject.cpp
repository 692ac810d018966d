// Scene objects: motion modes, the mouse pointer and the link buttons.
#include "arcade/SceneObject.h"

#include <cmath>
#include <cstdint>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/FrameLoop.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/ScreenConfig.h"
#include "arcade/TextEffect.h"
#include "platform/Clock.h"
#include "platform/Window.h"

float MouseX = 0.0f, MouseY = 0.0f;
std::uint32_t LastMenuLinkTime = 0;

namespace {

SceneObjectHooks hooks;

constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kRippleStep = 0.0062831854f;
constexpr std::uint32_t kMenuLinkRepeat = 1000;
constexpr int kLeftClick = 1;

bool ReadCursor(int& x, int& y) {
    if (hooks.cursor)
        return hooks.cursor(x, y);
    const platform::MouseState mouse = platform::GetMouseState();
    x = mouse.x;
    y = mouse.y;
    return true;
}

float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay below
    // the limit.
    return a >= 360.0f ? 0.0f : a;
}

bool InRegistry(int model) {
    return model >= 0 && model < ModelRegistryCount;
}

void PlayPing() {
    if (SampleEntry* ping = FindSample("ping.ogg"))
        ping->Play();
}

// Every text goes, then the confirmation flies in from the right and out to the left.
void ShowConfirmation(const char* text) {
    TextList.Clear();
    TextList.InsertBeforeCurrent();
    TextList.current->Setup(text, "default", "RIGHT", "LEFT", "NONE", 250, 250, 0, 800, "SQUARED",
                            "SQUARED", "NONE", "", "", "", 0.0f, -5.5f, 0);
}

struct CycleStep {
    std::int32_t from, to;
    const char* text;
};

void CycleVolume(std::int32_t& volume, const CycleStep (&steps)[4], const char* otherText) {
    PlayPing();
    // A volume that matches no step keeps its value, and the fallback text is shown.
    const char* text = otherText;
    for (const CycleStep& step : steps) {
        if (volume == step.from) {
            volume = step.to;
            text = step.text;
            // Each step's target is the next step's start, so without this break a sound volume of
            // 45 would run through 1, 10 and 25 back to 45.
            break;
        }
    }
    SetVolumes(static_cast<float>(MusicVolume), static_cast<float>(SoundVolume), 1.0f);
    ShowConfirmation(text);
}

void CycleDifficultyLink() {
    PlayPing();
    if (DifficultyFactor == kDifficultyNormal) {
        DifficultyFactor = kDifficultyHard;
        ShowConfirmation("DIFFICULTY` HARD");
    } else if (DifficultyFactor == kDifficultyHard) {
        DifficultyFactor = kDifficultyEasy;
        ShowConfirmation("DIFFICULTY` EASY  ");
    } else if (DifficultyFactor == kDifficultyEasy) {
        DifficultyFactor = kDifficultyNormal;
        ShowConfirmation("DIFFICULTY` NORMAL");
    }
}

void MenuLink() {
    const std::uint32_t now = platform::TimeMs();
    // The signed difference stays right when the millisecond count wraps. With a last time of
    // 5000, an activation at 5800 gives -200 and only sets escape, while one at 6500 gives 500 and
    // also sets AtHome.
    if (LastMenuLinkTime != 0 &&
        static_cast<std::int32_t>(now - (LastMenuLinkTime + kMenuLinkRepeat)) > 0) {
        AtHome = 1;
        ControlState.escape = 1;
        return;
    }
    ControlState.escape = 1;
    LastMenuLinkTime = now;
}

// The link's action; 0 when it asks to leave the program.
int RunLink(int link) {
    static constexpr CycleStep kSoundSteps[4] = {{45, 1, "SOUND VOLUME` QUIET"},
                                                 {1, 10, "SOUND VOLUME` LOW"},
                                                 {10, 25, "SOUND VOLUME` MEDIUM"},
                                                 {25, 45, "SOUND VOLUME` HIGH"}};
    static constexpr CycleStep kMusicSteps[4] = {{90, 1, "MUSIC VOLUME` QUIET"},
                                                 {1, 25, "MUSIC VOLUME` LOW"},
                                                 {25, 50, "MUSIC VOLUME` MEDIUM"},
                                                 {50, 90, "MUSIC VOLUME` HIGH"}};
    switch (link) {
        case LINK_TO_PACKS:
            ControlState.start = 1;
            break;
        case LINK_TO_MENU:
            MenuLink();
            break;
        case LINK_VOLUME_UP:
            CycleVolume(SoundVolume, kSoundSteps, "SOUND VOLUME` MEDIUM");
            break;
        case LINK_MUSIC_UP:
            CycleVolume(MusicVolume, kMusicSteps, "MUSIC VOLUME` MEDIUM");
            break;
        case LINK_TO_HS:
            PlayPing();
            SetNextConfigName(kHighScoresConfigName);
            ControlState.start = 1;
            break;
        case LINK_DIFFICULTY:
            CycleDifficultyLink();
            break;
        // Listed so that it does not reach the default branch, which would mark its value as a
        // key.
        case LINK_MORE_GAMES:
            break;
        case LINK_EXIT:
            AtHome = 1;
            ControlState.escape = 1;
            ExitRequested = 1;
            // This 0 travels through TickSceneObject to TickSceneObjects, which ends its walk.
            return 0;
        default:
            // No action of its own (LINK_TO_GAME, the volume-down links, pack models): the
            // value is marked as a pressed key code, within the table.
            MarkKeyDown(link);
            break;
    }
    return 1;
}

// The pointer's arena position from the cursor; false when the cursor is outside the window.
bool PointerPosition(float& mx, float& my) {
    int cx = 0, cy = 0;
    if (!ReadCursor(cx, cy))
        return false;
    float width = static_cast<float>(ScreenWidth);
    float height = static_cast<float>(ScreenHeight);
    if (IsWindowed) {
        // The window shows the back buffer scaled to its client area.
        const int w = WindowRect.right - WindowRect.left;
        const int h = WindowRect.bottom - WindowRect.top;
        // A cursor on pixel 0 counts as outside, and a client area with no size rejects every
        // position. Full screen makes no such test.
        if (!(cx > 0 && cx < w && cy > 0 && cy < h))
            return false;
        width = static_cast<float>(w);
        height = static_cast<float>(h);
    }
    if (width <= 0.0f || height <= 0.0f)
        return false;
    // In an 800 by 600 window, cursor (600, 150) gives x = 0.25 * 15.347 = 3.84 and y = 0.25 *
    // 11.549 = 2.89; the minus sign is there because cursor y grows downward and arena y upward.
    mx = (static_cast<float>(cx) / width - 0.5f) * kArenaWidth;
    my = -(static_cast<float>(cy) / height - 0.5f) * kArenaHeight;
    return true;
}

}  // namespace

int GameObject::TickSceneObject() {
    *posX += speed[0];
    *posY += speed[1];
    for (int i = 0; i < 3; ++i) angle[i] = WrapDegrees(angle[i] + angleSpeed[i]);
    // Rebuilt from the angles every tick, so rounding errors do not pile up in the matrix.
    Identity3x3(matrix);

    // Orbit: x and z come straight from the angle, replacing the x step above, around x 0 and z
    // temp1[2]. Both this mode and the ripple return early, so they get no rotation and no pointer
    // or link handling.
    if (sinus == 1.0f) {
        *posX = std::cos(angle[2]) * radius;
        *posZ = std::sin(angle[2]) * radius + temp1[2];
        return 1;
    }
    if (sinus == 2.0f) {
        tickCount += 2;
        // Both remainders wrap on whole turns, so the surface does not jump: 9000 / 3 *
        // kRippleStep is three turns and 3000 / 3 * kRippleStep is one.
        const float t1 = static_cast<float>(tickCount % 9000);
        const float t2 = static_cast<float>(tickCount % 3000);
        MovePartVertices(*this, [t1, t2](_R3D_VERTEX& v, const _R3D_VERTEX& rest) {
            v.z = rest.z + 0.2f * std::sin(t1 / 3.0f * kRippleStep + 2.5f * rest.x) +
                  0.2f * std::sin(t2 / 3.0f * kRippleStep + rest.y);
        });
        return 1;
    }
    if (angle[1] != 0.0f)
        r3d_MatrixRotateAxis(&matrix, 0.0f, 1.0f, 0.0f, angle[1] * kDegreesToRadians);
    if (angle[2] != 0.0f)
        r3d_MatrixRotateAxis(&matrix, 0.0f, 0.0f, 1.0f, angle[2] * kDegreesToRadians);
    if (angle[0] != 0.0f)
        r3d_MatrixRotateAxis(&matrix, 1.0f, 0.0f, 0.0f, angle[0] * kDegreesToRadians);

    if (pointer != 0) {
        ++tickCount;
        float mx = 0.0f, my = 0.0f;
        if (!PointerPosition(mx, my)) {
            // 20 lies beyond the arena's half width of about 7.67, so links inside it lose the
            // hover; MouseY keeps its last value.
            MouseX = kMouseOutside;
            *posX = *posY = kMouseOutside;
            return 1;
        }
        // Links compare against the full position, while the object itself takes the average with
        // a box edge: mx 4 and boxMax[0] 1 place it at 2.5.
        MouseX = mx;
        MouseY = my;
        *posX = (mx + boxMax[0]) / 2.0f;
        *posY = (my + boxMin[1]) / 2.0f;
        return 1;
    }

    if (link == 0)
        return 1;
    // An object without a registry entry has no scale to hover with.
    bool over = false;
    if (InRegistry(model)) {
        // With x 2, scale 0.5 and a box from -1 to 1, the pointer must lie strictly between 1.5
        // and 2.5.
        const float s = ModelRegistry[model].loadScale;
        over = *posX + s * boxMin[0] < MouseX && MouseX < *posX + s * boxMax[0] &&
               *posY + s * boxMin[1] < MouseY && MouseY < *posY + s * boxMax[1];
    }
    bool activated = false;
    if (over) {
        // over is true only for a registered model, so the index holds. The factor belongs to the
        // registry entry, so objects with the same model swell together.
        if (ModelRegistry[model].scaleFactor < kHoverSwellLimit)
            ScaleModel(model, kHoverSwell, 0.0f);
        highlight = 1;
        // Escape acts as a click on the link under the pointer.
        activated = KeyPressedOnce(kLeftClick) || ControlState.escape != 0;
    } else if ((link == LINK_TO_MENU || link == LINK_EXIT) && ControlState.escape != 0) {
        // Menu and exit links answer escape from anywhere; highlight and size stay as they are.
        activated = true;
    } else {
        if (InRegistry(model) && ModelRegistry[model].scaleFactor > 1.0f)
            ScaleModel(model, kHoverShrink, 0.0f);
        highlight = 0;
    }
    return activated ? RunLink(link) : 1;
}

int TickSceneObjects() {
    // Links ahead of the pointer object in the list still test the mouse position of the previous
    // tick.
    for (GameObject* object = SceneObjectList.first; object != nullptr; object = object->next) {
        if (object->TickSceneObject() == 0) {
            SceneObjectList.GoHead();
            return 0;
        }
    }
    SceneObjectList.GoHead();
    return 1;
}

void SetSceneObjectHooks(const SceneObjectHooks& newHooks) {
    hooks = newHooks;
}

void ResetSceneObjects() {
    MouseX = MouseY = 0.0f;
    LastMenuLinkTime = 0;
    hooks = SceneObjectHooks{};
}
