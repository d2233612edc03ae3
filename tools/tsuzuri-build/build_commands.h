// Sub-commands of tsuzuri-build. Each lives in its own file and registers
// itself, so adding one touches no shared table.
#pragma once

#include <string>
#include <vector>

namespace tsuzuri::build {

// Runs the sub-command with the arguments after its name; returns the exit
// status (0 success).
using BuildCommand = int (*)(const std::vector<std::string>& args);

struct BuildCommandInfo {
    const char* name;
    const char* usage;  // one line: arguments and what it does
    BuildCommand run;
};

// Called from a static initialiser in the sub-command's file.
bool RegisterBuildCommand(const BuildCommandInfo& info);
const std::vector<BuildCommandInfo>& GetBuildCommands();

// A whole option value in decimal, or hexadecimal after "0x"; false for
// anything else (empty, trailing characters, out of int range).
bool ParseOptionNumber(const std::string& text, int& value);

}  // namespace tsuzuri::build
