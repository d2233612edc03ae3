// ReportScriptMessage: how every module reports a problem (a missing picture,
// a bad definition line, a compile error) and goes on. The formatting by kind
// with script names and lines belongs to the script engine, which installs a
// formatter; until then the text is reported as it stands.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// ScriptMessageKind: 1 script error, 2 compile error, 3 define error, 4 and 5
// plain messages.
enum ScriptMessageKind : int {
    kScriptError = 1,
    kCompileError = 2,
    kDefineError = 3,
    kPlainMessage = 4,
    kPlainMessage2 = 5,
};

struct ScriptMessage {
    int kind;
    std::string text;  // Shift-JIS, as formatted
};

// Reports a message (Shift-JIS text). It is formatted by the installed
// formatter, kept in the recent list, written to standard error in UTF-8
// unless reports are quiet, and added to the debug pane of its kind: kinds
// 1 to 3 to the error pane, which the error log copies while its switch is
// on, kinds 4 and 5 to panes 3 and 2.
void ReportScriptMessage(int kind, std::string_view text);

// The script engine installs the formatter that adds script names and lines.
using ScriptMessageFormatter = std::function<std::string(int kind, std::string_view text)>;
void SetScriptMessageFormatter(ScriptMessageFormatter formatter);

// Reports kept since the last clear (at most the last 1000), for tests and
// for tools that print them.
const std::vector<ScriptMessage>& GetRecentScriptMessages();
void ClearRecentScriptMessages();
// Quiet: reports are kept but not written to standard error.
void SetScriptMessagesQuiet(bool quiet);

}  // namespace tsuzuri
