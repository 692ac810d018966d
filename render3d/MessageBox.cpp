#include "render3d/MessageBox.h"

#include "platform/MessageBox.h"

namespace {

int PlatformBox(const char* text, const char* caption, unsigned /*flags*/) {
    platform::ShowMessageBox(text, caption);
    return 1;  // the one button, OK
}

R3dMessageBoxHook messageBox = PlatformBox;

}  // namespace

int r3d_MessageBox(const char* text, const char* caption, unsigned flags) {
    return messageBox(text ? text : "", caption ? caption : "", flags);
}

void _r3d_SetMessageBoxHook(R3dMessageBoxHook hook) {
    messageBox = hook ? hook : PlatformBox;
}
