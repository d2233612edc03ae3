// The places a game's scripts go to by written name: the script and label of
// a jump, chain or call, a label of the same script (GO), a click map's
// section of _MAP, a battle's section of mapctrl and a sprite set "#NAME" of
// _sprset that SPR shows. The build tool checks
// every such name against all of the game's scripts, so a misspelt one is
// refused when the game is built rather than met by a player who takes that
// way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/source_compiler.h"
#include "writers/data_archive_writer.h"

namespace tsuzuri::writers {

// One script of the game as the check sees it. A name may come more than
// once (the same script in two archives): a target any copy holds is found.
struct KnownScript {
    std::string name;                  // upper-cased
    std::vector<std::string> labels;   // as written in the source
    std::vector<std::string> strings;  // the string pool: a definition table's lines
};

// Adds a compiled script under its name; false when the bytes are no
// compiled script.
bool AddKnownScript(std::vector<KnownScript>& known, std::string_view name, std::span<const std::uint8_t> compiled);

// Adds the scripts of another part of the game: a script archive (plain or
// scrambled), or a folder of sources compiled with the given settings only
// to learn their names, labels and tables (nothing is written). False with
// error when the archive cannot be read, one of its members is damaged, or a
// source cannot be read or compiled. ScriptNameList and ScriptPathList are
// left as they were.
bool AddOtherScripts(std::string_view path, const CompilerSettings& settings, std::vector<KnownScript>& known,
                     std::string& error);

struct MissingTarget {
    std::string script;   // the script whose command names it
    int line = 0;         // the command's source line, counted from 1
    std::string message;  // Shift-JIS: the command as compiled, what is missing, the nearest name
};

// Every written target of the members' commands that neither the members
// nor the game's other scripts hold, in member and code order. A target
// naming a script the engine itself provides (the fixed scripts) is not
// refused when the game lacks it.
std::vector<MissingTarget> FindMissingTargets(const std::vector<DataArchiveMember>& members,
                                              const std::vector<KnownScript>& otherScripts);

// The candidate closest to wanted by edit distance over characters, letter
// case ignored (the first one on a tie); empty when none is within a third of
// the longer name's characters.
std::string NearestName(std::string_view wanted, const std::vector<std::string>& candidates);

}  // namespace tsuzuri::writers
