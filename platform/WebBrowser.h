#pragma once
// Opens a web address in the user's default browser, as the Windows shell's "open" verb
// does: xdg-open is started with the address as its one argument, never through a shell,
// and the call returns at once. Only http:// and https:// addresses are opened, so no
// other kind of address (a file, a program) can be handed to the desktop's opener.
#include <string_view>

namespace platform {

// 1 when the opener was started, 0 when the address was refused or nothing could start.
int OpenWebAddress(std::string_view address);

}  // namespace platform
