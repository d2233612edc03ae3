// The demo game's checkpoints: named moments of a run of the demo, each
// reached from a fresh start by a few input steps, where the composed frame
// is compared with a stored picture (tests/golden/NAME.png). The golden-frame
// test, the real-display check and the whole-engine benchmarks all read this
// one table, so re-pointing a checkpoint when the demo changes is one edit
// here and a refresh of its picture (see README, "Golden frames").
//
// Header only and free of test libraries: the benchmarks include it too.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace demo_checkpoints {

enum class StepKind {
    Frames,  // let `count` frames run
    Click,   // a left click at game point (x, y), the button held for a few frames
    Key,     // a key pressed and released (the kit's scan code)
    Option,  // a left click on the middle of option `count` (from 1) of the
             // open choice menu or click map, as the running engine lays it out
};

struct Step {
    StepKind kind = StepKind::Frames;
    int count = 0;  // Frames
    int x = 0;      // Click
    int y = 0;
    int scanCode = 0;  // Key
};

inline constexpr Step Frames(int count) { return {StepKind::Frames, count, 0, 0, 0}; }
inline constexpr Step Click(int x, int y) { return {StepKind::Click, 0, x, y, 0}; }
inline constexpr Step Key(int scanCode) { return {StepKind::Key, 0, 0, 0, scanCode}; }
inline constexpr Step Option(int number) { return {StepKind::Option, number, 0, 0, 0}; }

// A player's click lasts a few frames; the display check holds the button
// as long.
inline constexpr int kClickHoldFrames = 4;
// An option is hovered for a few frames before its click.
inline constexpr int kOptionHoverFrames = 2;

struct Checkpoint {
    std::string_view name;  // also the golden picture's file name
    std::vector<Step> steps;
};

// The story's stopping points (demo/README.md): the frames each needs after
// the click that led to it until nothing on the screen moves any more (its
// fades, moves and transitions, and the reveal of its text line), with room
// to spare, so that no click falls into a reveal and only completes it.
inline constexpr int kLastStop = 13;
inline constexpr std::array<int, kLastStop + 1> kStopSettleFrames = {
    0,
    180,  // 1: the study fades in (1000 ms)
    180,  // 2: Shiori fades in, her face, name and voice
    300,  // 3: a 400 ms pause and slower text
    240,  // 4: the lantern slides in and drifts (about 70 frames)
    180,  // 5: vertical blinds
    240,  // 6: the shake (about 60 frames), the sweat drop
    180,  // 7: two hops
    180,  // 8: the line and the choice menu
    300,  // 9: two slides out, the swirl mask, Shiori fades in
    180,  // 10: the rain
    900,  // 11: seven transitions one after another
    400,  // 12: the top-down mask, then the 2 s glide and zoom
    200,  // 13: the click map fades in
};
// Where a click that only moves the story on goes: the left edge, clear of
// the demo's choice buttons and click-map regions.
inline constexpr int kNextClickX = 60;
inline constexpr int kNextClickY = 300;
// The click that leaves stop 12 rests on the middle constellation, so the
// click map opens with that region lit.
inline constexpr int kMapHoverX = 420;
inline constexpr int kMapHoverY = 345;
// The option taken at the choice (stop 8): "庭へ出てみる".
inline constexpr int kStoryOption = 1;

// Steps from the start to a stopping point of the story, settled: the logo,
// the title after its fade, then one click at each stop on the way. Each
// text line waits for its click; until the message window shows text, the
// story runs on to the choice instead, so these steps land elsewhere and
// the stored pictures of the story's checkpoints must be refreshed once it
// does.
inline std::vector<Step> StoryTo(int stop) {
    std::vector<Step> steps = {Frames(30), Click(400, 300), Frames(60)};
    for (int s = 0; s < stop && s <= kLastStop; ++s) {
        if (s == 8) steps.push_back(Option(kStoryOption));
        else if (s == 12) steps.push_back(Click(kMapHoverX, kMapHoverY));
        else if (s > 0) steps.push_back(Click(kNextClickX, kNextClickY));
        else steps.push_back(Click(400, 300));  // the title's click
        steps.push_back(Frames(kStopSettleFrames[static_cast<std::size_t>(s + 1)]));
    }
    return steps;
}

