/*
 * Keeps the table of scripts the engine loads or jumps to by a fixed name, each with how much a
 * game needs it and an author-facing purpose and remedy. MissingFixedScripts filters that table by
 * need and looks for each entry among a game's script names. MissingFixedScriptMessage joins an
 * entry's fields into one line. JumpToTitleScript uses the table's title entry to report a missing
 * title script, falls back to the start script, and lets a story stopped by a script error run
 * again.
 */
#include "script/fixed_scripts.h"

#include <algorithm>
#include <array>

#include "core/mode_words.h"
#include "core/script_message.h"
#include "kit/sjis.h"
#include "script/interpreter.h"

namespace tsuzuri {

namespace {

using enum FixedScriptNeed;

// FixedScripts hands out entries in this order. Both @MANPU entries share one remedy because the
// engine reads either of them.
constexpr std::array kFixedScripts = {
    FixedScript{kStartScriptName, kRequired,
                "the engine runs it first when the game starts; without it the game does not start",
                "Add _start.S, the game's first script"},
    FixedScript{kTitleScriptName, kRequired,
                "every way back to the title jumps there (the window menu's and the top bar's return to the title, "
                "the staff roll's and the scenario tree's); without it the player is left on a black screen",
                "Add stitle.S that goes to the title menu, for instance the line @JMP TITLE when the title menu is "
                "the script TITLE"},
    FixedScript{kSpriteSetScriptName, kReadAtStart,
                "the engine reads the sprite sets (the #NAME sprites of @SPR) from it at every start and reports it "
                "missing",
                "Add _sprset.S, empty if the game uses no sprite sets"},
    FixedScript{kBackgroundSetScriptName, kReadAtStart,
                "the engine reads the background sets (the #NAME backgrounds of @BG) from it at every start and "
                "reports it missing",
                "Add _bgset.S, empty if the game uses no background sets"},
    FixedScript{kSystemTextScriptName, kOptional, "the system's own texts (the confirmations and the name entry)",
                "Add _sys_mes.S to change them"},
    FixedScript{kSystemLayoutScriptName, kOptional, "the system screens' layout (the text backlog's style and more)",
                "Add _system.S to change it"},
    FixedScript{kClickMapScriptName, kOptional, "the click maps of @CLICKMAP", "Add _MAP.S for @CLICKMAP"},
    FixedScript{kManpuScriptName, kOptional, "the manga symbols of @MANPU (_manpu when it is missing)",
                "Add _object.S or _manpu.S for @MANPU"},
    FixedScript{kManpuFallbackScriptName, kOptional, "the manga symbols of @MANPU when _object is missing",
                "Add _object.S or _manpu.S for @MANPU"},
    FixedScript{kBattleScriptName, kOptional, "the battles of @MAP", "Add mapctrl.S for @MAP"},
    FixedScript{kGalleryScriptName, kOptional, "the gallery's pages (@VIEWER) and the pictures it marks seen",
                "Add _view.S for @VIEWER"},
    FixedScript{kSeltreeScriptName, kOptional, "the scenario tree of @SELTREE", "Add seltree.S for @SELTREE"},
};

}  // namespace

std::span<const FixedScript> FixedScripts() { return kFixedScripts; }

// Checks every entry of the asked need against all the given names. With an empty list, every
// entry of that need is missing, and duplicate names change nothing. The result keeps table order.
std::vector<FixedScript> MissingFixedScripts(const std::vector<std::string>& scriptNames, FixedScriptNeed need) {
    std::vector<FixedScript> missing;
    for (const FixedScript& script : kFixedScripts) {
        if (script.need != need) continue;
        const bool present = std::any_of(scriptNames.begin(), scriptNames.end(), [&](const std::string& name) {
            // Letter case is ignored, so a game script named STITLE counts as stitle.
            return kit::EqualsSjisNoCase(name, script.name);
        });
        if (!present) missing.push_back(script);
    }
    return missing;
}

// The remedy gets the final full stop, so the table's texts end without one. For example, the
// title entry yields "the game has no script stitle: every way back to the title ... black screen.
// Add stitle.S ... the script TITLE."
std::string MissingFixedScriptMessage(const FixedScript& script) {
    return "the game has no script " + std::string(script.name) + ": " + std::string(script.purpose) + ". " +
           std::string(script.remedy) + ".";
}

namespace {

// A story that a script error stopped runs nothing, the title's script
// included: the way back to the title starts the script scene again.
int RunAfterJump(int jumped) {
    ModeWords& modes = GetModeWords();
    // Only a jump that happened (0) restarts a stopped scene. A failed jump leaves the scene mode
    // as it was and passes its nonzero result on.
    if (jumped == 0 && modes.sceneMode == kSceneStopped) modes.sceneMode = kSceneScript;
    return jumped;
}

}  // namespace

int JumpToTitleScript() {
    // The bare name is the whole target, with no label. Push 0 makes this a plain jump that
    // empties the call stack.
    if (JumpToScriptLabel(kTitleScriptName, 0) == 0) return RunAfterJump(0);
    const auto& table = FixedScripts();
    // kTitleScriptName has a row in the table, so this search finds it and the dereference below
    // has a target.
    const auto title = std::find_if(table.begin(), table.end(),
                                    [](const FixedScript& s) { return s.name == kTitleScriptName; });
    // The player-facing report carries the same purpose and remedy the build tool shows, plus the
    // fallback.
    ReportScriptMessage(kPlainMessage, MissingFixedScriptMessage(*title) + " The game starts again from " +
                                           std::string(kStartScriptName) + " instead.");
    // If _start fails too, JumpToScriptLabel reports that as well, and its nonzero result comes
    // back with the scene mode unchanged.
    return RunAfterJump(JumpToScriptLabel(kStartScriptName, 0));
}

}  // namespace tsuzuri
