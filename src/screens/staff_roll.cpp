/*
 * Runs the staff roll. ROLLMODE opens or ends it, and the script feeds it text lines and
 * backgrounds through the registered entries. All state sits in g_roll. AddStaffRollLine fills the
 * ring slot after cursor, and RunStep, called from StepStaffRoll once a frame, raises each filled
 * slot one pixel and frees it at the top. The roll holds the script back until its timer passes
 * the interval; it then sets rollStepsScript, and the next AddStaffRollLine clears it again.
 * Ending starts a 256-frame fade counted by DrawStaffRoll; when the fade hits 0 the draw pass sets
 * finishPending, and the next StepStaffRoll tears everything down.
 */
#include "screens/staff_roll.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/graphics_restore.h"
#include "presentation/image_cache.h"
#include "presentation/image_name_remap.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"
#include "screens/window_menu.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Only when this persistent flag is set may a click switch the roll to fast mode.
constexpr int kGameClearedFlag = 999;  // `PersistentFlagBits`, set by GAMECLR
constexpr int kFadeOutTop = 128;       // lines fade out over their last 128 pixels
constexpr int kBgmFadeStep = 4;
// Slots kept beyond those that fit on screen, e.g. game height 600 and line height 30 give 20 + 10
// = 30 slots.
constexpr int kRingSpare = 10;

// The one roll state, shared by every function here and handed out by GetStaffRoll.
StaffRoll g_roll;

// Leaves the handle at -1 either way, so a second call on the same handle does nothing.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

// A slot with image -1 counts as empty: RunStep skips it, and AddStaffRollLine can refill it.
void FreeLine(StaffRollLine& line) {
    if (line.image != -1) kit::DeleteSoftImageHandle(line.image);
    line.image = -1;
    DeleteGraph(line.graph);
}

void FreeAllLines() {
    for (StaffRollLine& line : g_roll.lines) FreeLine(line);
}

// The two background slots alternate by the low bit of current. The one SetStaffRollBackground
// filled last is Current and fades in; the one it replaced is Other and is drawn opaque beneath.
StaffRollBackground& Current() { return g_roll.backgrounds[static_cast<std::size_t>(g_roll.current & 1)]; }
StaffRollBackground& Other() { return g_roll.backgrounds[static_cast<std::size_t>((g_roll.current + 1) & 1)]; }

// One step is worth 166 tenths of a millisecond on the timer. Every filled line rises a pixel
// unless paused, fades in, and is freed once it reaches y 0.
void RunStep() {
    g_roll.timer += kStaffRollTimerStep;
    for (int n = 0; n < g_roll.ringSize; ++n) {
        StaffRollLine& line = g_roll.lines[static_cast<std::size_t>(n)];
        if (line.image == -1) continue;
        if (!g_roll.paused) --line.y;
        // A new line starts at alpha 1, so 2 per step brings it to full after 128 steps.
        if (line.alpha < 255) line.alpha = std::min(255, line.alpha + 2);
        // Near the top, alpha follows position and overrides the fade-in: y 127 gives 254, y 50
        // gives 100.
        if (line.y < kFadeOutTop) line.alpha = std::max(0, 2 * line.y);
        if (line.y < 1) FreeLine(line);
    }
    StaffRollBackground& current = Current();
    // The newest background needs 255 steps to reach full strength.
    if (current.fade < 255) ++current.fade;
    // Releases the script for its next line. For example, ROLLMODE interval 500 is stored as 5000,
    // which is first passed after 31 steps (31 × 166 = 5146).
    if (g_roll.timer > g_roll.interval) {
        GetEngineRuntime().rollStepsScript = 1;
        g_roll.timer = 0;
    }
}

// The end fade has reached 0. The cache and graph clearing waits for the
// frame after the draw pass, so that no picture the pass drew is freed under it.
void FinishStaffRoll() {
    g_roll.finishPending = false;
    for (StaffRollBackground& background : g_roll.backgrounds) {
        DeleteGraph(background.graph);
        background.image = -1;
        background.name.clear();
    }
    FreeAllLines();
    // Graphics memory is cleared and rebuilt only here, after the last frame that drew the roll.
    GetDriverEntries().clearGraphicsMemory(0);
    RecreateGraphics(0);
    GetModeWords().sceneMode = kSceneScript;
    SetEngineStateWord(es::kBgmPlayOnce, 0);
    g_roll.endCounter = 0;
    // The script stops waiting and carries on after the roll.
    GetModeWords().scriptWaitState = kWaitNone;
    BuildWindowMenuBar(1);  // the roll's menu held through the fade; the game's comes back
}

}  // namespace

StaffRoll& GetStaffRoll() { return g_roll; }

