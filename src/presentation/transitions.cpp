/*
 * Keeps a single running screen transition and two rule masks as file-level state, and draws the
 * captured old screen over each newly composed scene until the transition ends. StartTransition
 * and StartMaskFade capture the game area into a graph, set a transition number and a starting
 * level, and set the busy mode word so that the script waits. StepTransition, called once per
 * composed frame, moves the level on by one step for each catch-up step and draws the matching
 * effect: an alpha fade, a fade through the fade mask, blinds, an iris, a wipe through a generated
 * transition mask, or a timed fade. EndTransition frees the captured graph and the transition mask
 * and clears the busy word, while WaitTransitionEnd runs modal frames until that happens.
 */
#include "presentation/transitions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/crt_random.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"
#include "kit/window.h"
#include "presentation/soft_image_helpers.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

// While this user word is nonzero, StartTransition treats transitions like skipping and, unless
// waits are marked not skippable, starts none.
constexpr int kFastEffectsSetting = 62;  // UserConfiguration word
// Timed fades (126, 127) take 17 ms off the level each step whatever the catch-up count, so a 1000
// ms fade lasts about 59 steps.
constexpr int kMsPerComposedFrame = 17;

// One transition at a time: starting a new one deletes the previous captured screen first.
ScreenTransition g_transition;
// The fade mask comes from a picture and outlives transitions: EndTransition frees only the
// transition mask.
RuleMask g_fadeMask;
RuleMask g_transitionMask;

int GameWidth() { return GetEngineRuntime().gameWidth; }
int GameHeight() { return GetEngineRuntime().gameHeight; }

// Speed variants outside 0-4 have no progress of their own: they run as 0.
int Speed() {
    const int speed = GetEngineStateWord(es::kTransitionSpeed);
    // For example, a stored speed of 7 runs as speed 0.
    return speed >= 0 && speed <= 4 ? speed : 0;
}

void FreeMask(RuleMask& mask) {
    kit::DeleteGraphHandle(mask.ruleGraph);
    kit::DeleteSoftImageHandle(mask.softImage);
    // Resetting to the defaults leaves both handles at -1, which the draw code reads as no mask.
    mask = {};
}

void EndTransition() {
    g_transition.number = 0;
    GetModeWords().effectBusy = kEffectNone;
    kit::DeleteGraphHandle(g_transition.previousScreen);
    g_transition.previousScreen = -1;
    // The speed word goes back to 0, so the next transition runs at speed 0 unless the script sets
    // it again.
    SetEngineStateWord(es::kTransitionSpeed, 0);
    FreeMask(g_transitionMask);
}

// A transition the script may not skip waits for its end; any other a click
// may end.
int BusyWord() { return GetEngineStateWord(es::kWaitsNotSkippable) != 0 ? kEffectBlocking : kEffectTransition; }

// The game area of the screen last composed, as a new graph; -1 when it
// could not be made.
int CaptureGameArea() {
    const EngineRuntime& rt = GetEngineRuntime();
    const int graph = kit::CreateEmptyGraph(GameWidth(), GameHeight(), 0);
    if (graph == -1) return -1;
    // On a failed copy the new graph is deleted before returning -1, so no handle is left behind.
    if (kit::CopyScreenAreaToGraph(rt.letterboxX, rt.letterboxY, GameWidth(), GameHeight(), graph) == -1) {
        kit::DeleteGraphHandle(graph);
        return -1;
    }
    return graph;
}

// The fade mask's picture through the old screen, border 0 all of it and
// 255 none. Without a fade mask the old screen fades out evenly instead of
// vanishing at once.
void DrawThroughFadeMask(int border, int range) {
    const EngineRuntime& rt = GetEngineRuntime();
    if (g_fadeMask.ruleGraph == -1) {
        // Border 0 draws the old screen fully opaque and border 255 makes it invisible; the blend
        // level is put back to 255 so that later drawing is not faded.
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255 - border);
        kit::DrawGraphAt(rt.letterboxX, rt.letterboxY, g_transition.previousScreen, 0);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        return;
    }
    kit::DrawGraphThroughRule(rt.letterboxX, rt.letterboxY, g_transition.previousScreen, g_fadeMask.ruleGraph, border,
                              range);
}

