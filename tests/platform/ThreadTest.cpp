/*
 * Lowers the priority of a short-lived thread and checks that the test's own thread keeps its
 * value.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/Thread.h"

namespace {

// Only the calling thread is lowered; the others keep their priority.
TEST(ThreadTest, LowestPriorityIsForTheCallingThreadOnly) {
    // Linux keeps a nice value per thread, so the thread id selects it.
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int result = 0, niceness = 0;
    std::thread([&] {
        result = platform::SetThisThreadLowestPriority();
        niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }).join();
    EXPECT_EQ(result, 1);
    // 19 is the weakest nice value.
    EXPECT_EQ(niceness, 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine);
}

}  // namespace