void OpenStaffRoll(int centreX, int interval, int lineHeight) {
    // lineHeight divides the game height below, so 0 must stop here.
    if (lineHeight <= 0) {
        ReportScriptMessage(kScriptError, kit::Sj("ROLLMODE: 行の高さが 0 なのでスタッフロールを開かない"));
        return;
    }
    FreeAllLines();
    for (StaffRollBackground& background : g_roll.backgrounds) DeleteGraph(background.graph);
    SetEngineStateWord(es::kTextWindowShown, 0);
    g_roll.lineHeight = lineHeight;
    g_roll.centreX = centreX;
    // Stored ×10 so that it compares directly with the timer, which counts tenths of a
    // millisecond.
    g_roll.interval = interval * 10;
    // Lets the script run at once, so it can supply the first line.
    GetEngineRuntime().rollStepsScript = 1;
    g_roll.cursor = 0;
    g_roll.current = 0;
    g_roll.timer = 0;
    // The ring holds what fits on the screen and some spare, within its arrays.
    g_roll.ringSize = std::clamp(GetEngineRuntime().gameHeight / lineHeight + kRingSpare, 1, kStaffRollMaxSlots);
    // Both graphs were deleted above, so clearing the slots drops no handle still held.
    g_roll.backgrounds = {};
    GetModeWords().sceneMode = kSceneStaffRoll;
    SetEngineStateWord(es::kBgmPlayOnce, 1);
    g_roll.fast = false;
    g_roll.endCounter = 0;
    g_roll.paused = false;
    g_roll.finishPending = false;
    BuildWindowMenuBar(1);  // the roll's own menu: the way back to the title
}

// Background images belong to the image cache and are only dropped, not deleted. Only Other's
// graph is deleted, because Current keeps fading out with the lines.
void EndStaffRoll() {
    for (StaffRollBackground& background : g_roll.backgrounds) background.image = -1;
    for (StaffRollLine& line : g_roll.lines) {
        // The graph stays and fades with the rest; without its image the line no longer moves.
        if (line.image != -1) kit::DeleteSoftImageHandle(line.image);
        line.image = -1;
    }
    DeleteGraph(Other().graph);
    // Any nonzero endCounter starts DrawStaffRoll's fade and stops AddStaffRollLine and fast mode.
    g_roll.endCounter = 1;
    StartBgmFadeOut(kBgmFadeStep);
    BuildWindowMenuBar(1);  // still the roll's: saving stays locked through the fade
}

void AddStaffRollLine(std::string_view text) {
    // Holds the script again until RunStep's timer passes the interval.
    GetEngineRuntime().rollStepsScript = 0;
    // Lines that arrive after the end, or before any open, are dropped.
    if (g_roll.endCounter != 0 || g_roll.ringSize <= 0) return;
    // The cursor advances first, so it always names the slot last filled. The oldest slot is
    // overwritten and its old line is freed.
    g_roll.cursor = (g_roll.cursor + 1) % g_roll.ringSize;
    StaffRollLine& line = g_roll.lines[static_cast<std::size_t>(g_roll.cursor)];
    FreeLine(line);
    // An empty line leaves its slot empty, which shows as one interval's gap in the roll.
    if (text.empty()) return;
    const int pitch = GetGameConfig().Cell(kCellGlyphPitch);
    // Width is estimated from the byte count at half a glyph pitch per byte plus margin: 20 bytes
    // at pitch 24 give 240 + 20 = 260.
    const int width = static_cast<int>(text.size()) * pitch / 2 + 20;
    line.image = kit::CreateArgbSoftImage(width, g_roll.lineHeight + 4);
    if (line.image == -1) {
        ReportScriptMessage(kScriptError, kit::Sj("ROLLMODE: 行を描けない"));
        return;
    }
    kit::FillSoftImageColor(line.image, 0);
    DrawTextToSoftImage(text, 0, 0, line.image, pitch - 2);
    line.graph = kit::ConvertSoftImageToGraph(line.image);
    // Every line enters at y 600 and is centred horizontally on centreX.
    line.y = kStaffRollLineStartY;
    line.x = g_roll.centreX - width / 2;
    line.alpha = 1;
}

void SetStaffRollBackground(std::string_view name) {
    // Flips which slot is Current, so the previous picture becomes Other and stays drawn
    // underneath.
    g_roll.current = (g_roll.current + 1) & 1;
    StaffRollBackground& current = Current();
    current.name = RemapImageName(kRemapBackground, name);
    // An empty remapped name leaves the slot without an image.
    current.image = current.name.empty() ? -1 : LoadImageCached(current.name, nullptr, nullptr);
    RemakeGraph(current.image, current.graph);
    // The new picture fades in from nothing over the next 255 steps.
    current.fade = 0;
}

void PauseStaffRoll() { g_roll.paused = true; }

