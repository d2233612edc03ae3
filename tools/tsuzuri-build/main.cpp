// tsuzuri-build: turns a game's sources into its data files (scripts,
// archives, pictures). Usage: tsuzuri-build COMMAND ARGS...
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "build_commands.h"

namespace tsuzuri::build {

// A function-local static exists on first use, so registrations made by other files' static
// initialisers work whatever order those files are initialised in.
static std::vector<BuildCommandInfo>& Commands() {
    static std::vector<BuildCommandInfo> commands;
    return commands;
}

// Always returns true; the value only initialises the registering file's constant.
bool RegisterBuildCommand(const BuildCommandInfo& info) {
    Commands().push_back(info);
    return true;
}

const std::vector<BuildCommandInfo>& GetBuildCommands() { return Commands(); }

// strtol with base 0 takes its base from the prefix: "0x10" gives 16. Trailing characters, an
// ERANGE overflow or a long outside int all fail and leave value untouched.
bool ParseOptionNumber(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace tsuzuri::build

static void PrintUsage() {
    std::fprintf(stderr, "usage: tsuzuri-build COMMAND ARGS...\n\ncommands:\n");
    // A sorted copy keeps the listing independent of registration order.
    auto commands = tsuzuri::build::GetBuildCommands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : commands) std::fprintf(stderr, "  %-16s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage();
        // A missing command exits with 2; an explicit request for help exits with 0.
        return argc < 2 ? 2 : 0;
    }
    for (const auto& c : tsuzuri::build::GetBuildCommands()) {
        // The first exact name match runs with the arguments after the command name, and its
        // return becomes the exit status.
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "tsuzuri-build: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 2;
}
