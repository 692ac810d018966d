#pragma once
// Thread scheduling for background work that must never slow the window thread.

namespace platform {

// Gives the calling thread the lowest scheduling priority the system allows an ordinary
// process (nice 19 for this thread only). 1 on success, 0 when the system refused.
int SetThisThreadLowestPriority();

}  // namespace platform
