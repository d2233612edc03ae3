// Turning a folder of script sources into the script archive "tn_scr.trn":
// shared by the host command, the tests and the demo game's build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/source_compiler.h"
#include "writers/data_archive_writer.h"

namespace tsuzuri::writers {

// Fills ScriptNameList and ScriptPathList with every "*.S" source of the
// folder (engine path), by upper-cased base name in name order. False with
// error when the folder cannot be read or two sources have the same name.
bool ListScriptSources(std::string_view folder, std::string& error);

// The configuration cells that change compiled output, read from a
// _CONFIG.TRN (a shorter file reads as zero-filled). False when unreadable.
bool ReadCompilerSettingsFromConfig(std::string_view path, CompilerSettings& settings);

struct ScriptBuild {
    std::vector<DataArchiveMember> members;  // in ScriptNameList order, line bases assigned
    int errorCount = 0;                      // failed lines over all scripts, unreadable ones too
    std::vector<std::string> unreadable;     // scripts ("_DEF" too) whose source could not be read or converted
};

// Compiles every listed script except "_DEF" (the global defines, which the
// compiler reads itself) with the given settings.
ScriptBuild CompileListedScripts(const CompilerSettings& settings);

// The build tool's last step: a plain script archive at archivePath made of
// the compiled files next to the listed sources ("_DEF" left out). 0 when
// written, 1 when a compiled file is missing or damaged or the archive
// cannot be written (error says which).
int WriteScriptArchive(std::string_view archivePath, std::string& error);

}  // namespace tsuzuri::writers
