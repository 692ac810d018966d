#pragma once
// kr2data: one command for the data of Kestrunde2, with subcommands that go through the
// game's own readers and writers. Each family of subcommands lives in its own source file
// and registers itself with a static Registration, so adding a family needs no edit here.
#include <span>
#include <vector>

namespace kr2data {

// Exit statuses of every subcommand.
constexpr int kOk = 0;
constexpr int kFailed = 1;  // missing, unreadable or damaged input
constexpr int kUsage = 2;   // wrong arguments

struct Command {
    const char* name;
    const char* arguments;  // shown in the usage text, e.g. "DIR ARCHIVE"
    const char* summary;
    int argumentCount;  // exact number of arguments after the subcommand name; -n: n or more
    int (*run)(std::span<char* const> args);
};

struct Registration {
    explicit Registration(const Command& command);
};

// Every registered subcommand, sorted by name.
std::vector<Command> Commands();

}  // namespace kr2data
