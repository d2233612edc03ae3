// Arbitrary bytes as a manga-symbol definition: the compiler must report,
// never fault, and a definition it accepts must run without reading outside
// its program or stalling (each slot stops within the step bound).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/mode_words.h"
#include "core/script_message.h"
#include "presentation/manpu.h"
#include "script/source_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    std::vector<std::string> lines;
    SplitSourceLines(std::string_view(reinterpret_cast<const char*>(data), size), SourceEncoding::kShiftJis, lines);
    lines.insert(lines.begin(), ":FUZZ");
    ClearManpu(-1);
    ResetAllManpuSlots();
    const bool accepted = CompileManpuDefinition(lines, "FUZZ", 0);
    const ManpuSlot& slot = GetManpuSlots()[0];
    if (slot.compilePosition < 0) std::abort();
    if (!accepted) {
        if (slot.refused && slot.state != 0) std::abort();
        return 0;
    }
    for (int i = 0; i < 200 && slot.state != 0; ++i) {
        StepManpuSlots();
        DrawManpuLayer(0);
        DrawManpuLayer(1);
        if (slot.programCounter < 0) std::abort();
    }
    GetModeWords().manpuWaitMode = 0;
    ClearManpu(-1);
    return 0;
}
