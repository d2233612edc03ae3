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
#include <initializer_list>
#include <string_view>
#include <vector>

namespace demo_checkpoints {

enum class StepKind {
    Frames,  // let `count` frames run
    Click,   // a left click at game point (x, y), the button held for a few frames
    Key,     // a key pressed and released (the kit's scan code)
    Option,  // a left click on the middle of option `count` (from 1) of the
             // open choice menu or click map, as the running engine lays it out
    Move,    // the mouse moved to game point (x, y)
    RightClick,  // a right click at game point (x, y), held as a left click is
    Wheel,   // the wheel turned `count` notches (positive away from the player)
    Text,    // `text` (UTF-8) committed by the input method, as a player types it
    Fonts,   // the engine's list of installed Japanese fonts replaced by the
             // names in `text` (UTF-8, one a line), so that a frame showing
             // the list does not depend on the machine's fonts; headless only
};

struct Step {
    StepKind kind = StepKind::Frames;
    int count = 0;  // Frames
    int x = 0;      // Click
    int y = 0;
    int scanCode = 0;  // Key
    std::string_view text;  // Text
};

inline constexpr Step Frames(int count) { return {StepKind::Frames, count, 0, 0, 0, {}}; }
inline constexpr Step Click(int x, int y) { return {StepKind::Click, 0, x, y, 0, {}}; }
inline constexpr Step Key(int scanCode) { return {StepKind::Key, 0, 0, 0, scanCode, {}}; }
inline constexpr Step Option(int number) { return {StepKind::Option, number, 0, 0, 0, {}}; }
inline constexpr Step Move(int x, int y) { return {StepKind::Move, 0, x, y, 0, {}}; }
inline constexpr Step RightClick(int x, int y) { return {StepKind::RightClick, 0, x, y, 0, {}}; }
inline constexpr Step Wheel(int notches) { return {StepKind::Wheel, notches, 0, 0, 0, {}}; }
inline constexpr Step Text(std::string_view utf8) { return {StepKind::Text, 0, 0, 0, 0, utf8}; }
inline constexpr Step Fonts(std::string_view utf8Lines) { return {StepKind::Fonts, 0, 0, 0, 0, utf8Lines}; }
// The names of a Fonts step, one a line.
inline std::vector<std::string_view> FontListLines(std::string_view utf8Lines) {
    std::vector<std::string_view> names;
    while (!utf8Lines.empty()) {
        const std::size_t end = utf8Lines.find('\n');
        names.push_back(utf8Lines.substr(0, end));
        utf8Lines = end == std::string_view::npos ? std::string_view() : utf8Lines.substr(end + 1);
    }
    return names;
}
// The font list the font chooser's frame shows: the set-up's IPA faces and
// the demo's own face, which is therefore the one selected.
inline constexpr std::string_view kCheckpointFonts = "IPAゴシック\nIPAPゴシック\nIPA明朝\nIPAP明朝\nＭＳ ゴシック";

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
// Stop 17 is the name entry and stop 20 the duel, which runs until it is
// won or lost: the steps here lead into it, not through it.
inline constexpr int kLastStop = 20;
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
    300,  // 14: the map fades out, the line waits for its voice
    480,  // 15: the movie (2 s), the swirl mask fade (1500 ms), the voice's events
    120,  // 16: Sumimaru back, fade 1
    120,  // 17: the name entry opens
    120,  // 18: the name taken
    120,  // 19: the challenge
    24,   // 20: the duel opens: its start banner (about 43 frames) showing
};
// Where a click that only moves the story on goes: the left edge, clear of
// the demo's choice buttons and click-map regions.
inline constexpr int kNextClickX = 77;
inline constexpr int kNextClickY = 384;
// The click that leaves stop 12 rests on the middle constellation, so the
// click map opens with that region lit.
inline constexpr int kMapHoverX = 538;
inline constexpr int kMapHoverY = 442;
// The option taken at the choice (stop 8): "庭へ出てみる"; the region taken
// on the click map (stop 13): the middle constellation.
inline constexpr int kStoryOption = 1;
inline constexpr int kStoryRegion = 2;
// The confirmation panel (563 x 256, centred) and its buttons (154 x 46):
// yes on the left, no (or the name entry's OK) on the right.
inline constexpr int kPanelYesX = 370;
inline constexpr int kPanelNoX = 652;
inline constexpr int kPanelButtonY = 473;
// The duel's attack button of level 1.
inline constexpr int kBattleAttackX = 510;
inline constexpr int kBattleAttackY = 560;
// The quick button that opens the text backlog ("LOG").
inline constexpr int kLogButtonX = 643;
inline constexpr int kLogButtonY = 740;
// The title menu's "おわる".
inline constexpr int kTitleExitX = 890;
inline constexpr int kTitleExitY = 672;

