#include "core/script_problems.h"

#include <unordered_set>
#include <utility>

#include "core/script_message.h"

namespace tsuzuri {

namespace {
// A script that meets a new problem on every line it runs must not grow the
// memory of reported ones without end: past this many it starts over.
constexpr std::size_t kMaxReportedProblems = 10000;
ScriptPlace g_runningPlace;
std::unordered_set<std::string> g_reported;
}  // namespace

ScriptPlace SetRunningCommandPlace(ScriptPlace place) {
    std::swap(place, g_runningPlace);
    return place;
}

void ReportScriptProblem(std::string_view text) {
    std::string report(text);
    if (!g_runningPlace.script.empty())
        report += " (" + g_runningPlace.script + " line " + std::to_string(g_runningPlace.line) + ")";
    if (g_reported.size() >= kMaxReportedProblems) g_reported.clear();
    if (!g_reported.insert(report).second) return;
    ReportScriptMessage(kScriptError, report);
}

void ForgetReportedProblems() { g_reported.clear(); }

}  // namespace tsuzuri