// Transitions 11-14: strips of the old screen shrink one after another.
void DrawBlinds(int number, int limit) {
    const EngineRuntime& rt = GetEngineRuntime();
    const int w = GameWidth();
    const int h = GameHeight();
    const int level = g_transition.level;
    static constexpr std::array<int, 5> kMultiply = {1, 3, 1, 1, 1};
    static constexpr std::array<int, 5> kDivide = {1, 1, 2, 3, 4};
    // Speed 1 triples the progress, and speeds 2-4 halve it or cut it to a third or a quarter:
    // level 30 at speed 2 gives p = 15.
    int p = level * kMultiply[static_cast<std::size_t>(Speed())] / kDivide[static_cast<std::size_t>(Speed())];
    const bool end = p > limit;
    // Past the limit one last frame is drawn with p = limit - 1, where even the last strip has
    // size 0, before the transition ends.
    if (end) p = limit - 1;
    const bool columns = number == 11 || number == 13;
    const int strip = columns ? 32 : 24;
    const int count = columns ? w / 32 : h / 24;
    for (int i = 0; i < count; ++i) {
        // Strip i starts shrinking only once p passes i, which makes the strips go one after
        // another: with strip 32 and p = 10, strip 0 is 22 wide and strip 5 is 27.
        const int s = std::min(strip - p + i, strip);
        if (s < 1) continue;
        int x = 0, y = 0, width = w, height = h;
        switch (number) {
        case 11: x = strip * i; width = s; break;
        case 12: y = strip * i; height = s; break;
        // 13 and 14 count their strips from the right and bottom edges, each strip keeping the
        // side nearer that edge.
        case 13: x = w - s - strip * i; width = s; break;
        default: y = h - s - strip * i; height = s; break;
        }
        kit::DrawGraphRect(rt.letterboxX + x, rt.letterboxY + y, x, y, width, height, g_transition.previousScreen, 0);
    }
    if (end) EndTransition();
}

void DrawOldRow(int row, int x1, int x2) {
    // Empty or reversed spans draw nothing.
    if (x2 <= x1) return;
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphRect(rt.letterboxX + x1, rt.letterboxY + row, x1, row, x2 - x1, 1, g_transition.previousScreen, 0);
}

// Transitions 17 and 18: the old screen outside a growing circle, or inside
// a shrinking one, walked row by row with the integer midpoint rule.
void DrawIris(int number) {
    static constexpr std::array<int, 5> kFactor = {20, 40, 10, 5, 3};
    const int w = GameWidth();
    const int h = GameHeight();
    // At speed 0 the radius grows 20 pixels per frame; with a width of 800, full is 480 and the
    // transition ends at level 25 (500 > 480).
    const int f = g_transition.level * kFactor[static_cast<std::size_t>(Speed())];
    const int full = w * 3 / 5;
    if (f > full) {
        EndTransition();
        return;
    }
    const int r = number == 17 ? f : full - f;
    const int cx = w / 2;
    const int cy = h / 2;
    // For one pair of rows, half above and half below the centre, 17 draws the old screen outside
    // the span cx - m to cx + m and 18 draws inside it; m is clamped to cx so the span stays on
    // the screen.
    auto rows = [&](int half, int m) {
        for (const int row : {cy - half, cy + half}) {
            if (number == 17) {
                DrawOldRow(row, 0, cx - m);
                DrawOldRow(row, w - (cx - m), w);
            } else {
                DrawOldRow(row, cx - m, cx + m);
            }
        }
    };
    // The midpoint loop walks one octant: each point (x, y) gives the half-width of rows y and x
    // away from the centre, so all rows the circle covers are drawn, and rows past the vertical
    // half are skipped.
    int x = r, y = 0, d = r;
    while (x >= y) {
        if (y <= cy) rows(y, std::min(x, cx));
        if (x <= cy) rows(x, std::min(y, cx));
        d -= 2 * y - 1;
        ++y;
        if (d < 0) {
            d += 2 * (x - 1);
            --x;
        }
    }
    // The loop reaches only rows the circle covers, so for 17 the full-width bands above and below
    // the circle are drawn here; for 18 nothing outside the circle is drawn, and the new scene
    // shows there.
    if (number == 17 && cy - r > 0) {
        const EngineRuntime& rt = GetEngineRuntime();
        const int prev = g_transition.previousScreen;
        kit::DrawGraphRect(rt.letterboxX, rt.letterboxY, 0, 0, w, cy - r, prev, 0);
        const int below = cy + r + 1;
        if (below < h) kit::DrawGraphRect(rt.letterboxX, rt.letterboxY + below, 0, below, w, h - below, prev, 0);
    }
}

