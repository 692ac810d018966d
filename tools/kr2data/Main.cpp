/*
 * Runs one subcommand of the tool and returns its exit code. Registration objects at namespace
 * scope in the command files fill one shared list while the program starts up, so main finds it
 * complete. main then matches the first argument against the names, checks the argument count and
 * hands the remaining arguments to the command's run function.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Engine/Log.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

// A static inside the function is built on first use, so registrations work whatever order the
// source files are initialised in.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: kr2data SUBCOMMAND ARGUMENTS...\n\n");
    for (const Command& c : Commands()) {
        std::fprintf(out, "  kr2data %s %s\n      %s\n", c.name, c.arguments, c.summary);
    }
}

}  // namespace

Registration::Registration(const Command& command) {
    Registry().push_back(command);
}

std::vector<Command> Commands() {
    std::vector<Command> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    return sorted;
}

}  // namespace kr2data

int main(int argc, char** argv) {
    // The engine's log lines (damaged archives and the like) go to stderr, not "Log.txt".
    LogUseStderrOnly(true);
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        kr2data::PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kr2data::kUsage : kr2data::kOk;
    }
    for (const kr2data::Command& c : kr2data::Commands()) {
        if (std::strcmp(c.name, argv[1]) != 0)
            continue;
        const int given = argc - 2;
        // A negative count is a minimum: with -3, two arguments are refused and three or more
        // pass.
        if (c.argumentCount >= 0 ? given != c.argumentCount : given < -c.argumentCount) {
            std::fprintf(stderr, "usage: kr2data %s %s\n", c.name, c.arguments);
            return kr2data::kUsage;
        }
        return c.run(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
    }
    std::fprintf(stderr, "kr2data: unknown subcommand '%s'\n\n", argv[1]);
    kr2data::PrintUsage(stderr);
    return kr2data::kUsage;
}
