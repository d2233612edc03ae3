#include "script/script_message_format.h"

#include <cstdio>

#include "core/script_message.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"

namespace tsuzuri {

namespace {
bool g_compiling = false;
bool g_compileLinesFromOne = false;

std::string Place(std::string_view name, std::string_view suffix, int line) {
    char number[32];
    std::snprintf(number, sizeof number, "(%d):", line);
    return std::string(name) + std::string(suffix) + number;
}
}  // namespace

std::string FormatScriptMessage(int kind, std::string_view text) {
    const ScriptSlot& main = GetScriptSlot(kMainSlot);
    const CompilerState& compiler = GetCompilerState();
    switch (kind) {
        case kScriptError: return Place(main.scriptName, ".S", main.currentLine) + " " + std::string(text);
        case kCompileError:
            return Place(compiler.scriptName, "", compiler.lineIndex + (g_compileLinesFromOne ? 1 : 0)) +
                   "(COMPILE) " + std::string(text);
        case kDefineError: return Place(main.scriptName, "", compiler.lineIndex) + "(DEFINE) " + std::string(text);
        case kPlainMessage:
        case kPlainMessage2: return Place(main.scriptName, "", main.currentLine) + " " + std::string(text);
        default: return std::string(text);
    }
}

void InstallScriptMessageFormatter() {
    SetScriptMessageFormatter([](int kind, std::string_view text) {
        if (kind == kCompileError && g_compiling) NoteCompileError();
        return FormatScriptMessage(kind, text);
    });
}

void SetCompilingScript(bool compiling) { g_compiling = compiling; }

void SetCompileLinesCountedFromOne(bool fromOne) { g_compileLinesFromOne = fromOne; }

}  // namespace tsuzuri