void FillRow(int mask, int row, int width, int level) { FillMaskRect(mask, 0, row, width, row + 1, level); }

}  // namespace

const ScreenTransition& GetScreenTransition() { return g_transition; }
const RuleMask& GetFadeMask() { return g_fadeMask; }
const RuleMask& GetTransitionMask() { return g_transitionMask; }

// The handles are only set to -1, never deleted; the soft-image handles are left as they are.
void ForgetTransitionGraphs() {
    g_transition.previousScreen = -1;
    g_fadeMask.ruleGraph = -1;
    g_transitionMask.ruleGraph = -1;
}

void StartTransition(int n) {
    ModeWords& modes = GetModeWords();
    // -1 does nothing, while 0 only sets runOnCount and captures nothing.
    if (n == -1) return;
    if (n == 0) {
        modes.runOnCount = 1;
        return;
    }
    // 4 is a change with no transition; numbers with no effect of their own
    // (25 to 127 given as such, which would also divide by a time of 0)
    // finish at once in the same way.
    if (n == 4 || n < -1 || (n >= 25 && n <= 127)) {
        modes.yieldRequest = 1;
        return;
    }
    const bool skipping = GetSkipState().skipMode != 0 || GetUserConfigurationWord(kFastEffectsSetting) != 0;
    // Transitions skipped here capture nothing and request no yield, so the script runs straight
    // on.
    if (GetEngineStateWord(es::kWaitsNotSkippable) == 0 && skipping) return;

    SetEngineStateWord(es::kTransitionClickSkipped, 0);
    kit::DeleteGraphHandle(g_transition.previousScreen);
    g_transition.previousScreen = CaptureGameArea();
    // A failed capture is tried once more; if both fail the handle stays -1.
    if (g_transition.previousScreen == -1) g_transition.previousScreen = CaptureGameArea();
    modes.yieldRequest = 1;

    static constexpr std::array<std::pair<int, int>, 8> kMaskPatterns = {
        {{15, 0}, {16, 1}, {19, 2}, {20, 3}, {21, 5}, {22, 8}, {23, 9}, {24, 7}}};
    g_transition.number = n;
    g_transition.level = 255;
    // Blinds and iris count frames up from 0, and every other number counts a level down from 255.
    if ((n >= 11 && n <= 14) || n == 17 || n == 18) g_transition.level = 0;
    for (const auto& [number, pattern] : kMaskPatterns) {
        if (number == n) MakeTransitionMask(pattern);
    }
    if (n > 127) {
        g_transition.number = 127;
        // The number is clamped first and the product taken in 64 bits, so the level times 255 in
        // StepTransition stays within int: n = 137 gives a fade of 1000 ms.
        const std::int64_t ms = (std::min(n, kHighestTransitionNumber) - std::int64_t{127}) * 100;
        g_transition.level = g_transition.time = static_cast<int>(ms);
    }
    modes.effectBusy = BusyWord();
}