void StepStaffRoll() {
    // Set by the previous draw pass, so teardown happens on the frame after the last draw.
    if (g_roll.finishPending) {
        FinishStaffRoll();
        return;
    }
    EngineRuntime& runtime = GetEngineRuntime();
    // Frames the engine fell behind are made up with extra steps.
    int steps = 1 + runtime.catchUpSteps;
    runtime.catchUpSteps = 0;
    // Fast mode replaces the count with 30 steps a frame, but not during the end fade.
    if (g_roll.fast && g_roll.endCounter == 0) steps = kStaffRollFastSteps;
    for (int n = 0; n < steps; ++n) RunStep();
    // During the end fade the script is never released, even when the timer fires.
    if (g_roll.endCounter != 0) runtime.rollStepsScript = 0;
}

void DrawStaffRoll() {
    int level = 256;
    if (g_roll.endCounter != 0) {
        // endCounter 1 gives level 255 and endCounter 256 gives 0; the counter rises one per frame
        // and stops at 256.
        level = std::max(0, kStaffRollEndFrames - g_roll.endCounter);
        g_roll.endCounter = std::min(g_roll.endCounter + 1, kStaffRollEndFrames);
    }
    const EngineRuntime& rt = GetEngineRuntime();
    const StaffRollBackground& other = Other();
    const StaffRollBackground& current = Current();
    if (other.graph != -1) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, other.graph, 0);
    }
    if (current.graph != -1) {
        // Scaled by both the end fade and the picture's own fade: level 128 with fade 255 gives
        // 127.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level * current.fade / 256);
        kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, current.graph, 0);
    }
    for (int n = 0; n < g_roll.ringSize; ++n) {
        const StaffRollLine& line = g_roll.lines[static_cast<std::size_t>(n)];
        if (line.graph == -1) continue;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, level * line.alpha / 256);
        kit::DrawGraphAt(rt.letterboxX + line.x, rt.letterboxY + line.y, line.graph, 1);
    }
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    // Finishing is left to the next StepStaffRoll, so nothing drawn in this pass is freed during
    // it.
    if (level == 0) g_roll.finishPending = true;
}

void HandleStaffRollClick(int) {
    if (TestPersistentFlag(kGameClearedFlag) != 0) g_roll.fast = true;
}

// Unlike EndStaffRoll, this frees everything at once with no fade, though the BGM still fades out.
void CloseStaffRoll() {
    FreeAllLines();
    for (StaffRollBackground& background : g_roll.backgrounds) {
        DeleteGraph(background.graph);
        background.image = -1;
        background.name.clear();
    }
    g_roll.endCounter = 0;
    g_roll.finishPending = false;
    GetModeWords().sceneMode = kSceneScript;
    StartBgmFadeOut(kBgmFadeStep);
    BuildWindowMenuBar(1);
}

void CreateStaffRollGraphs() {
    // Every old handle went with the lost graphs. A line whose image was
    // already let go at the end of the roll has nothing to be made from.
    for (StaffRollLine& line : g_roll.lines) {
        line.graph = -1;
        if (line.image != -1) line.graph = kit::ConvertSoftImageToGraph(line.image);
    }
    for (StaffRollBackground& background : g_roll.backgrounds) {
        background.graph = -1;
        if (background.name.empty()) continue;
        // The cache may have been emptied since; it loads the picture again.
        background.image = LoadImageCached(background.name, nullptr, nullptr);
        if (background.image != -1) background.graph = kit::ConvertSoftImageToGraph(background.image);
    }
}

CommandExit HandleRollMode(CommandStep& step) {
    // All four operands are read before acting, so the record is consumed the same way whether it
    // opens or ends the roll. lineHeight is a byte and can be 0, which OpenStaffRoll refuses.
    std::uint8_t open = ReadByteOperand(step);
    std::int16_t centreX = ReadWordOperand(step);
    std::int16_t interval = ReadWordOperand(step);
    std::uint8_t lineHeight = ReadByteOperand(step);
    StopVoice();
    if (open != 0)
        OpenStaffRoll(centreX, interval, lineHeight);
    else
        EndStaffRoll();
    return CommandExit::kCommon;
}

void RegisterStaffRoll() {
    // The screen slot gets the draw pass and the rebuild of lost graphs.
    RegisterScreenSteps(ScreenSlot::kStaffRoll, {DrawStaffRoll, CreateStaffRollGraphs});
    static constexpr std::array kCommands = {
        CommandRow{76, HandleRollMode},
    };
    RegisterCommandRows(kCommands);
    StaffRollEntries& entries = GetStaffRollEntries();
    // The script and text commands reach the roll through these entries.
    entries.addStaffRollLine = AddStaffRollLine;
    entries.setStaffRollBackground = SetStaffRollBackground;
    entries.pauseStaffRoll = PauseStaffRoll;
}

}  // namespace tsuzuri
