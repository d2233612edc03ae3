// A frame in which nothing changed is left as it was instead of being
// composed again, and one in which little changed is drawn only where it
// changed. Over a long random run of the demo (its commands, mouse moves
// over the quick buttons and elsewhere, clicks, waits), every frame so left
// or so drawn must equal the frame composed afresh from the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "kit/back_buffer.h"
#include "kit/window_backend.h"
#include "presentation/composer.h"
#include "presentation/interface_parts.h"
#include "support/demo_game.h"
#include "support/scenario.h"

namespace {

using namespace scenario_testing;
namespace es = tsuzuri::engine_state;
namespace dc = demo_checkpoints;

constexpr int kButtonCellX = 53;  // configuration cells of button 1's place
constexpr int kButtonCellY = 69;

const dc::Checkpoint& Checkpoint(std::string_view name) {
    for (const dc::Checkpoint& c : dc::DemoCheckpoints())
        if (c.name == name) return c;
    return dc::DemoCheckpoints().front();
}

// The middle of a random quick button that is there, in back-buffer
// coordinates; false when none is.
bool QuickButtonMiddle(std::mt19937& random, int& x, int& y) {
    std::vector<int> present;
    const tsuzuri::QuickButtonRow& row = tsuzuri::GetQuickButtons();
    for (int n = 1; n <= tsuzuri::kQuickButtonCount; ++n)
        if (row.buttons[static_cast<std::size_t>(n - 1)].state >= 0) present.push_back(n);
    if (present.empty()) return false;
    const int n = present[random() % present.size()];
    const tsuzuri::QuickButton& b = row.buttons[static_cast<std::size_t>(n - 1)];
    const tsuzuri::GameConfig& config = tsuzuri::GetGameConfig();
    const tsuzuri::EngineRuntime& rt = tsuzuri::GetEngineRuntime();
    x = rt.letterboxX + tsuzuri::GetEngineStateWord(es::kTextWindowX) + config.Cell(kButtonCellX + n - 1) + b.width / 2;
    y = rt.letterboxY + tsuzuri::GetEngineStateWord(es::kTextWindowY) + config.Cell(kButtonCellY + n - 1) + b.height / 2;
    return true;
}

// Whether a quick button's hover zoom is on its way: such a frame steps it,
// so composing it again would not start from the same state.
bool ZoomMoving() {
    const tsuzuri::QuickButtonRow& row = tsuzuri::GetQuickButtons();
    const int zoomMax = tsuzuri::GetGameConfig().quickButtonZoomMax;
    for (int n = 1; n <= tsuzuri::kQuickButtonCount; ++n) {
        const tsuzuri::QuickButton& b = row.buttons[static_cast<std::size_t>(n - 1)];
        if (b.state >= 0 && b.zoom != (row.hovered == n ? zoomMax : 0)) return true;
    }
    return false;
}

// A text line waiting for its click with nothing else moving: a frame drawn
// in part there is the click-wait icon's next picture, and composing it again
// starts from the same state.
bool RestingAtTextWait() {
    const tsuzuri::ModeWords& modes = tsuzuri::GetModeWords();
    // A background picture sequence moves with the clock, which the frame's
    // present moves on.
    return modes.scriptWaitState == tsuzuri::kWaitClickClears && modes.messageRevealState == 0 &&
           modes.effectBusy == tsuzuri::kEffectNone && modes.systemScreenState == 0 && !ZoomMoving() &&
           tsuzuri::GetEngineStateWord(tsuzuri::bg_view::kMode) != tsuzuri::kBgViewSequence;
}

int DifferentPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

TEST(UnchangedFrames, AFrameLeftAsItWasEqualsTheFrameComposedAfresh) {
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, Checkpoint("speaker")));
    // The buttons' hover zoom as well, which the demo leaves off.
    tsuzuri::GetGameConfig().quickButtonZoomMax = 30;
    std::mt19937 random(35);
    int leftAsItWas = 0;
    int drawnInPart = 0;
    const std::uint64_t wholeFrame = static_cast<std::uint64_t>(s.Frame().size());
    // One frame; when the composer left it as it was, or drew only part of
    // it, it must equal a fresh composition of the same state.
    auto frame = [&](int step) {
        const std::uint64_t before = kit::GetBackBufferChangeCount();
        const std::uint64_t uploadedBefore = kit::GetPresentCounters().uploadedPixels;
        const bool resting = RestingAtTextWait();
        // Composing steps the click-wait icon: the fresh frame starts from
        // the icon as this frame found it.
        const tsuzuri::ClickWaitIconState icon = tsuzuri::GetClickWaitIconState();
        s.RunFrames(1);
        const std::uint64_t uploaded = kit::GetPresentCounters().uploadedPixels - uploadedBefore;
        if (tsuzuri::LastComposeLeftFrame() && kit::GetBackBufferChangeCount() == before) {
            ++leftAsItWas;
        } else {
            // A frame whose draws were the same as the last one's is left by
            // the kit; only one left by the composer, or drawn in part at a
            // resting text line, comes from a state the test can compose again.
            if (kit::GetBackBufferChangeCount() == before || uploaded == 0 || uploaded >= wholeFrame || !resting ||
                !RestingAtTextWait())
                return true;
            ++drawnInPart;
        }
        const std::vector<std::uint32_t> shown = s.Frame();
        kit::NoteBackBufferChanged();
        tsuzuri::GetClickWaitIconState() = icon;
        tsuzuri::ComposeFrame();
        const int differ = DifferentPixels(shown, s.Frame());
        EXPECT_EQ(differ, 0) << "step " << step << ", scene mode " << s.SceneMode();
        return differ == 0;
    };
    for (int step = 0; step < 400 && !s.Quit(); ++step) {
        int x = 0, y = 0, frames = 1;
        switch (random() % 6) {
            case 0:
            case 1:
                if (QuickButtonMiddle(random, x, y)) s.MoveMouse(x, y);
                break;
            case 2: s.MoveMouse(static_cast<int>(random() % 1024), static_cast<int>(random() % 768)); break;
            case 3:
                // On to the next line of the story, or the first option.
                if (!testing_support::OpenOptionMiddle(s, 1, x, y)) {
                    x = dc::kNextClickX;
                    y = dc::kNextClickY;
                }
                s.Click(x, y, 1, dc::kClickHoldFrames);
                frames = dc::kClickHoldFrames + 1;
                break;
            default: frames = 1 + static_cast<int>(random() % 40); break;
        }
        for (int f = 0; f < frames; ++f)
            if (!frame(step)) return;
    }
    // The run must have left frames alone, and drawn some in part, for the
    // check to mean anything.
    EXPECT_GT(leftAsItWas, 100);
    EXPECT_GT(drawnInPart, 10);
}

}  // namespace