void LoadFadeMask(std::string_view name) {
    FreeMask(g_fadeMask);
    g_fadeMask.softImage = LoadArchiveImage(name);
    // A failed load leaves both handles at -1, and fades through the mask then fall back to an
    // even alpha fade.
    if (g_fadeMask.softImage != -1) g_fadeMask.ruleGraph = kit::CreateRuleGraphFromSoftImage(g_fadeMask.softImage);
}

void StartMaskFade(int time, std::string_view requested) {
    // A copy: the stored mask name may be the one passed.
    const std::string name(requested);
    // The name is stored and loaded even when the time is 0 or less.
    GetSceneNames().mask = name;
    LoadFadeMask(name);
    // A fade of no time has nothing to show and would divide by 0.
    if (time <= 0) return;
    kit::DeleteGraphHandle(g_transition.previousScreen);
    g_transition.previousScreen = CaptureGameArea();
    g_transition.number = 126;
    g_transition.level = g_transition.time = time;
    GetModeWords().effectBusy = BusyWord();
}

void MakeTransitionMask(int pattern) {
    FreeMask(g_transitionMask);
    const int w = GameWidth();
    const int h = GameHeight();
    const int mask = kit::CreatePaletteSoftImage(w, h);
    if (mask == -1) return;
    g_transitionMask.softImage = mask;
    for (int i = 0; i < 256; ++i) {
        // Entry i is opaque grey at level i, so each pixel's index is its rule level.
        kit::SetSoftImagePaletteEntry(mask, i, 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010101u);
    }
    // Only the low byte of CrtRandom is used, giving levels 0-255.
    auto random = [] { return CrtRandom() & 0xFF; };
    switch (pattern) {
    case 0:
        // With an even height, even rows ramp from the top and odd rows from the bottom: with h =
        // 600, row 0 gets 0, row 1 gets 254 and row 599 gets 0.
        for (int i = 0; i < h; i += 2) {
            FillRow(mask, i, w, i * 255 / h);
            FillRow(mask, h - 1 - i, w, i * 255 / h);
        }
        break;
    case 1:
        for (int i = 0; i < w; i += 2) {
            FillMaskRect(mask, i, 0, i + 1, h, i * 255 / w);
            FillMaskRect(mask, w - 1 - i, 0, w - i, h, i * 255 / w);
        }
        break;
    case 2:
    case 6:  // its rows are not settled: random like 2
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = kit::GetSoftImageRow8(mask, y);
            for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(random());
        }
        break;
    case 3:
    case 4:
    case 5: {
        const int block = pattern == 3 ? 4 : pattern == 4 ? 16 : 64;
        for (int y = 0; y < h; y += block) {
            for (int x = 0; x < w; x += block) FillMaskRect(mask, x, y, x + block, y + block, random());
        }
        break;
    }
    case 7:
        for (int y = 0; y < h; ++y) FillRow(mask, y, w, random());
        break;
    case 8: {
        // Blocks 40 pixels square on the same anti-diagonal share the level i * 255 / n, so the
        // wipe sweeps from the top-left corner.
        const int n = (w + h) / 40;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < h / 40 && i - j >= 0; ++j) {
                FillMaskRect(mask, (i - j) * 40, j * 40, (i - j) * 40 + 40, j * 40 + 40, i * 255 / n);
            }
        }
        break;
    }
    case 9: {
        // A game narrower than 255 pixels still gets strips one pixel wide.
        const int step = std::max(w / 255, 1);
        for (int x = 0; x < w; x += step) FillMaskRect(mask, x, 0, x + step, h, x * 255 / w);
        break;
    }
    default:
        break;
    }
    // The rule graph is made only when the palette image was created; otherwise both handles stay
    // -1.
    g_transitionMask.ruleGraph = kit::CreateRuleGraphFromSoftImage(mask);
}

