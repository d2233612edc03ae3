/*
 * Builds the location prefix of a script message and installs that formatter. The message kind
 * picks the source: the main slot's name and current line, or the compiler state's script name and
 * line index. Two flags persist across calls. SetCompilingScript makes each compile-error report
 * call NoteCompileError before it is formatted. SetCompileMessagesForAuthors shifts compile lines
 * to count from 1 and marks unknown commands.
 */
#include "script/script_message_format.h"

#include <cstdio>

#include "core/script_message.h"
#include "script/command_compiler.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"

namespace tsuzuri {

namespace {
bool g_compiling = false;
bool g_forAuthors = false;

// "Syntax: " + the line is reported both for a command that does not exist
// and for a known one in the wrong place; authors hear which.
std::string AuthorNote(std::string_view text) {
    constexpr std::string_view kSyntax = "Syntax: ";
    if (!text.starts_with(kSyntax)) return {};
    // The keyword table's last entry is what FindCommandKeyword returns for a word it does not
    // know, so only that address adds the note. For example, "Syntax: FOO" with FOO unknown gains
    // " (no such command)", while a known keyword adds nothing.
    if (&FindCommandKeyword(text.substr(kSyntax.size())) != &CommandKeywordTable().back()) return {};
    return " (no such command)";
}

std::string Place(std::string_view name, std::string_view suffix, int line) {
    char number[32];
    // 32 bytes hold any int with its brackets and colon. For example Place("MAIN", ".S", 12) gives
    // "MAIN.S(12):".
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
            return Place(compiler.scriptName, "", compiler.lineIndex + (g_forAuthors ? 1 : 0)) + "(COMPILE) " +
                   std::string(text) + (g_forAuthors ? AuthorNote(text) : std::string());
        // Takes the main script's name but the compiler's line index, as the header describes for
        // kind 3.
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

void SetCompileMessagesForAuthors(bool forAuthors) { g_forAuthors = forAuthors; }

}  // namespace tsuzuri
