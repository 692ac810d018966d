/*
 * Keeps a snapshot of the keyboard and up to two joysticks, read through a replaceable backend.
 * InitInput chooses the backend, clears the state and opens the devices; each PollInput call then
 * refreshes the shared arrays that the query functions read. Key presses are changes against the
 * previous poll, so they stand until the next PollInput or ClearPressedKeys. AcquireInput takes or
 * gives up the mouse and joysticks.
 */
#include "Engine/Input.h"

#include <cstring>

#include "Engine/Graphics/Graphics.h"
#include "Engine/Log.h"
#include "platform/MessageBox.h"

using platform::DD_OK;
using platform::DxResult;

std::uint8_t KeyState[256];
std::uint8_t KeyPressed[256];
std::uint8_t PrevKeyState[256];
std::uint32_t InputFrame = 0;
JoystickRecord Joysticks[2];
int JoystickCount = 0;
int JoystickFound = 0;
int GameJoystick = 0;

namespace {

std::unique_ptr<platform::InputBackend> g_backend;
std::unique_ptr<platform::InputBackend> g_nextBackend;

// A mouse that stays lost is re-read this often, then the frame's poll stops.
constexpr int kMouseRetries = 3;

void ZeroJoysticks() {
    for (JoystickRecord& j : Joysticks) {
        j = JoystickRecord{};
        // -1 marks a slot without a device, since 0 is a valid device index.
        j.device = -1;
    }
    JoystickCount = 0;
    JoystickFound = 0;
}

}  // namespace

void SetInputBackendForNextInit(std::unique_ptr<platform::InputBackend> backend) {
    g_nextBackend = std::move(backend);
}

int InitInput(int exclusive) {
    LogPrint("\nInit input devices...\n");
    // The move empties g_nextBackend, so an installed backend serves one init and the following
    // one goes back to SDL.
    g_backend = g_nextBackend ? std::move(g_nextBackend) : platform::CreateSdlInputBackend();
    std::memset(KeyState, 0, sizeof KeyState);
    std::memset(KeyPressed, 0, sizeof KeyPressed);
    std::memset(PrevKeyState, 0, sizeof PrevKeyState);
    ZeroJoysticks();
    if (!g_backend || g_backend->Create() != DD_OK) {
        LogPrint("Failed to Init DirectInput\n");
        // With no backend PollInput only advances InputFrame, and AcquireInput does nothing.
        g_backend.reset();
        return 0;
    }
    platform::InputBackend& in = *g_backend;

    const std::vector<platform::JoystickInfo> attached = in.EnumerateJoysticks();
    // i is the backend's device index and JoystickCount the slot to fill. If device 0 cannot be
    // created, device 1 lands in slot 0, so later calls must pass rec.device, not the slot number.
    for (int i = 0; i < static_cast<int>(attached.size()) && JoystickCount < 2; ++i) {
        if (in.CreateJoystick(i) != DD_OK) {
            continue;
        }
        LogPrint("    Joystick has been found: %s\n", attached[i].name.c_str());
        LogPrint("    Joystick's type: 0x%x\n", static_cast<unsigned>(attached[i].type));
        JoystickRecord& rec = Joysticks[JoystickCount];
        rec.device = i;
        rec.guid[0] = static_cast<std::uint8_t>(i);
        int buttons = 0;
        rec.buttonCount =
            in.GetJoystickButtonCount(i, &buttons) == DD_OK ? buttons : attached[i].buttons;
        LogPrint("    %d buttons available\n", rec.buttonCount);
        LogPrint("\n");
        ++JoystickCount;
        JoystickFound = 1;
    }
    for (int j = 0; j < JoystickCount; ++j) {
        // DirectInput refuses some settings on an acquired device, so each joystick is released
        // before its setup.
        in.UnacquireJoystick(Joysticks[j].device);
        in.SetupJoystick(Joysticks[j].device, exclusive != 0);
    }

    if (in.CreateKeyboard() != DD_OK) {
        platform::ShowMessageBox("aKeyboard Initialize Error!", "");
        return 0;
    }
    in.AcquireKeyboard();

    if (in.CreateMouse() != DD_OK) {
        platform::ShowMessageBox("Mouse Initialize Error!", "");
        return 0;
    }
    if (in.SetMouseDataFormat() != DD_OK) {
        return 0;
    }
    const DxResult r = in.SetMouseCooperativeLevel(exclusive != 0);
    // A refused cooperative level is only logged; the mouse is still acquired and init succeeds.
    if (r != DD_OK) {
        LogPrint("Mouse Change Cooperative Level %s\n", DxErrorName(r));
    }
    in.AcquireMouse();
    return 1;
}

