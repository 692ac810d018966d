#include "render3d/MessageBox.h"

#include "render3d/Device.h"

namespace {

// Through the 3D device: over its window, safe in full screen.
int PlatformBox(const char* text, const char* caption, unsigned flags) {
    return _r3d_DeviceMessageBox(text, caption, flags);
}

R3dMessageBoxHook messageBox = PlatformBox;

}  // namespace

int r3d_MessageBox(const char* text, const char* caption, unsigned flags) {
    return messageBox(text ? text : "", caption ? caption : "", flags);
}

void _r3d_SetMessageBoxHook(R3dMessageBoxHook hook) {
    messageBox = hook ? hook : PlatformBox;
}
