// Every system screen of the demo game, as a player opens it: the steps
// from the start to the moment before (settled), the input that opens it,
// and how the engine's records tell that it is open. The screen benchmarks
// time the opening and the frames while open from this table; the memory
// walk opens each screen on its way through the story.
// Header only: each benchmark program is one file.
#pragma once

#include <string_view>
#include <vector>

#include "core/mode_words.h"
#include "screens/battle_game.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/font_chooser.h"
#include "screens/gallery.h"
#include "screens/picture_viewer.h"
#include "screens/save_load_screen.h"
#include "screens/seltree.h"
#include "support/demo_checkpoints.h"

namespace bench_demo {

using namespace demo_checkpoints;

// One screen benchmark case. The before steps bring the game to a settled state, the open steps
// are timed as the opening, and isOpen confirms that the screen actually opened.
struct ScreenCase {
    std::string_view name;   // the benchmark's name part
    std::string_view label;  // the screen and the case, for the report
    std::vector<Step> before;
    std::vector<Step> open;  // the player's input that opens the screen
    // A plain function pointer, so each predicate reads the engine's records directly and captures
    // nothing.
    bool (*isOpen)();
    // Only the save and load screen cases in the table set this, to 200.
    int saves = 0;  // save files written (slots 1 up) before the opening
};

// systemMenuMode 1 is the right-click menu and 2 is the top bar; NothingOpen expects 0.
inline bool SystemMenuOpen() { return tsuzuri::GetModeWords().systemMenuMode == 1; }
inline bool TopBarOpen() { return tsuzuri::GetModeWords().systemMenuMode == 2; }
// systemScreenState 2 is the text backlog, 3 the scene backlog, 4 the settings and 5 the save or
// load screen; isSaveScreen tells the last two apart.
inline bool TextBacklogOpen() { return tsuzuri::GetModeWords().systemScreenState == 2; }
inline bool SceneBacklogOpen() { return tsuzuri::GetModeWords().systemScreenState == 3; }
inline bool SettingsOpen() { return tsuzuri::GetModeWords().systemScreenState == 4; }
// The voice page counts only while the settings screen itself is open.
inline bool VoicePageOpen() { return SettingsOpen() && tsuzuri::GetConfigScreen().page == 1; }
inline bool FontChooserOpen() { return tsuzuri::GetFontChooser().open; }
inline bool SaveScreenOpen() {
    return tsuzuri::GetModeWords().systemScreenState == 5 && tsuzuri::GetSaveLoadScreen().isSaveScreen == 1;
}
inline bool LoadScreenOpen() {
    return tsuzuri::GetModeWords().systemScreenState == 5 && tsuzuri::GetSaveLoadScreen().isSaveScreen == 0;
}
inline bool ExitPanelOpen() { return tsuzuri::GetModeWords().confirmPanelKind == tsuzuri::kPanelExit; }
inline bool NameEntryOpen() { return tsuzuri::GetModeWords().confirmPanelKind == tsuzuri::kPanelChangeName; }
// All three must hold: gallery scene mode, the gallery's open flag, and the page number. The
// wrappers below map pages 1 to 5 to the picture, scene, music, character and notes pages.
inline bool GalleryPageOpen(int page) {
    const tsuzuri::GalleryScreen& g = tsuzuri::GetGalleryScreen();
    return tsuzuri::GetModeWords().sceneMode == tsuzuri::kSceneGallery && g.open && g.page == page;
}
inline bool PicturePageOpen() { return GalleryPageOpen(1); }
inline bool ScenePageOpen() { return GalleryPageOpen(2); }
inline bool MusicPageOpen() { return GalleryPageOpen(3); }
inline bool CharacterPageOpen() { return GalleryPageOpen(4); }
inline bool NotesPageOpen() { return GalleryPageOpen(5); }
inline bool PictureViewerOpen() { return tsuzuri::GetPictureViewer().openState != 0; }
inline bool ScenarioTreeOpen() {
    return tsuzuri::GetModeWords().sceneMode == tsuzuri::kSceneScenarioTree && tsuzuri::GetSeltree().open;
}
// Unlike the other scene checks, this one tests the scene mode alone.
inline bool StaffRollOpen() { return tsuzuri::GetModeWords().sceneMode == tsuzuri::kSceneStaffRoll; }
inline bool BattleOpen() {
    return tsuzuri::GetModeWords().sceneMode == tsuzuri::kSceneBattle && tsuzuri::GetBattleGame().open;
}

// Frames a screen's surroundings get to settle before it is opened.
inline constexpr int kSettleBeforeOpen = 60;

// Takes the steps by value and returns them with 60 frames appended, so the caller's list is left
// unchanged.
inline std::vector<Step> Settled(std::vector<Step> steps) {
    steps.push_back(Frames(kSettleBeforeOpen));
    return steps;
}

// W: out of window mode, where the top bar drops in.
inline constexpr int kWindowModeScanCode = 0x11;
// The title menu's "つづきから".
inline constexpr int kTitleLoadX = 147;
// Coordinates are in the demo's own 1024 x 768 back buffer, as all the checkpoint clicks are.
inline constexpr int kTitleLoadY = 672;
// The gallery's tab of the character page.
inline constexpr int kGalleryCharactersTabX = 448;
// The picture page's first thumbnail.
inline constexpr int kGalleryFirstPictureX = 192;
inline constexpr int kGalleryFirstPictureY = 224;

// Built once, on first call, into a static table. Each entry lists the name, label, before steps,
// open steps, predicate and, optionally, the number of saves.
inline const std::vector<ScreenCase>& DemoScreens() {
    // The top bar case presses W and waits 10 frames before the mouse goes to the top edge. The
    // second save screen case opens and closes the screen first, so it times a repeat opening. The
    // staff roll case waits 3000 frames and clicks once before its opening click.
    static const std::vector<ScreenCase> table = {
        {"system_menu", "system menu: right click at the text line of stop 2", Settled(StoryTo(2)),
         {RightClick(512, 384)}, SystemMenuOpen},
        {"system_menu_top_bar", "system menu top bar: the mouse at the top edge of the title, window maximised",
         Settled(Then(StoryTo(0), {Key(kWindowModeScanCode), Frames(10)})), {Move(512, 2)}, TopBarOpen},
        {"text_backlog", "text backlog: LOG button at stop 7 (six messages)", Settled(StoryTo(7)),
         {Click(kLogButtonX, kLogButtonY)}, TextBacklogOpen},
        {"scene_backlog", "scene backlog: wheel turned back at stop 7",
         Settled(Then(StoryTo(7), {Move(kNextClickX, kNextClickY)})), {Wheel(1)}, SceneBacklogOpen},
        {"settings", "settings: CONFIG button at stop 2", Settled(StoryTo(2)),
         {Click(kSettingsButtonX, kSettingsButtonY)}, SettingsOpen},
        {"settings_voice", "settings voice page: its switch on the open settings", Settled(SettingsFromStop2({})),
         {Click(kSettingsVoicePageX, kSettingsVoicePageY)}, VoicePageOpen},
        {"font_chooser", "font chooser: its button on the open settings (the machine's fonts listed)",
         Settled(SettingsFromStop2({})), {Click(kSettingsFontX, kSettingsFontY)}, FontChooserOpen},
        {"save_screen_200_saves", "save screen: save button at stop 2, all 200 slots saved", Settled(StoryTo(2)),
         {Click(kSaveButtonX, kSaveButtonY)}, SaveScreenOpen, 200},
        {"save_screen_200_saves_again", "save screen: save button at stop 2, 200 saves, opened before and closed",
         Settled(Then(StoryTo(2), {Click(kSaveButtonX, kSaveButtonY), Frames(kSaveScreenOpenFrames),
                                   Click(kSaveCloseX, kSaveCloseY), Frames(30)})),
         {Click(kSaveButtonX, kSaveButtonY)}, SaveScreenOpen, 200},
        {"load_screen_200_saves", "load screen: the title's つづきから, all 200 slots saved", Settled(StoryTo(0)),
         {Click(kTitleLoadX, kTitleLoadY)}, LoadScreenOpen, 200},
        {"confirm_panel", "confirm panel: the title's おわる (exit question)", Settled(StoryTo(0)),
         {Click(kTitleExitX, kTitleExitY)}, ExitPanelOpen},
        {"name_entry", "name entry: the click at stop 16 that leads to it", Settled(StoryTo(16)),
         {Click(kNextClickX, kNextClickY)}, NameEntryOpen},
        {"gallery_pictures", "gallery picture page: the title's ギャラリー", Settled(StoryTo(0)),
         {Click(kGalleryMenuX, kGalleryMenuY)}, PicturePageOpen},
        {"gallery_scenes", "gallery scene page: its tab from the picture page", Settled(GalleryTo({})),
         {Click(kGalleryScenesTabX, kGalleryTabY)}, ScenePageOpen},
        {"gallery_music", "gallery music room: its tab from the picture page", Settled(GalleryTo({})),
         {Click(kGalleryMusicTabX, kGalleryTabY)}, MusicPageOpen},
        {"gallery_characters", "gallery character viewer: its tab from the picture page", Settled(GalleryTo({})),
         {Click(kGalleryCharactersTabX, kGalleryTabY)}, CharacterPageOpen},
        {"gallery_notes", "gallery notes page: its tab beside the exit button", Settled(GalleryTo({})),
         {Click(kGalleryNotesTabX, kGalleryNotesTabY)}, NotesPageOpen},
        {"picture_viewer", "picture viewer: the first thumbnail of the picture page", Settled(GalleryTo({})),
         {Click(kGalleryFirstPictureX, kGalleryFirstPictureY)}, PictureViewerOpen},
        {"scenario_tree", "scenario tree: the title's シナリオツリー (chapters)", Settled(StoryTo(0)),
         {Click(kTreeItemX, kTreeItemY)}, ScenarioTreeOpen},
        {"staff_roll", "staff roll: the click after the story's last line",
         Settled(Then(StoryTo(kLastStop), {Frames(3000), Click(kNextClickX, kNextClickY), Frames(300)})),
         {Click(kNextClickX, kNextClickY)}, StaffRollOpen},
        {"battle", "battle: the click at stop 19 that starts the duel", Settled(StoryTo(19)),
         {Click(kNextClickX, kNextClickY)}, BattleOpen},
    };
    // Returns a reference to the static table, which stays valid for the rest of the program.
    return table;
}

// The evening: one run of the demo that reads the story to its end and
// opens every screen on the way, closing each again, then the title's
// screens. Each stage's steps run on from where the last ended; `isOpen`
// (when set) must hold after them, so a walk that lost its way says where.
struct WalkStage {
    std::string_view screen;
    std::vector<Step> steps;
    // The default is nullptr, meaning no check, but every stage in EveningWalk sets a predicate.
    bool (*isOpen)() = nullptr;
};

// True only when no system screen, menu or confirm panel is open: all three mode words are zero.
inline bool NothingOpen() {
    const tsuzuri::ModeWords& m = tsuzuri::GetModeWords();
    return m.systemScreenState == 0 && m.systemMenuMode == 0 && m.confirmPanelKind == 0;
}
// The title is recognised as the click-map scene with nothing open over it.
inline bool AtTheTitle() { return NothingOpen() && tsuzuri::GetModeWords().sceneMode == tsuzuri::kSceneClickMap; }

// StoryTo's clicks from stop `from` on to stop `to`, each with its frames to
// settle, so that the walk can play the story in pieces.
inline std::vector<Step> StopFrom(int from, Step click) {
    // Waits kStopSettleFrames[from + 1], the settle count of the stop being reached; StopFrom(0,
    // c) waits kStopSettleFrames[1]. from + 1 must index inside that table.
    return {click, Frames(kStopSettleFrames[static_cast<std::size_t>(from + 1)])};
}
// One click and one settle per stop in [from, to); from >= to gives no steps. StopsFrom(0, 2)
// gives the title click, kStopSettleFrames[1] frames, the next click, then kStopSettleFrames[2]
// frames.
inline std::vector<Step> StopsFrom(int from, int to) {
    std::vector<Step> steps;
    for (int s = from; s < to; ++s) {
        // The click that leaves stop s. Stops 8 and 13 use Option steps, which RunSteps aims at
        // the middle of the option as the engine laid it out. Stop 17 clicks the panel's No
        // button, and the other stops use the next click.
        const Step click = s == 0    ? Click(512, 384)  // the title's circle
                           : s == 8  ? Option(kStoryOption)
                           : s == 12 ? Click(kMapHoverX, kMapHoverY)
                           : s == 13 ? Option(kStoryRegion)
                           : s == 17 ? Click(kPanelNoX, kPanelButtonY)
                                     : Click(kNextClickX, kNextClickY);
        for (const Step& step : StopFrom(s, click)) steps.push_back(step);
    }
    return steps;
}

// Closes the exit confirm panel in the walk's last stage.
inline constexpr int kEscapeScanCode = 0x01;
// The centre of the 1024 x 768 back buffer; each right click in the walk lands here to open or
// close a screen.
inline constexpr int kRightClickX = 512;
inline constexpr int kRightClickY = 384;

// Stages must run in table order, since each continues from where the previous ended. Stages that
// close a screen check NothingOpen, AtTheTitle or the screen beneath, so a stray input shows up at
// the stage where it happened.
inline const std::vector<WalkStage>& EveningWalk() {
    // Slot 1 is saved before switching to the load screen. The name entry stage plays stops 7 to
    // 17, and the battle stage's first click answers that panel. The staff roll and the return to
    // the title wait 3000 and 4000 frames.
    static const std::vector<WalkStage> walk = {
        {"title", StoryTo(0), AtTheTitle},
        {"story to stop 2", StopsFrom(0, 2), NothingOpen},
        {"settings", {Click(kSettingsButtonX, kSettingsButtonY), Frames(30)}, SettingsOpen},
        {"settings voice page", {Click(kSettingsVoicePageX, kSettingsVoicePageY), Frames(30)}, VoicePageOpen},
        {"settings again", {RightClick(kRightClickX, kRightClickY), Frames(30)}, SettingsOpen},
        {"font chooser", {Click(kSettingsFontX, kSettingsFontY), Frames(30)}, FontChooserOpen},
        {"font chooser closed", {RightClick(kRightClickX, kRightClickY), Frames(30)}, SettingsOpen},
        {"settings closed", {RightClick(kRightClickX, kRightClickY), Frames(60)}, NothingOpen},
        {"save screen", {Click(kSaveButtonX, kSaveButtonY), Frames(kSaveScreenOpenFrames)}, SaveScreenOpen},
        {"saved into slot 1", {Click(kSaveSlots[0][0], kSaveSlots[0][1]), Frames(30)}, SaveScreenOpen},
        {"load screen", {Click(kLoadSwitchX, kLoadSwitchY), Frames(30)}, LoadScreenOpen},
        {"save screen closed", {Click(kSaveCloseX, kSaveCloseY), Frames(60)}, NothingOpen},
        {"system menu", {RightClick(kRightClickX, kRightClickY), Frames(30)}, SystemMenuOpen},
        {"system menu closed", {RightClick(kRightClickX, kRightClickY), Frames(30)}, NothingOpen},
        {"story to stop 7", StopsFrom(2, 7), NothingOpen},
        {"text backlog", {Click(kLogButtonX, kLogButtonY), Frames(30)}, TextBacklogOpen},
        {"text backlog closed", {RightClick(kRightClickX, kRightClickY), Frames(30)}, NothingOpen},
        {"scene backlog", {Move(kNextClickX, kNextClickY), Wheel(1), Frames(60), Wheel(1), Frames(120)},
         SceneBacklogOpen},
        {"scene backlog closed", {RightClick(kRightClickX, kRightClickY), Frames(60)}, NothingOpen},
        {"name entry", StopsFrom(7, 17), NameEntryOpen},
        {"battle", StopsFrom(17, kLastStop), BattleOpen},
        {"staff roll", {Frames(3000), Click(kNextClickX, kNextClickY), Frames(300), Click(kNextClickX, kNextClickY),
                        Frames(60)},
         StaffRollOpen},
        {"title after the staff roll", {Frames(4000)}, AtTheTitle},
        {"gallery picture page", {Click(kGalleryMenuX, kGalleryMenuY), Frames(90)}, PicturePageOpen},
        {"picture viewer", {Click(kGalleryFirstPictureX, kGalleryFirstPictureY), Frames(60)}, PictureViewerOpen},
        {"picture viewer closed", {RightClick(kRightClickX, kRightClickY), Frames(60)}, PicturePageOpen},
        {"gallery scene page", {Click(kGalleryScenesTabX, kGalleryTabY), Frames(90)}, ScenePageOpen},
        {"gallery music room", {Click(kGalleryMusicTabX, kGalleryTabY), Frames(60)}, MusicPageOpen},
        {"gallery character viewer", {Click(kGalleryCharactersTabX, kGalleryTabY), Frames(90)}, CharacterPageOpen},
        {"gallery notes page", {Click(kGalleryNotesTabX, kGalleryNotesTabY), Frames(90)}, NotesPageOpen},
        {"gallery closed", {RightClick(kRightClickX, kRightClickY), Frames(120)}, AtTheTitle},
        {"scenario tree", {Click(kTreeItemX, kTreeItemY), Frames(60)}, ScenarioTreeOpen},
        {"scenario tree closed", {RightClick(kRightClickX, kRightClickY), Frames(120)}, AtTheTitle},
        {"load screen from the title", {Click(kTitleLoadX, kTitleLoadY), Frames(60)}, LoadScreenOpen},
        {"load screen closed", {Click(kSaveCloseX, kSaveCloseY), Frames(120)}, AtTheTitle},
        {"confirm panel", {Click(kTitleExitX, kTitleExitY), Frames(30)}, ExitPanelOpen},
        {"confirm panel closed", {Key(kEscapeScanCode), Frames(120)}, AtTheTitle},
    };
    // Returns a reference to the static walk, built once on first call.
    return walk;
}

}  // namespace bench_demo
