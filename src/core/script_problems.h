// ReportScriptProblem: a run-time problem of a script command (a missing
// script, label, picture, sound or map) reported with the place of the
// command that met it, once per place. The interpreter names the place of
// the command it runs; the layers above it report through here.
#pragma once

#include <string>
#include <string_view>

namespace tsuzuri {

// Where a script command was written: its script (upper-cased, Shift-JIS)
// and source line counted from 1, as an editor counts. An empty script
// name: no command runs.
struct ScriptPlace {
    std::string script;
    int line = 0;
};

// The interpreter names the place of the command it runs for as long as
// the command runs; the place it replaces comes back for it to put back.
ScriptPlace SetRunningCommandPlace(ScriptPlace place);

// Reports a script error: the engine's text, then the running command's
// place, as "GRA:ROOM2 がない (SCENE1 line 14)"; the text alone outside a
// command. A problem is reported once per place and text, however often the
// script or the frames meet it again.
void ReportScriptProblem(std::string_view text);
// A new game reports every problem afresh.
void ForgetReportedProblems();

}  // namespace tsuzuri
