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

// The title menu's gallery item, the gallery's page tabs and the music
// room's stop button (demo/scripts/_view.s).
inline constexpr int kGalleryMenuX = 305;
inline constexpr int kGalleryMenuY = 525;
inline constexpr int kGalleryTabY = 42;
inline constexpr int kGalleryScenesTabX = 610;
inline constexpr int kGalleryMusicTabX = 735;
inline constexpr int kGalleryStopX = 550;
inline constexpr int kGalleryStopY = 405;

// The gallery opened from the title on its picture page, then the steps.
inline std::vector<Step> GalleryTo(const std::vector<Step>& then) {
    std::vector<Step> steps = StoryTo(0);
    steps.push_back(Click(kGalleryMenuX, kGalleryMenuY));
    steps.push_back(Frames(90));
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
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
        // The gallery from the title's menu, before the story was read: the
        // picture page with the logo and the title open and the story's
        // backgrounds locked; the scene page with the first scene open and
        // the second locked; the music room with the music stopped.
        {"gallery_pictures", GalleryTo({})},
        {"gallery_scenes", GalleryTo({Click(kGalleryScenesTabX, kGalleryTabY), Frames(90)})},
        {"gallery_music", GalleryTo({Click(kGalleryMusicTabX, kGalleryTabY), Frames(60),
                                     Click(kGalleryStopX, kGalleryStopY), Frames(60)})},
        // The picture viewer zooming the logo out of its thumbnail (item 1
        // of the picture page), a few frames into its 16 steps.
        {"picture_viewer", GalleryTo({Click(150, 175), Frames(3)})},
        // The character page (tab 人物): Shiori standing over the study,
        // her face stepped on once to the calm one with the face row's
        // right arrow; the panel with its rows.
        {"character_viewer", GalleryTo({Click(350, 42), Frames(90), Click(244, 208), Frames(30)})},
    };
    return table;
}

// The checkpoint the real-display check drives with X input events.
inline constexpr std::string_view kRealDisplayCheckpoint = "title";

}  // namespace demo_checkpoints