// Steps from the start to a stopping point of the story, settled: the logo,
// the title after its fade, then one click at each stop on the way (the
// name entry takes its default name with OK). Each text line waits for its
// click.
inline std::vector<Step> StoryTo(int stop) {
    std::vector<Step> steps = {Frames(30), Click(512, 384), Frames(60)};
    for (int s = 0; s < stop && s < kLastStop; ++s) {
        if (s == 8) steps.push_back(Option(kStoryOption));
        else if (s == 12) steps.push_back(Click(kMapHoverX, kMapHoverY));
        else if (s == 13) steps.push_back(Option(kStoryRegion));
        else if (s == 17) steps.push_back(Click(kPanelNoX, kPanelButtonY));
        else if (s > 0) steps.push_back(Click(kNextClickX, kNextClickY));
        else steps.push_back(Click(512, 384));  // the title's click
        steps.push_back(Frames(kStopSettleFrames[static_cast<std::size_t>(s + 1)]));
    }
    return steps;
}

// The settings quick button on the message window, and on the settings
// screen the voice page's switch and the font chooser's button.
inline constexpr int kSettingsButtonX = 950;
inline constexpr int kSettingsButtonY = 740;
inline constexpr int kSettingsVoicePageX = 819;
inline constexpr int kSettingsVoicePageY = 397;
inline constexpr int kSettingsFontX = 339;
inline constexpr int kSettingsFontY = 474;
// "適用終了" on the font chooser with the five fonts of kCheckpointFonts
// (a page of 2 columns and 5 rows, centred).
inline constexpr int kChooserApplyX = 304 + 310;
inline constexpr int kChooserApplyY = 318 + 14;

