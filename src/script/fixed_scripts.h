// The scripts the engine itself loads or jumps to by a fixed name, in one
// table: the start script, the title script every way back to the title goes
// to, and the definition tables the engine and its screens read. The call
// sites name them through the constants below, and the build tool checks a
// game's scripts against the table, so a game that lacks one its player
// cannot do without is refused before it ships.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// Script names are looked up without regard to letter case.
inline constexpr std::string_view kStartScriptName = "_start";
inline constexpr std::string_view kTitleScriptName = "stitle";
inline constexpr std::string_view kSpriteSetScriptName = "_sprset";
inline constexpr std::string_view kBackgroundSetScriptName = "_bgset";
inline constexpr std::string_view kSystemTextScriptName = "_sys_mes";
inline constexpr std::string_view kSystemLayoutScriptName = "_system";
inline constexpr std::string_view kClickMapScriptName = "_MAP";
inline constexpr std::string_view kManpuScriptName = "_object";
inline constexpr std::string_view kManpuFallbackScriptName = "_manpu";
inline constexpr std::string_view kBattleScriptName = "mapctrl";
inline constexpr std::string_view kGalleryScriptName = "_view";
inline constexpr std::string_view kSeltreeScriptName = "seltree";

enum class FixedScriptNeed {
    // The game cannot be played without it: the build refuses the game.
    kRequired,
    // Read at every start; without it the start reports it and goes on with
    // nothing from it: the build warns.
    kReadAtStart,
    // Read only when the game uses the feature, or has built-in defaults:
    // nothing is said.
    kOptional,
};

struct FixedScript {
    std::string_view name;
    FixedScriptNeed need;
    std::string_view purpose;  // English, for an author: what the engine does with it
    std::string_view remedy;   // what an author adds
};

// Every fixed name, in the order an author would read them.
std::span<const FixedScript> FixedScripts();

// The fixed scripts of the given need that are not among the game's scripts
// (names compared without regard to letter case).
std::vector<FixedScript> MissingFixedScripts(const std::vector<std::string>& scriptNames, FixedScriptNeed need);

// An author's line for a missing fixed script: what is missing, what the
// engine does with it, and what to add.
std::string MissingFixedScriptMessage(const FixedScript& script);

// Jumps the main script to the title script. A game without one would leave
// the player on a black screen with the story's script running on: it is
// reported and the game starts again from its start script instead. A
// story that a script error stopped runs again from there. 0 when either
// jump happened.
int JumpToTitleScript();

}  // namespace tsuzuri
