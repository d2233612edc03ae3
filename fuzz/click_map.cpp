// Arbitrary bytes as a map section of the "_MAP" table (lines split at LF),
// opened over an option row whose options the first bytes enable: reading,
// hovering, deciding, drawing until the blink ends and closing must stay
// inside the tables, and a closed map must hold no picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_lines.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/back_buffer.h"
#include "kit/soft_image.h"
#include "presentation/click_maps.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "script/interpreter.h"
#include "script/script_slot.h"

namespace {

using namespace tsuzuri;

std::vector<std::string> g_lines;

constexpr std::string_view kWords[] = {
    "TYPE:0\n", "TYPE:1\n", "TYPE:2\n", "TYPE:3\n", "TYPE:4\n", "TYPE:9\n", "GRA:B,H,T,F,2\n", "GRA:B,H,0,3\n",
    "GPARTS:B,P,Q,R\n", "OBJ:V1=0,P,3,4\n", "OBJ:V1=1,Q,-9,40\n", "*,", "0,", "1,", "2,", "3,", "5,", "10,",
    "40,", "-7,", "99999,", "-2147483648,", "N,", "H,", "D,", "X,", ",", "\n", "\n", "\n", ":NEXT\n", "29,", "30,",
};

int LoadTable(std::string_view name, int slot) {
    if (name != "_MAP") return 1;
    ScriptSlot& s = GetScriptSlot(slot);
    s.stringPool = g_lines;
    s.codeSize = 1;
    return 0;
}

// Every named picture exists, small, its size taken from its name.
int LoadPicture(std::string_view name, bool) {
    const int w = 1 + static_cast<int>(name.size() * 7 % 48);
    const int h = 1 + static_cast<int>(static_cast<unsigned char>(name[0]) % 40);
    const int image = kit::CreateArgbSoftImage(w, h);
    kit::FillSoftImageColor(image, 0x80000000u | static_cast<std::uint32_t>(name.size() * 0x010203u));
    return image;
}

bool MapHoldsNoPicture() {
    ClickMap& map = GetClickMap();
    bool none = map.base.image == -1 && map.hover.image == -1 && map.third.image == -1;
    for (const ClickMapPicture& p : map.parts) none = none && p.image == -1;
    for (const ClickMapRegion& r : map.regions)
        for (const ClickMapPicture& p : r.pictures) none = none && p.image == -1;
    return none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        SetScriptMessagesQuiet(true);
        kit::SetBackBufferSize(64, 48);
        CreateScriptSlotBuffers();
        SetCompiledScriptLoader(&LoadTable);
        SetClickMapPictureLoader(&LoadPicture);
        return true;
    }();
    (void)ready;
    ClearRecentScriptMessages();
    if (size < 6) return 0;

    EngineRuntime& runtime = GetEngineRuntime();
    runtime.gameWidth = 48;
    runtime.gameHeight = 36;
    runtime.letterboxX = 8;
    runtime.letterboxY = 6;
    GetModeWords() = ModeWords{};
    GetModeWords().sceneMode = kSceneScript;
    GetScriptVariables().engineState.fill(0);
    SetEngineStateWord(engine_state::kChoiceBlinkStyle, data[4] % 6);
    ResetInterpreter();

    // Row 1: the options of the command, enabled by the bits of the first
    // four bytes, listed in order.
    GetCallStack().currentBlockDepth = 1;
    OptionTable& table = GetOptionTable();
    const std::uint32_t bits = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                               static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const int options = data[5] % (kOptionsPerRow + 1);
    int listed = 0;
    for (int k = 0; k < options; ++k) {
        if ((bits >> k & 1u) == 0) continue;
        table.enabled[static_cast<std::size_t>(k)] = 1;
        table.targets[1][static_cast<std::size_t>(listed)] = 10 * (listed + 1);
        ++listed;
    }
    table.counts[1] = listed;
    table.endTargets[1] = 5;

    g_lines = {"#RULE_MAP_OLD", ":FUZZ"};
    // With the top bit of byte 4 the bytes pick words of the table's
    // language, so that short runs reach every line kind too.
    std::string text;
    if ((data[4] & 0x80) != 0) {
        for (std::size_t i = 6; i < size; ++i) text += kWords[data[i] % std::size(kWords)];
    } else {
        text.assign(reinterpret_cast<const char*>(data + 6), size - 6);
    }
    AppendFuzzLines(text, g_lines, 400);

    LoadClickMap("fuzz");
    ModeWords& modes = GetModeWords();
    if (modes.sceneMode == kSceneClickMap) {
        const ClickMap& map = GetClickMap();
        if (map.regionCount < 0 || map.regionCount > kClickMapRegionCount) std::abort();
        for (int y = -4; y < 40; y += 5) {
            for (int x = -4; x < 52; x += 5) {
                runtime.mouseX = x;
                runtime.mouseY = y;
                UpdateChoiceHover();
                const int hovered = GetChoiceRegions().hovered;
                if (hovered < 0 || hovered > map.regionCount) std::abort();
            }
            DrawClickMap();
        }
        DecideChoice(1);
        const bool blinking = GetChoiceMenu().blinkCounter > 0;
        for (int frame = 0; frame < 60 && modes.sceneMode == kSceneClickMap; ++frame) DrawClickMap();
        // Whatever the type, a decided map closes when its blink ends.
        if (blinking && modes.sceneMode == kSceneClickMap) std::abort();
        if (modes.sceneMode == kSceneClickMap) {
            CloseClickMap();
            modes.sceneMode = kSceneScript;
        }
    }
    CutTransitionShort();
    if (!MapHoldsNoPicture()) std::abort();
    return 0;
}
