#include "platform/Thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

int SetThisThreadLowestPriority() {
    // On Linux the nice value belongs to the thread named by its id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) == 0 ? 1 : 0;
}

}  // namespace platform
