// tsuzuri-build compile: every "*.S" of a folder into the script archive.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_commands.h"
#include "core/script_message.h"
#include "data/data_archive.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "script/fixed_scripts.h"
#include "script/script_message_format.h"
#include "writers/script_build.h"
#include "writers/script_checks.h"
#include "writers/script_targets.h"

namespace tsuzuri::build {

namespace {

// Host arguments are UTF-8; engine paths are Shift-JIS.
bool ToEnginePath(const std::string& utf8, std::string& out) {
    if (kit::Utf8ToCp932(utf8, out)) return true;
    std::fprintf(stderr, "tsuzuri-build compile: the path %s has characters Shift-JIS lacks\n", utf8.c_str());
    return false;
}

// A UTF-8 source compiled as Shift-JIS fails line by line with a message
// about bytes; the author hears once per file what the bytes are and which
// option reads them.
void NoteUtf8Sources() {
    for (std::size_t i = 0; i < ScriptPathList.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (!kit::ReadWholeFile(ScriptPathList[i], bytes)) continue;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string converted;
        if (kit::Cp932ToUtf8(text, converted) || !kit::IsValidUtf8(text)) continue;
        std::fprintf(stderr, "tsuzuri-build compile: %s reads as UTF-8, not Shift-JIS; compile UTF-8 sources with --utf8\n",
                     kit::Cp932ToUtf8Lossy(ScriptPathList[i]).c_str());
    }
}

// The reverse: a Shift-JIS source compiled with --utf8 fails line by line as
// a source that cannot be converted; the author hears once per file what it
// is and that the option is to be dropped. A file with a UTF-8 byte-order
// mark is UTF-8 whatever the option says.
void NoteShiftJisSources() {
    for (std::size_t i = 0; i < ScriptPathList.size(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (!kit::ReadWholeFile(ScriptPathList[i], bytes)) continue;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string converted;
        if (text.starts_with("\xEF\xBB\xBF") || kit::IsValidUtf8(text) || !kit::Cp932ToUtf8(text, converted)) continue;
        std::fprintf(stderr,
                     "tsuzuri-build compile: %s reads as Shift-JIS, not UTF-8; compile Shift-JIS sources without "
                     "--utf8\n",
                     kit::Cp932ToUtf8Lossy(ScriptPathList[i]).c_str());
    }
}

int RunCompile(const std::vector<std::string>& args) {
    std::string folder, output = "tn_scr.trn", config;
    std::vector<std::string> also;
    CompilerSettings settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--utf8") {
            settings.encoding = SourceEncoding::kUtf8;
        } else if ((a == "-o" || a == "--config") && i + 1 < args.size()) {
            (a == "-o" ? output : config) = args[++i];
        } else if (a == "--also" && i + 1 < args.size()) {
            also.push_back(args[++i]);
        } else if (!a.starts_with("-") && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "tsuzuri-build compile: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "tsuzuri-build compile: no source folder given\n");
        return 2;
    }
    std::string engineFolder, engineOutput, engineConfig, error;
    if (!ToEnginePath(folder, engineFolder) || !ToEnginePath(output, engineOutput) ||
        !ToEnginePath(config, engineConfig)) {
        return 2;
    }
    if (!config.empty() && !writers::ReadCompilerSettingsFromConfig(engineConfig, settings)) {
        std::fprintf(stderr, "tsuzuri-build compile: cannot read %s\n", config.c_str());
        return 1;
    }
    // The game's other script archives (or their source folders): a target
    // one of them holds is no dangling one.
    std::vector<writers::KnownScript> otherScripts;
    for (const std::string& path : also) {
        std::string enginePath;
        if (!ToEnginePath(path, enginePath)) return 2;
        if (!writers::AddOtherScripts(enginePath, settings, otherScripts, error)) {
            std::fprintf(stderr, "tsuzuri-build compile: --also %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    if (!writers::ListScriptSources(engineFolder, error)) {
        std::fprintf(stderr, "tsuzuri-build compile: %s\n", error.c_str());
        return 1;
    }
    if (std::none_of(ScriptNameList.begin(), ScriptNameList.end(), [](const auto& n) { return n != "_DEF"; })) {
        // An archive without scripts would only fail when the game starts.
        std::fprintf(stderr, "tsuzuri-build compile: no script source (*.S) in %s; %s not written\n", folder.c_str(),
                     output.c_str());
        return 1;
    }
    // Compile errors go to standard error as the compiler formats them, with
    // lines counted from 1 as editors count them.
    if (settings.encoding == SourceEncoding::kUtf8) {
        NoteShiftJisSources();
    } else {
        NoteUtf8Sources();
    }
    SetScriptMessagesQuiet(false);
    InstallScriptMessageFormatter();
    SetCompileMessagesForAuthors(true);
    // Arguments and conditions the engine would read as 0 or false in
    // silence are refused at their line.
    writers::UseScriptChecks(true);
    writers::ScriptBuild build = writers::CompileListedScripts(settings);
    writers::UseScriptChecks(false);
    for (const auto& name : build.unreadable) {
        std::fprintf(stderr, "tsuzuri-build compile: cannot read or convert the source of %s\n",
                     kit::Cp932ToUtf8Lossy(name).c_str());
    }
    // A script the engine itself jumps to by name, missing, is only found
    // when a player takes that way: the game is refused here instead.
    // One archive of several need not hold them itself.
    std::vector<std::string> gameScripts = ScriptNameList;
    for (const writers::KnownScript& script : otherScripts) gameScripts.push_back(script.name);
    const std::vector<FixedScript> missing = MissingFixedScripts(gameScripts, FixedScriptNeed::kRequired);
    for (const FixedScript& script : missing)
        std::fprintf(stderr, "tsuzuri-build compile: %s\n", MissingFixedScriptMessage(script).c_str());
    for (const FixedScript& script : MissingFixedScripts(gameScripts, FixedScriptNeed::kReadAtStart))
        std::fprintf(stderr, "tsuzuri-build compile: warning: %s\n", MissingFixedScriptMessage(script).c_str());
    // A jump to a script or label the game lacks would stop the story, or
    // play another branch, only when a player takes that way. While a source
    // cannot be read, its names are unknown: the check waits for it.
    const std::vector<writers::MissingTarget> dangling =
        build.unreadable.empty() ? writers::FindMissingTargets(build.members, otherScripts)
                                 : std::vector<writers::MissingTarget>{};
    for (const writers::MissingTarget& target : dangling) {
        std::fprintf(stderr, "%s(%d):(COMPILE) %s\n", kit::Cp932ToUtf8Lossy(target.script).c_str(), target.line,
                     kit::Cp932ToUtf8Lossy(target.message).c_str());
    }
    if (build.errorCount > 0 || !build.unreadable.empty() || !missing.empty() || !dangling.empty()) {
        std::fprintf(stderr,
                     "tsuzuri-build compile: %d failed line(s), %zu unreadable source(s), %zu missing script(s), %zu "
                     "unknown target(s); %s not written\n",
                     build.errorCount, build.unreadable.size(), missing.size(), dangling.size(), output.c_str());
        return 1;
    }
    if (!writers::WriteDataArchive(engineOutput, writers::DataArchiveWriteKind::ScriptPlain, build.members, error)) {
        std::fprintf(stderr, "tsuzuri-build compile: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

const bool kRegistered = RegisterBuildCommand(
    {"compile",
     "FOLDER [-o tn_scr.trn] [--utf8] [--config _CONFIG.TRN] [--also tn_scr2.trn|FOLDER2]...: compile every *.S into "
     "the script archive",
     RunCompile});

}  // namespace

}  // namespace tsuzuri::build
