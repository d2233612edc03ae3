// Feeds arbitrary bytes to the expression compiler (as text) and to the
// evaluator (as token bytes, both as a condition and as a statement).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/script_message.h"
#include "script/expressions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (tsuzuri::SetScriptMessagesQuiet(true), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<std::uint8_t> code;
    int stop = tsuzuri::CompileExpression(text, code);
    if (stop < 1 || static_cast<std::size_t>(stop) > size + 1 || code.empty() || code.back() != 255) __builtin_trap();
    std::int32_t pos = 0;
    tsuzuri::EvaluateExpressionBytes(tsuzuri::kCondition, code, pos);
    if (pos != static_cast<std::int32_t>(code.size()) && code.size() < 256) __builtin_trap();

    std::span<const std::uint8_t> raw(data, size);
    for (int mode : {tsuzuri::kCondition, tsuzuri::kStatement}) {
        pos = 0;
        tsuzuri::EvaluateExpressionBytes(mode, raw, pos);
        if (pos < 0 || static_cast<std::size_t>(pos) > size) __builtin_trap();
    }
    tsuzuri::TestConditionText(text);
    tsuzuri::ClearRecentScriptMessages();
    return 0;
}