// Stop 2, the settings opened from the quick button and settled, then more.
inline std::vector<Step> SettingsFromStop2(std::vector<Step> more) {
    std::vector<Step> steps = StoryTo(2);
    steps.push_back(Click(kSettingsButtonX, kSettingsButtonY));
    steps.push_back(Frames(30));
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Steps followed by more steps.
inline std::vector<Step> Then(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The story through the duel, lost by a player who does not attack, its
// last line and the click after it, which starts the staff roll; then
// `frames` frames of the roll.
inline std::vector<Step> StaffRollAt(int frames) {
    return Then(StoryTo(kLastStop), {Frames(3000), Click(kNextClickX, kNextClickY), Frames(300),
                                     Click(kNextClickX, kNextClickY), Frames(frames)});
}

// The title's "シナリオツリー", then the first chapter; the mouse rests
// where it clicked, on the first branch.
inline constexpr int kTreeItemX = 646;
inline constexpr int kTreeItemY = 672;
inline std::vector<Step> ScenarioTreeLevel1() {
    return {Frames(30), Click(512, 384), Frames(60), Click(kTreeItemX, kTreeItemY), Frames(60),
            Click(512, 250), Frames(30)};
}

// The save and load screen: quick button 7 opens it (the window's bottom
// right); slots two across, three down; the close button and the load
// switch along the bottom (demo/config.txt).
inline constexpr int kSaveButtonX = 797;
inline constexpr int kSaveButtonY = 740;
inline constexpr std::array<std::array<int, 2>, 3> kSaveSlots = {{{269, 173}, {755, 173}, {269, 333}}};
inline constexpr int kSaveCloseX = 947;
inline constexpr int kSaveCloseY = 704;
inline constexpr int kLoadSwitchX = 922;
inline constexpr int kLoadSwitchY = 609;
// The screen's opening transition, with room to spare.
inline constexpr int kSaveScreenOpenFrames = 60;
// Quick button 8 opens the load screen; the tab of page 4, where the story
// saves by itself at the choice (page 5 holds the quick saves).
inline constexpr int kLoadButtonX = 873;
inline constexpr int kSavePageTab4X = 346;
inline constexpr int kSavePageTabY = 609;
// Where the right click opens the system menu's pop-up (its top left
// corner), and its fifth item, "Ｑセーブ" (items 20 high).
inline constexpr int kPopupX = 384;
inline constexpr int kPopupY = 256;
inline constexpr int kPopupQuickSaveY = kPopupY + 4 * 20 + 10;

// From stop 2 on, a save into slot k at stop 2 + k, the screen closed and
// the story moved on between them; the screen stays open after the last.
inline std::vector<Step> SavesAtStops2To4() {
    std::vector<Step> steps = StoryTo(2);
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            steps.push_back(Click(kSaveCloseX, kSaveCloseY));
            steps.push_back(Frames(10));
            steps.push_back(Click(kNextClickX, kNextClickY));
            steps.push_back(Frames(kStopSettleFrames[static_cast<std::size_t>(2 + k)]));
        }
        steps.push_back(Click(kSaveButtonX, kSaveButtonY));
        steps.push_back(Frames(kSaveScreenOpenFrames));
        steps.push_back(Click(kSaveSlots[static_cast<std::size_t>(k)][0], kSaveSlots[static_cast<std::size_t>(k)][1]));
        steps.push_back(Frames(10));
    }
    return steps;
}

// The title menu's gallery item, the gallery's page tabs and the music
// room's stop button (demo/scripts/_view.s).
inline constexpr int kGalleryMenuX = 390;
inline constexpr int kGalleryMenuY = 672;
inline constexpr int kGalleryTabY = 54;
inline constexpr int kGalleryScenesTabX = 781;
inline constexpr int kGalleryMusicTabX = 941;
inline constexpr int kGalleryStopX = 704;
inline constexpr int kGalleryStopY = 518;
// The notes page's tab beside the exit button, the middle one of its three
// cards, and the scene page's first scene.
inline constexpr int kGalleryNotesTabX = 736;
inline constexpr int kGalleryNotesTabY = 719;
inline constexpr int kGalleryNoteX = 512;
inline constexpr int kGalleryNoteY = 333;
inline constexpr int kGalleryFirstSceneX = 320;
inline constexpr int kGalleryFirstSceneY = 288;