void PollInput() {
    ++InputFrame;
    if (!g_backend) {
        return;
    }
    platform::InputBackend& in = *g_backend;
    in.AcquireKeyboard();
    std::uint8_t state[256];
    // Reading into a local buffer means a failed read leaves KeyState as it was: held keys stay
    // held and cause no new presses.
    if (in.ReadKeyboard(state) == DD_OK) {
        std::memcpy(KeyState, state, sizeof KeyState);
    }
    for (int k = 0; k < 256; ++k) {
        // Reports only the poll in which a key goes down: 0x00 then 0x80 gives 1, and 0x80 again
        // gives 0. PrevKeyState must be updated after the comparison.
        KeyPressed[k] = ((KeyState[k] & 0x80) && KeyState[k] != PrevKeyState[k]) ? 1 : 0;
        PrevKeyState[k] = KeyState[k];
    }

    DxResult r = in.ReadMouse();
    // At most four reads are made, the first and one after each re-acquire. The joysticks are
    // reached only when the mouse read succeeds; otherwise their records keep the last values.
    for (int tries = 0; r == platform::DIERR_INPUTLOST && tries < kMouseRetries; ++tries) {
        if (in.AcquireMouse() != DD_OK) {
            return;
        }
        r = in.ReadMouse();
    }
    if (r != DD_OK) {
        return;
    }

    if (!JoystickFound) {
        return;
    }
    for (int j = 0; j < JoystickCount; ++j) {
        JoystickRecord& rec = Joysticks[j];
        if (in.PollJoystick(rec.device) != DD_OK) {
            continue;
        }
        if (in.ReadJoystick(rec.device, rec.state) != DD_OK) {
            // Acquired again for a later poll; there is no second read in this one.
            in.AcquireJoystick(rec.device);
        }
        // The low 16 bits are taken as a signed number, so 0xFF9C becomes -100.
        rec.x = static_cast<std::int16_t>(rec.state.x & 0xFFFF);
        rec.y = static_cast<std::int16_t>(rec.state.y & 0xFFFF);
        for (int b = 0; b < 32; ++b) {
            rec.buttons[b] = (rec.state.buttons[b] & 0x80) ? 1 : 0;
        }
        rec.previous = rec.state;
    }
}

// The keyboard is left out because PollInput acquires it on each call.
void AcquireInput(int active) {
    if (!g_backend) {
        return;
    }
    if (active) {
        g_backend->AcquireMouse();
    } else {
        g_backend->UnacquireMouse();
    }
    for (int j = 0; j < JoystickCount; ++j) {
        if (active) {
            g_backend->AcquireJoystick(Joysticks[j].device);
        } else {
            g_backend->UnacquireJoystick(Joysticks[j].device);
        }
    }
}

void GetJoystickAxes(int joystick, int* x, int* y) {
    // The test is against the two slots, not JoystickCount, so a slot without a device gives its
    // cleared values.
    const bool ok = joystick >= 0 && joystick < 2;
    if (x) {
        *x = ok ? Joysticks[joystick].x : 0;
    }
    if (y) {
        *y = ok ? Joysticks[joystick].y : 0;
    }
}

int GetJoystickButton(int joystick, int button) {
    if (joystick < 0 || joystick >= 2 || button < 0 || button >= 32) {
        return 0;
    }
    return Joysticks[joystick].buttons[button] ? 1 : 0;
}

// Clears only the derived flags. A button still held is set again by the next successful joystick
// poll.
void ClearJoystickButtons() {
    for (JoystickRecord& j : Joysticks) {
        std::memset(j.buttons, 0, sizeof j.buttons);
    }
}

int FirstKeyPressed() {
    for (int k = 0; k < 256; ++k) {
        if (KeyPressed[k]) {
            return k;
        }
    }
    // 256 lies past the last key index, so it cannot be confused with key 0. With several keys
    // pressed the lowest index wins.
    return 256;
}

// PrevKeyState stays, so unlike a joystick button, a key still held is not reported again until it
// is released and pressed anew.
void ClearPressedKeys() {
    std::memset(KeyPressed, 0, sizeof KeyPressed);
}
