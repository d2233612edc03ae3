/*
 * Lists the "*.S" sources of a folder into the shared ScriptNameList and ScriptPathList, compiles
 * them through the compiler's global state, and packs compiled files into a plain script archive.
 * ListScriptSources must run first, since CompileListedScripts and WriteScriptArchive both walk
 * those two lists and leave out the global defines "_DEF". CompileListedScripts sets the
 * compiler's settings and resets its global defines and unreadable-line count before the first
 * script, so counts from an earlier run do not carry over. Both builders assign line bases over
 * the finished member list.
 */
#include "writers/script_build.h"

#include <algorithm>
#include <cstdint>

#include "data/configuration_record.h"
#include "data/data_archive.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "script/compiled_script.h"

namespace tsuzuri::writers {

namespace {

// Compared with names that ListScriptSources has already upper-cased.
constexpr std::string_view kGlobalDefines = "_DEF";

// Adds "/" only when folder does not already end in "/" or "\"; "SCR" and "A.S" give "SCR/A.S",
// and an empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path(folder);
    if (path.back() != '/' && path.back() != '\\') path += '/';
    return path + std::string(name);
}

}  // namespace

bool ListScriptSources(std::string_view folder, std::string& error) {
    // Cleared first, so after any failure both lists are empty.
    ScriptNameList.clear();
    ScriptPathList.clear();
    if (!kit::FolderExists(folder)) {
        error = "no such folder: " + kit::Cp932ToUtf8Lossy(folder);
        return false;
    }
    std::vector<std::pair<std::string, std::string>> sources;
    for (const auto& entry : kit::ListFolder(folder)) {
        // Three bytes is the shortest name with one character before ".S".
        if (entry.size() < 3) continue;
        std::string upper = kit::UpperSjis(entry);
        // The dot must read as a one-byte character at its place by kit::SjisCharLength. The
        // script name is the upper-cased name without ".S", so "a.s" and "A.S" both give "A".
        if (!upper.ends_with(".S") || kit::SjisCharLength(upper, upper.size() - 2) != 1) continue;
        std::string path = JoinPath(folder, entry);
        if (!kit::FileExists(path)) continue;
        sources.emplace_back(upper.substr(0, upper.size() - 2), path);
    }
    // Sorting by name, then by path, puts equal names side by side for the check below and gives
    // the lists their name order.
    std::sort(sources.begin(), sources.end());
    for (std::size_t i = 1; i < sources.size(); ++i) {
        if (sources[i].first == sources[i - 1].first) {
            error = "two sources of the script " + kit::Cp932ToUtf8Lossy(sources[i].first);
            return false;
        }
    }
    // The lists are filled only once no name repeats.
    for (auto& [name, path] : sources) {
        ScriptNameList.push_back(name);
        ScriptPathList.push_back(path);
    }
    return true;
}

bool ReadCompilerSettingsFromConfig(std::string_view path, CompilerSettings& settings) {
    std::vector<std::uint8_t> bytes;
    if (!kit::ReadWholeFile(path, bytes)) return false;
    // The configuration record replaces the whole settings, so the caller's source encoding is
    // saved and put back; when the read fails, settings stay untouched.
    SourceEncoding encoding = settings.encoding;
    settings = CompilerSettingsFromGameConfig(DecodeGameConfigRecord(bytes));
    settings.encoding = encoding;
    return true;
}

ScriptBuild CompileListedScripts(const CompilerSettings& settings) {
    ScriptBuild build;
    SetCompilerSettings(settings);
    ResetGlobalDefines();
    // Zeroed only here: this count grows over every script of the run and is added once, after the
    // loop.
    GetCompilerState().unreadableLineCount = 0;
    for (const auto& name : ScriptNameList) {
        if (name == kGlobalDefines) continue;
        // A nonzero result leaves the script out of members and out of errorCount, and lists it in
        // unreadable instead.
        if (CompileScriptSource(name) != 0) {
            build.unreadable.push_back(name);
            continue;
        }
        // The compiler state's error count as it stands after this script.
        build.errorCount += GetCompilerState().errorCount;
        build.members.push_back({name, WriteCompiledScript(GetCompiledScript())});
    }
    // Checked once, after all scripts, so "_DEF" is listed at most once and after the scripts.
    if (GetCompilerState().globalDefinesFailed) build.unreadable.push_back(std::string(kGlobalDefines));
    build.errorCount += GetCompilerState().unreadableLineCount;
    // Line bases are assigned over the whole member list in list order.
    AssignScriptLineBases(build.members);
    return build;
}

int WriteScriptArchive(std::string_view archivePath, std::string& error) {
    std::vector<DataArchiveMember> members;
    // Walks the two lists in step and stops at the shorter one.
    for (std::size_t i = 0; i < ScriptNameList.size() && i < ScriptPathList.size(); ++i) {
        if (ScriptNameList[i] == kGlobalDefines) continue;
        // The compiled file's path comes from the source path through CompiledScriptPath.
        std::string compiled = CompiledScriptPath(ScriptPathList[i]);
        DataArchiveMember member{ScriptNameList[i], {}};
        CompiledScriptHeader header;
        // A file is taken only when it reads, its header parses, header.totalSize is not negative
        // and the file is exactly 16 bytes longer than header.totalSize. The first file that fails
        // any of these stops the whole write.
        if (!kit::ReadWholeFile(compiled, member.bytes) || !ReadCompiledScriptHeader(member.bytes, header) ||
            header.totalSize < 0 || member.bytes.size() != std::size_t(header.totalSize) + 16) {
            error = "missing or damaged compiled file " + kit::Cp932ToUtf8Lossy(compiled);
            return 1;
        }
        members.push_back(std::move(member));
    }
    // Line bases are assigned over the members in list order, as in CompileListedScripts.
    AssignScriptLineBases(members);
    return WriteDataArchive(archivePath, DataArchiveWriteKind::ScriptPlain, members, error) ? 0 : 1;
}

}  // namespace tsuzuri::writers
