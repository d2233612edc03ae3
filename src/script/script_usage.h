// What the game's scripts ask of its data, read once at start-up from every
// compiled script of the script archives: which commands they run and which
// pictures their background commands name. Start-up tells an author about a
// missing archive only when the scripts use what it holds.
#pragma once

#include <set>
#include <string>

namespace tsuzuri {

struct ScriptUsage {
    std::set<int> opcodes;
    // BG and BGKEEP pictures, upper-cased; composites ("#NAME") and plain
    // colours ("Sxxx") are not pictures of an archive and are left out.
    std::set<std::string> backgroundPictures;
};

// Reads every script of the script archives; a damaged one adds nothing
// (it is reported when it is loaded to run).
ScriptUsage ReadScriptUsage();

}  // namespace tsuzuri
