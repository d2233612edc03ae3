// The web command and the developer and per-title commands. LOAD and
// CONFIG live with the screens they open.
#include <cstdint>

#include "core/entries/driver_entries.h"
#include "core/script_message.h"
#include "core/title_hooks.h"
#include "kit/sjis.h"
#include "script/desktop_opener.h"
#include "script/dev_build_tool.h"
#include "script/interpreter_commands.h"
#include "script/script_slot.h"

namespace tsuzuri {

// Function-local static: HandleDebugMode and HandleWatch share this one object, which is built on
// first use.
DeveloperWatch& GetDeveloperWatch() {
    static DeveloperWatch watch;
    return watch;
}

// The screen mode is switched to 0 even for an empty text, and the command yields in every case. A
// failed open is reported with the text.
CommandExit HandleWeb(CommandStep& step) {
    std::string text = ReadStringOperand(step);
    // The desktop's browser cannot show over a full-screen game.
    GetDriverEntries().setScreenMode(0);
    if (!text.empty()) {
        if (OpenTextWithDesktop(text) != 0) ReportScriptMessage(kScriptError, "WEB:" + text + kit::Sj(" を開けない"));
    }
    return CommandExit::kYield;
}

CommandExit HandleMaintenance(CommandStep& step) {
    RunDevBuildTool(ReadByteOperand(step));
    return CommandExit::kYield;
}

CommandExit HandleSpecial(CommandStep& step) {
    RunSpecialCommand(ReadByteOperand(step));
    return CommandExit::kYield;
}

CommandExit HandleDict(CommandStep& step) {
    ShowDictionaryEntry(ReadWordOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleDebugMode(CommandStep& step) {
    GetDeveloperWatch().debugMode = ReadByteOperand(step);
    return CommandExit::kCommon;
}

// 255 shows the watch and 254 hides it. Any other byte is an entry index, and only then does a
// variable operand follow. The entry stores the variable number plus one.
CommandExit HandleWatch(CommandStep& step) {
    std::uint8_t entry = ReadByteOperand(step);
    DeveloperWatch& watch = GetDeveloperWatch();
    if (entry == 255) {
        watch.watchShown = true;
    } else if (entry == 254) {
        watch.watchShown = false;
    } else {
        watch.entries[entry] = ReadVariableOperand(step) + 1;
    }
    return CommandExit::kCommon;
}

}  // namespace tsuzuri
