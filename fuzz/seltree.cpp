// Arbitrary bytes as the "seltree" table (lines split at LF), with the cell,
// arrow and tab sizes the first bytes choose: opening the tree, hovering
// over the whole game area, clicking every place on every level reached,
// drawing and closing must stay inside the node list and the listed nodes,
// and a closed tree must hold no picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_lines.h"
#include "core/engine_runtime.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/back_buffer.h"
#include "kit/sjis.h"
#include "presentation/transitions.h"
#include "screens/seltree.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/variable_space.h"

namespace {

using namespace tsuzuri;

std::vector<std::string> g_lines;

const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = {
        kit::Sj("●"), kit::Sj("○"), kit::Sj("・"), kit::Sj("▲"), "EXIT:", "PAGE:", "DESC1:", "DESC2:", "DESC3:",
        "DESC", "0,", "1,", "2,", "5,", "10,", "40,", "-7,", "99999,", "-2147483648,", "T\\NU\\N", "\\N",
        "P.L", "P", ",", ":", "\n", "\n", "\n", "T", kit::Sj("章"),
    };
    return words;
}

int LoadTable(std::string_view name, int slot) {
    if (kit::UpperSjis(name) != "SELTREE") return 1;  // a scene's script: missing
    ScriptSlot& s = GetScriptSlot(slot);
    s.stringPool = g_lines;
    s.codeSize = 1;
    return 0;
}

bool TreeHoldsNoPicture() {
    const Seltree& tree = GetSeltree();
    bool none = tree.background.image == -1 && tree.hovered.image == -1 && tree.mask.image == -1;
    for (const SeltreePicture& p : tree.exit) none = none && p.image == -1 && p.graph == -1;
    for (const SeltreePicture& p : tree.arrows) none = none && p.image == -1 && p.graph == -1;
    for (const auto& tab : tree.tabs)
        for (const SeltreePicture& p : tab) none = none && p.image == -1 && p.graph == -1;
    return none;
}

void CheckState() {
    const Seltree& tree = GetSeltree();
    if (tree.level < 0 || tree.level >= kSeltreeLevels) std::abort();
    if (static_cast<int>(tree.listed.size()) > kSeltreeMaxListed) std::abort();
    if (static_cast<int>(tree.nodes.size()) > kSeltreeMaxNodes) std::abort();
    for (const int index : tree.listed)
        if (index < 0 || index >= static_cast<int>(tree.nodes.size())) std::abort();
    const int hover = tree.hover;
    const bool listedNode = hover >= 1 && hover <= static_cast<int>(tree.listed.size());
    const bool control = hover >= kSeltreeHoverExit && hover < kSeltreeHoverFirstTab + kSeltreeTabs;
    if (hover != 0 && !listedNode && !control) std::abort();
    if (hover >= kSeltreeHoverFirstTab && hover - kSeltreeHoverFirstTab >= tree.pageCount) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        SetScriptMessagesQuiet(true);
        kit::SetBackBufferSize(64, 48);
        CreateScriptSlotBuffers();
        SetCompiledScriptLoader(&LoadTable);
        return true;
    }();
    (void)ready;
    ClearRecentScriptMessages();
    if (size < 4) return 0;

    EngineRuntime& runtime = GetEngineRuntime();
    runtime.gameWidth = 48;
    runtime.gameHeight = 36;
    runtime.letterboxX = 8;
    runtime.letterboxY = 6;
    GetModeWords() = ModeWords{};
    GetModeWords().sceneMode = kSceneScript;
    ResetInterpreter();
    for (int flag = 0; flag < 8; ++flag) {
        if ((data[3] >> flag & 1) != 0)
            SetPersistentFlag(flag);
        else
            ClearPersistentFlag(flag);
    }

    // With the top bit of byte 0 the bytes pick words of the table's
    // language, so that short runs reach every line kind too.
    g_lines = {"#RULE_ETC"};
    std::string text;
    if ((data[0] & 0x80) != 0) {
        for (std::size_t i = 4; i < size; ++i) text += Words()[data[i] % Words().size()];
    } else {
        text.assign(reinterpret_cast<const char*>(data + 4), size - 4);
    }
    AppendFuzzLines(text, g_lines, 800);

    OpenSeltree((data[0] & 0x40) != 0 ? "FULL" : "");
    Seltree& tree = GetSeltree();
    if (GetModeWords().sceneMode == kSceneScenarioTree) {
        // The game has no pictures: the sizes the hit tests use come from
        // the input.
        const auto pick = [&tree, &data] {
            tree.cellWidth = 1 + data[1] % 24;
            tree.cellHeight = 1 + data[2] % 24;
            tree.arrowWidth = tree.tabWidth = 1 + data[1] % 7;
            tree.arrowHeight = tree.tabHeight = 1 + data[2] % 7;
        };
        pick();
        for (int round = 0; round < 6 && tree.open; ++round) {
            for (int y = -3; y < 40 && tree.open; y += 4) {
                for (int x = -3; x < 52 && tree.open; x += 4) {
                    runtime.mouseX = x;
                    runtime.mouseY = y;
                    UpdateSeltreeHover();
                    CheckState();
                    // Clicks at a few places of every row, so the walk goes down the
                    // levels and over the pages as well as back up.
                    if ((x + y + round) % 3 == 0) {
                        HandleSeltreeClick((x * y + round) % 11 == 0 ? 2 : 1);
                        if (tree.open) pick();
                        CheckState();
                    }
                }
                DrawSeltree();
            }
        }
        if (tree.open) CloseSeltree();
    }
    CutTransitionShort();
    GetModeWords().sceneMode = kSceneScript;
    if (!TreeHoldsNoPicture()) std::abort();
    return 0;
}
