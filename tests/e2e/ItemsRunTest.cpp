// End-to-end: the real program loads the demo's item definitions at start and reloads them
// when it comes back to the foreground.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace {

class ItemsRun : public e2e::ProgramRun {};

TEST_F(ItemsRun, DefinitionsLoadAtStartAndAfterReactivation) {
    UseScript(
        "20 focus lost\n"
        "30 focus gained\n"
        "40 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    const std::string log = Log();
    const std::size_t first = log.find("Loading items...\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Loading items...\n", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load animation file for item"), std::string::npos) << log;
    EXPECT_FALSE(e2e::Contains(log, "Item table full")) << log;
}

}  // namespace