void StepTransition() {
    ScreenTransition& t = g_transition;
    if (t.number == 0) return;
    EngineRuntime& rt = GetEngineRuntime();
    // Each step moves the transition on e + 1 times, so frames that were missed are made up.
    const int e = rt.catchUpSteps;
    const int lx = rt.letterboxX;
    const int ly = rt.letterboxY;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    switch (t.number) {
    case 1:
    case 2:
    case 3: {
        static constexpr std::array<int, 3> kStep = {32, 16, 4};
        t.level -= kStep[static_cast<std::size_t>(t.number - 1)] * (e + 1);
        const bool below = t.level < 0;
        if (below) t.level = 0;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, t.level);
        const bool failed = kit::DrawGraphAt(lx, ly, t.previousScreen, 0) == -1;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        // Number 1 at e = 0 goes 255, 223, and so on down to -1 in 8 steps, which is clamped to 0,
        // drawn, then ended; only number 2 keeps going after a failed draw.
        if (below || (failed && t.number != 2)) EndTransition();
        return;
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        static constexpr std::array<int, 6> kStep = {16, 8, 4, 16, 8, 4};
        t.level -= kStep[static_cast<std::size_t>(t.number - 5)] * (e + 1);
        // With e = 2, number 10 takes 4 * 3 + 8 = 20 off the level in one step.
        if (t.number == 10) {
            t.level -= 4 * e;
            rt.catchUpSteps = 0;
        }
        // 5-7 draw with a soft edge of range 64, and 8-10 with a hard edge of range 1.
        DrawThroughFadeMask(255 - std::max(t.level, 0), t.number <= 7 ? 64 : 1);
        if (t.level < 0) EndTransition();
        return;
    }
    case 11:
    case 13:
        t.level += e + 1;
        DrawBlinds(t.number, GameWidth() / 32 + 32);
        return;
    case 12:
    case 14:
        // Rows run down the height; a limit taken from the width would leave
        // a wide game waiting on frames that draw nothing.
        t.level += e + 1;
        DrawBlinds(t.number, GameHeight() / 24 + 24);
        return;
    case 15:
    case 16:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24: {
        static constexpr std::array<int, 5> kStep = {8, 16, 4, 2, 1};
        t.level -= kStep[static_cast<std::size_t>(Speed())] * (e + 1);
        kit::DrawGraphThroughRule(lx, ly, t.previousScreen, g_transitionMask.ruleGraph, 255 - std::max(t.level, 0), 64);
        if (t.level < 0) EndTransition();
        return;
    }
    case 17:
    case 18:
        t.level += e + 1;
        DrawIris(t.number);
        return;
    case 126:
        t.level -= kMsPerComposedFrame;
        // With time 1000 and 500 ms left, the border is 255 - 127 = 128.
        DrawThroughFadeMask(255 - std::max(t.level, 0) * 255 / t.time, 64);
        if (t.level <= 0) EndTransition();
        return;
    case 127:
        t.level -= kMsPerComposedFrame;
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, std::max(t.level, 0) * 255 / t.time);
        kit::DrawGraphAt(lx, ly, t.previousScreen, 0);
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
        if (t.level <= 0) EndTransition();
        return;
    default:
        // Any number with no effect of its own is ended at once.
        EndTransition();
        return;
    }
}

// Ending at once stops the old screen from being drawn from the next frame on.
void CutTransitionShort() { EndTransition(); }

void WaitTransitionEnd() {
    EngineRuntime& rt = GetEngineRuntime();
    // Besides the busy word clearing, a quit request or a failed input read ends the wait; each
    // loop runs one modal frame and counts it.
    while (GetModeWords().effectBusy != kEffectNone && rt.quitRequested == 0) {
        if (kit::TakeInPendingInput() == -1) break;  // the window closed
        GetDriverEntries().runModalFrameWithInput();
        ++rt.frameCounter;
    }
}

}  // namespace tsuzuri
