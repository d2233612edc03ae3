#include "core/script_message.h"

#include <cstdlib>

#include "kit/system.h"

namespace tsuzuri {

namespace {
constexpr std::size_t kMaxRecent = 1000;
ScriptMessageFormatter g_formatter;
std::vector<ScriptMessage> g_recent;
bool g_quiet = std::getenv("TSUZURI_QUIET") != nullptr;
}  // namespace

void ReportScriptMessage(int kind, std::string_view text) {
    std::string formatted = g_formatter ? g_formatter(kind, text) : std::string(text);
    if (g_recent.size() >= kMaxRecent) g_recent.erase(g_recent.begin(), g_recent.begin() + kMaxRecent / 2);
    if (!g_quiet) kit::LogToStderr(formatted);
    g_recent.push_back({kind, std::move(formatted)});
}

void SetScriptMessageFormatter(ScriptMessageFormatter formatter) { g_formatter = std::move(formatter); }
const std::vector<ScriptMessage>& GetRecentScriptMessages() { return g_recent; }
void ClearRecentScriptMessages() { g_recent.clear(); }
void SetScriptMessagesQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace tsuzuri
