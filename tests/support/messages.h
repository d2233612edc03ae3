// Tests that check report texts start from no reports, none remembered as
// already made, and no formatter, so they do not depend on whether a compile
// earlier in the same process installed the script engine's formatter.
#pragma once

#include "core/script_message.h"
#include "core/script_problems.h"

namespace testing_support {

inline void ResetScriptMessages() {
    tsuzuri::ClearRecentScriptMessages();
    tsuzuri::ForgetReportedProblems();
    tsuzuri::SetScriptMessageFormatter(nullptr);
}

}  // namespace testing_support
