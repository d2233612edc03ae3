#include "core/script_message.h"

#include <cstdlib>

#include "core/entries/driver_entries.h"
#include "kit/system.h"

namespace tsuzuri {

namespace {
constexpr std::size_t kMaxRecent = 1000;
ScriptMessageFormatter g_formatter;
std::vector<ScriptMessage> g_recent;
bool g_quiet = std::getenv("TSUZURI_QUIET") != nullptr;

// The debug pane a kind goes to: errors to the error pane, whose lines the
// error log keeps; the plain messages to panes 3 and 2.
int PaneOfKind(int kind) {
    switch (kind) {
        case kPlainMessage: return 3;
        case kPlainMessage2: return 2;
        default: return 1;
    }
}
}  // namespace

void ReportScriptMessage(int kind, std::string_view text) {
    std::string formatted = g_formatter ? g_formatter(kind, text) : std::string(text);
    if (g_recent.size() >= kMaxRecent) g_recent.erase(g_recent.begin(), g_recent.begin() + kMaxRecent / 2);
    if (!g_quiet) kit::LogToStderr(formatted);
    GetDriverEntries().appendDebugLog(PaneOfKind(kind), formatted);
    g_recent.push_back({kind, std::move(formatted)});
}

void SetScriptMessageFormatter(ScriptMessageFormatter formatter) { g_formatter = std::move(formatter); }
const std::vector<ScriptMessage>& GetRecentScriptMessages() { return g_recent; }
void ClearRecentScriptMessages() { g_recent.clear(); }
void SetScriptMessagesQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace tsuzuri