// The settings quick button on the message window, and on the settings
// screen the voice page's switch and the font chooser's button.
inline constexpr int kSettingsButtonX = 742;
inline constexpr int kSettingsButtonY = 578;
inline constexpr int kSettingsVoicePageX = 640;
inline constexpr int kSettingsVoicePageY = 310;
inline constexpr int kSettingsFontX = 265;
inline constexpr int kSettingsFontY = 370;

// Stop 2, the settings opened from the quick button and settled, then more.
inline std::vector<Step> SettingsFromStop2(std::vector<Step> more) {
    std::vector<Step> steps = StoryTo(2);
    steps.push_back(Click(kSettingsButtonX, kSettingsButtonY));
    steps.push_back(Frames(30));
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The story from stop 13 to its last line and the click after it, which
// starts the staff roll; then `frames` frames of the roll.
inline std::vector<Step> StaffRollAt(int frames) {
    std::vector<Step> steps = StoryTo(kLastStop);
    // The third constellation; stop 14 waits for its voice, then the movie
    // (2 s) leads to stop 15, whose voice events take about 2 s; stop 16
    // fades to black (1200 ms).
    for (const Step& step : {Option(3), Frames(400), Click(kNextClickX, kNextClickY), Frames(600),
                             Click(kNextClickX, kNextClickY), Frames(300), Click(kNextClickX, kNextClickY),
                             Frames(frames)})
        steps.push_back(step);
    return steps;
}

// The title's "シナリオツリー", then the first chapter; the mouse rests
// where it clicked, on the first branch.
inline constexpr int kTreeItemX = 505;
inline constexpr int kTreeItemY = 525;
inline std::vector<Step> ScenarioTreeLevel1() {
    return {Frames(30), Click(400, 300), Frames(60), Click(kTreeItemX, kTreeItemY), Frames(60),
            Click(400, 195), Frames(30)};
}

// Each checkpoint's steps start from the demo's start. End every list with
// enough frames for the scene to settle (nothing animating), so the frame
// does not depend on how fast a real display runs.
inline const std::vector<Checkpoint>& DemoCheckpoints() {
    static const std::vector<Checkpoint> table = {
        // The logo, waiting for the first click.
        {"logo", {Frames(30)}},
        // The title after its fade, its music playing.
        {"title", StoryTo(0)},
        // Stop 2: the study, Shiori, her face, the message window with the
        // speaker's name and ruby over a word.
        {"speaker", StoryTo(2)},
        // Stop 8: the choice menu open over Shiori, Sumimaru and the lantern.
        {"choice", StoryTo(8)},
        // Stop 12: the wide sky zoomed on the constellation under a navy
        // veil, the twinkle symbol on its last frame.
        {"zoomed_sky", StoryTo(12)},
        // Stop 13: the click map with the middle constellation lit under the
        // mouse.
        {"click_map", StoryTo(13)},
        // Stop 2, then the settings quick button: the settings screen over
        // the story, every control at the demo's starting values.
        {"settings", SettingsFromStop2({})},
        // The settings' voice page: Shiori's and Sumimaru's rows, the
        // switch back lit under the mouse.
        {"settings_voice", SettingsFromStop2({Click(kSettingsVoicePageX, kSettingsVoicePageY), Frames(30)})},
        // The font chooser over the settings' base sheet, listing the
        // machine's Japanese fonts; the demo's face (ＭＳ ゴシック) is not
        // among them, so none is selected.
        {"font_chooser", SettingsFromStop2({Click(kSettingsFontX, kSettingsFontY), Frames(30)})},
        // The staff roll after the story's end, 480 frames in: its lines
        // rising, the garden cross-fading in over the study.
        {"staff_roll", StaffRollAt(480)},
        // The scenario tree from the title, on level 1 of the first chapter:
        // the open branch with its text, the locked one under its cover, the
        // page arrows and tabs, the first branch lit under the mouse.
        {"scenario_tree", ScenarioTreeLevel1()},
    };
    return table;
}

// The checkpoint the real-display check drives with X input events.
inline constexpr std::string_view kRealDisplayCheckpoint = "title";

}  // namespace demo_checkpoints
