// How the script engine's messages read: the kind decides which script name
// and line go in front of the text. Installed as the formatter of
// ReportScriptMessage.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

// Kind 1 "NAME.S(line): text" and kinds 4 and 5 "NAME(line): text" with the
// main script's name and current line; kind 2 "NAME(line):(COMPILE) text"
// with the script being compiled and its line index; kind 3
// "NAME(line):(DEFINE) text" with the main script's name and the compile
// line index. Shift-JIS in and out.
std::string FormatScriptMessage(int kind, std::string_view text);

// Host tools show authors the lines of kind 2 counted from 1, as editors
// count them, and say so when a "Syntax:" report is of a command that does
// not exist; the engine keeps the compiler's line index (from 0) and its
// texts as they are.
void SetCompileMessagesForAuthors(bool forAuthors);

// Installs FormatScriptMessage as the formatter; every compilation installs
// it again, so its errors are always counted.
void InstallScriptMessageFormatter();

// While a script is being compiled, every compile-error report counts as a
// failed line of it (the expression compiler reports through the same path).
void SetCompilingScript(bool compiling);
void NoteCompileError();

}  // namespace tsuzuri