// The gallery opened from the title on its picture page, then the steps.
inline std::vector<Step> GalleryTo(const std::vector<Step>& then) {
    std::vector<Step> steps = StoryTo(0);
    steps.push_back(Click(kGalleryMenuX, kGalleryMenuY));
    steps.push_back(Frames(90));
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// A player's round through the quick buttons, the pointer resting on each
// thing before its click: at stop 2 a save into slot 1, the screen closed,
// on to stop 3, the load screen, slot 1 loaded with the panel's yes (stop 2
// again), then the settings screen.
inline std::vector<Step> SaveLoadAndSettingsByButtons() {
    std::vector<Step> steps = StoryTo(2);
    auto press = [&steps](int x, int y, int settleFrames) {
        steps.insert(steps.end(), {Move(x, y), Frames(10), Click(x, y), Frames(settleFrames)});
    };
    press(kSaveButtonX, kSaveButtonY, kSaveScreenOpenFrames);
    press(kSaveSlots[0][0], kSaveSlots[0][1], 30);
    press(kSaveCloseX, kSaveCloseY, 60);
    press(kNextClickX, kNextClickY, kStopSettleFrames[3]);
    press(kLoadButtonX, kSaveButtonY, kSaveScreenOpenFrames);
    press(kSaveSlots[0][0], kSaveSlots[0][1], 30);
    press(kPanelYesX, kPanelButtonY, kStopSettleFrames[2]);
    press(kSettingsButtonX, kSettingsButtonY, 30);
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
        // Stop 13 and the wheel turned back once: the scene backlog shows
        // stop 12's sky again, without the map's region lit under the mouse.
        {"scene_backlog_at_click_map", Then(StoryTo(13), {Wheel(1), Frames(120)})},
        // Stop 2, then the settings quick button: the settings screen over
        // the story, every control at the demo's starting values.
        {"settings", SettingsFromStop2({})},
        // The settings' voice page: Shiori's and Sumimaru's rows, the
        // switch back lit under the mouse.
        {"settings_voice", SettingsFromStop2({Click(kSettingsVoicePageX, kSettingsVoicePageY), Frames(30)})},
        // The font chooser over the settings, which stay as they are
        // behind it: a fixed list of five fonts, the demo's face
        // (ＭＳ ゴシック) selected, the mouse on "適用終了".
        {"font_chooser", [] {
             std::vector<Step> steps = {Fonts(kCheckpointFonts)};
             const std::vector<Step> settings = SettingsFromStop2(
                 {Click(kSettingsFontX, kSettingsFontY), Frames(10), Move(kChooserApplyX, kChooserApplyY), Frames(20)});
             steps.insert(steps.end(), settings.begin(), settings.end());
             return steps;
         }()},
        // The staff roll after the story's end, 680 frames in: its lines
        // rising, the garden cross-fading in over the study.
        {"staff_roll", StaffRollAt(680)},
        // The scenario tree from the title, on level 1 of the first chapter:
        // the open branch with its text, the locked one under its cover, the
        // page arrows and tabs, the first branch lit under the mouse.
        {"scenario_tree", ScenarioTreeLevel1()},
        // The title in a maximised window: the mouse at the top edge drops
        // the system menu's top bar in (its title item greyed on the title).
        {"system_menu", Then(StoryTo(0), {Key(0x11), Frames(10), Move(512, 2), Frames(10)})},
        // The title menu's "おわる": the exit confirmation with the demo's own
        // text, the mouse on "いいえ".
        {"confirm_panel", Then(StoryTo(0), {Click(kTitleExitX, kTitleExitY), Frames(30),
                                            Move(kPanelNoX, kPanelButtonY), Frames(10)})},
        // Stop 17: the name entry with a name typed.
        {"name_entry", Then(StoryTo(17), {Text("ゆき"), Frames(10)})},
        // Stop 7 and the wheel turned back twice: the scene backlog shows
        // stop 5 again, Shiori surprised and Sumimaru through the blinds.
        {"scene_backlog", Then(StoryTo(7), {Move(kNextClickX, kNextClickY), Wheel(1), Frames(60), Wheel(1),
                                            Frames(120)})},
        // Stop 3 (Shiori's calm face beside the text) and the wheel turned
        // back once: stop 2 as it first showed, her smiling face beside the
        // text and the text in the room the face leaves.
        {"scene_backlog_face", Then(StoryTo(3), {Move(kNextClickX, kNextClickY), Wheel(1), Frames(60)})},
        // The same, turned back twice: stop 1, which had no face, neither
        // shows one nor keeps the text aside for one.
        {"scene_backlog_before_face", Then(StoryTo(3), {Move(kNextClickX, kNextClickY), Wheel(1), Frames(60),
                                                        Wheel(1), Frames(60)})},
        // Stop 7 and the "LOG" quick button: the text backlog of stops 1 to
        // 6 with a replay button by each voice.
        {"text_backlog", Then(StoryTo(7), {Click(kLogButtonX, kLogButtonY), Frames(30)})},
        // Stop 20: the duel just opened, its start banner showing.
        {"battle_start", StoryTo(20)},
        // The duel's first attack, of level 1, once the gauge has lit its
        // button (about a second of filling after the banner): the hit has
        // just landed, Sumimaru flashes and the gauge has paid for it.
        {"battle_first_attack", Then(StoryTo(20), {Frames(70), Click(kBattleAttackX, kBattleAttackY), Frames(13)})},
        // The save screen over stop 4 after saves at stops 2, 3 and 4 into
        // its first three slots, each with its thumbnail, date, time and the
        // scene's title; the badge on the third, the latest.
        {"save_screen", SavesAtStops2To4()},
        // The load screen over the same scene, reached by its switch: the
        // three saves to pick from.
        {"load_screen", [] {
             std::vector<Step> steps = SavesAtStops2To4();
             steps.push_back(Click(kLoadSwitchX, kLoadSwitchY));
             steps.push_back(Frames(10));
             return steps;
         }()},
        // The gallery from the title's menu, before the story was read: the
        // picture page with the logo and the title open and the story's
        // backgrounds locked; the scene page with the first scene open and
        // the second locked; the music room with the music stopped.
        {"gallery_pictures", GalleryTo({})},
        {"gallery_scenes", GalleryTo({Click(kGalleryScenesTabX, kGalleryTabY), Frames(90)})},
        // The scene page with the mouse on the first scene: its caption,
        // whole, under the thumbnails.
        {"gallery_scene_caption", GalleryTo({Click(kGalleryScenesTabX, kGalleryTabY), Frames(90),
                                             Move(kGalleryFirstSceneX, kGalleryFirstSceneY), Frames(30)})},
        {"gallery_music", GalleryTo({Click(kGalleryMusicTabX, kGalleryTabY), Frames(60),
                                     Click(kGalleryStopX, kGalleryStopY), Frames(60)})},
        // The picture viewer zooming the logo out of its thumbnail (item 1
        // of the picture page), a few frames into its 16 steps.
        {"picture_viewer", GalleryTo({Click(192, 224), Frames(3)})},
        // The character page (tab 人物): Shiori standing over the study,
        // her face stepped on once to the calm one with the face row's
        // right arrow; the panel with its rows.
        {"character_viewer", GalleryTo({Click(448, 54), Frames(90), Click(312, 266), Frames(30)})},
        // The notes page (the tab ノート beside the exit button): three
        // cards that are always shown, each with its seal, the middle one
        // lit under the mouse.
        {"gallery_static", GalleryTo({Click(kGalleryNotesTabX, kGalleryNotesTabY), Frames(90),
                                      Move(kGalleryNoteX, kGalleryNoteY), Frames(30)})},
        // The scene page's first scene replayed: the story from its start in
        // replay mode, settled at its first line over the study by day.
        {"scene_replay", GalleryTo({Click(kGalleryScenesTabX, kGalleryTabY), Frames(90),
                                    Click(kGalleryFirstSceneX, kGalleryFirstSceneY), Frames(240)})},
        // Stop 2 and a right click: the system menu's pop-up with its six
        // items, "Ｑセーブ" lit under the mouse.
        {"system_menu_popup", Then(StoryTo(2), {RightClick(kPopupX, kPopupY), Frames(10),
                                                Move(kPopupX + 40, kPopupQuickSaveY), Frames(10)})},
        // "Ｑセーブ" taken: the quick save's notice with the demo's own text.
        {"quick_save", Then(StoryTo(2), {RightClick(kPopupX, kPopupY), Frames(10),
                                         Click(kPopupX + 40, kPopupQuickSaveY), Frames(20)})},
        // Stop 9, past the choice, and the LOAD quick button, turned to page
        // 4: the save the story made by itself at the choice.
        {"auto_save", Then(StoryTo(9), {Click(kLoadButtonX, kSaveButtonY), Frames(kSaveScreenOpenFrames),
                                        Click(kSavePageTab4X, kSavePageTabY), Frames(20)})},
        // Stop 2 loaded back from slot 1 (saved there, then left for stop
        // 3), and the settings screen opened over it by its quick button.
        {"settings_after_load", SaveLoadAndSettingsByButtons()},
    };
    return table;
}

// The checkpoint the real-display check drives with X input events.
inline constexpr std::string_view kRealDisplayCheckpoint = "settings_after_load";

}  // namespace demo_checkpoints
