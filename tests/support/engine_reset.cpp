/*
 * Puts every engine record, hook and kit handle a test can change back to where the process
 * started, in layers. ResetEngineRecords clears the presentation modules, then the startup driver,
 * then the lower records, and last restores the entry tables; ResetEngineForTest adds the kit
 * reset on top. NoteProcessStart fills two file-level values, the starting folder and the random
 * state, which ResetRecords and ResetKit put back on every reset. Until NoteProcessStart runs, the
 * folder is left as it is and the random state is set to zero.
 */
#include "support/engine_reset.h"

#include <cstdint>
#include <string>

#include "core/crt_random.h"
#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/sprite_layout.h"
#include "data/configuration.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "engine/diagnostics.h"
#include "engine/input_routing.h"
#include "engine/startup.h"
#include "kit/archive_file_layer.h"
#include "kit/clock.h"
#include "kit/file_layer.h"
#include "kit/files.h"
#include "kit/graph.h"
#include "kit/headless.h"
#include "kit/image_decode.h"
#include "kit/soft_image.h"
#include "kit/sound.h"
#include "kit/window.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/composer.h"
#include "presentation/font_atlas.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"
#include "presentation/voice_timeline.h"
#include "presentation/wady_music.h"
#include "screens/backlog.h"
#include "screens/battle_game.h"
#include "screens/character_viewer.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/font_chooser.h"
#include "screens/gallery.h"
#include "screens/picture_viewer.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/seltree.h"
#include "screens/staff_roll.h"
#include "screens/system_definitions.h"
#include "screens/system_menu.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"
#include "support/entry_defaults.h"

namespace testing_support {

namespace {

// Empty until NoteProcessStart runs; while it is empty, ResetKit leaves the current folder where
// the last test left it.
std::string g_startFolder;
// Written back into the CRT random state on every reset, so each test draws the same random
// sequence whatever ran before it.
std::uint32_t g_startRandomState = 0;

// The records of the lower layers: configuration, runtime, variables,
// script slots and the archive tables.
void ResetRecords() {
    using namespace tsuzuri;
    GetGameConfig() = GameConfig{};
    GetConfigurationState() = ConfigurationState{};
    GetEngineRuntime() = EngineRuntime{};
    GetModeWords() = ModeWords{};
    GetScriptVariables() = ScriptVariables{};
    GetSceneNames() = SceneNames{};
    GetSceneTitle().clear();
    GetSkipState() = SkipState{};
    ResetSpritePositions();
    // Uses the value captured by NoteProcessStart, or zero if main never called it.
    SetCrtRandomState(g_startRandomState);

    ResetInterpreter();
    // Every slot from 0 to kScriptSlotCount - 1 becomes a default-built slot, so no compiled
    // script survives into the next test.
    for (int i = 0; i < kScriptSlotCount; ++i) GetScriptSlot(i) = ScriptSlot{};
    GetCompilerState() = CompilerState{};
    ResetGlobalDefines();
    GetDeveloperWatch() = DeveloperWatch{};
    // A loader a test installed would otherwise keep serving scripts to later tests.
    SetCompiledScriptLoader(nullptr);

    ScriptNameList.clear();
    ScriptPathList.clear();
    AppendArchives = {};
    ScriptArchives = {};
    PictureArchives = {};
    BgmArchiveIndex = {};
    OggBgmArchiveIndex = {};
    MovieArchiveIndex = {};
    BgmArchivePath.clear();
    OggBgmArchivePath.clear();
    MovieArchivePath.clear();
    AppendArchivePresent = {};
    VoiceFolders = {};
    SeFolders = {};
    PngFolders = {};
    VoiceArchivePresent = {};
    PngArchivePresent = {};
    LastExtractedFile.clear();
    LastExtractedAppendMedia.clear();
    SpriteSetList.clear();
    BgSetList.clear();
    NameReplaceKeys.clear();

    // Compiling a script installs the script engine's formatter; a test that
    // reads a report from its start must not see another test's prefix.
    SetScriptMessageFormatter(nullptr);
    ClearRecentScriptMessages();
    ForgetReportedProblems();
    // An empty place, so that no later report names a command from an earlier test.
    SetRunningCommandPlace({});
    SetScriptMessagesQuiet(false);
}

// What the presentation modules hold: layers, caches, the message window,
// the choices and the sounds, and the loaders tests put in.
void ResetPresentation() {
    using namespace tsuzuri;
    // Loader hooks that tests install are cleared before the module calls below run.
    SetImageCacheDecoder(nullptr);
    SetClickMapPictureLoader(nullptr);
    SetInterfaceImageLoader(nullptr);

    // These module calls take empty names, -1 or nulls, and all run before the module records
    // further down are overwritten with default-built values.
    CutTransitionShort();
    CutBlockingMoveShort();
    StopPictureSequence();
    CloseBgmStream();
    ClearLargeBg();
    StartBgAnimation("");
    SetOverlay("", -1);
    ForgetBackgroundGraph();
    ForgetBackgroundSoftImage();
    LoadBgPartCached("");
    FreeClickMap();
    DeleteCharSprite(-1);
    DeleteObjectSlot(-1);
    ResetSpriteLayer();
    ResetAllManpuSlots();
    DeletePanicPicture();
    ClearMessage();
    ForgetGlyphCache();
    LoadImageCached("", nullptr, nullptr);

    GetMessageState() = MessageState{};
    GetMessageLines().clear();
    GetBacklogLists() = BacklogLists{};
    GetBacklogSpeaker().clear();
    GetBacklogVoices().clear();
    GetRevealSpeed() = 180;  // the speed the engine starts with
    StopFontAtlasBuild();
    SetGlyphRenderFailureForTest(-1);
    HoldFontAtlasBuildForTest(-1);
    GetFontAtlas() = FontAtlas{};
    GetGaijiTable() = GaijiTable{};
    GetChoiceMenu() = ChoiceMenu{};
    GetChoiceRegions() = ChoiceRegions{};
    GetQuickButtons() = QuickButtonRow{};
    GetInterfacePictures() = InterfacePictures{};
    GetCustomTextWindowName().clear();
    GetTextWindowFade() = TextWindowFade{};
    GetShakeState() = ShakeState{};
    GetClickWaitIconState() = ClickWaitIconState{};
    ClearVoiceTimeline();
    GetVoiceTimeline() = VoiceTimeline{};
    GetSoundChannels() = SoundChannels{};
    GetSoundLayout() = SoundLayout{};
    GetMoviePlayback() = MoviePlayback{};
    // Every manpu slot is reassigned after ResetAllManpuSlots above, so each ends as a
    // default-built ManpuSlot.
    for (ManpuSlot& slot : GetManpuSlots()) slot = ManpuSlot{};

    GetConfirmTexts() = ConfirmTexts{};
    GetConfirmPanelLayout() = ConfirmPanelLayout{};
    GetSystemLayout() = SystemLayout{};
    for (std::string& name : GetVoiceFilterNames()) name.clear();
    GetGalleryScreen() = GalleryScreen{};
    GetGalleryPage() = GalleryPage{};
    GetGalleryPictureRegistry() = GalleryPictureRegistry{};
    GetPictureViewer() = PictureViewer{};
    GetCharacterViewer() = CharacterViewer{};
    GetSystemMenu() = SystemMenu{};
    GetConfirmPanel() = ConfirmPanel{};
    GetTextBacklog() = TextBacklog{};
    GetSaveLoadScreen() = SaveLoadScreen{};
    // Drops any save-file operations a test put in.
    SetSaveFileOperations(nullptr);
    GetConfigScreen() = ConfigScreen{};
    GetFontChooser() = FontChooser{};
    GetSeltree() = Seltree{};
    GetStaffRoll() = StaffRoll{};
    GetBattleGame() = BattleGame{};
}

// The startup state, the debug panes and the input routing, which sit above the records and below
// the screens.
void ResetEngineDriver() {
    using namespace tsuzuri;
    GetStartupState() = StartupState{};
    ResetDebugPanes();
    ResetInputRouting();
}

// Every handle freed, the test hooks off, the headless kit as it starts.
void ResetKit() {
    // The kit is shut down first, then its sound, graph and soft-image tables are emptied, then
    // its test hooks are turned off, and only then is the headless kit reset.
    kit::ShutDownKit();
    kit::DeleteAllSoundHandles();
    kit::DeleteAllGraphHandles();
    kit::DeleteAllSoftImages();
    kit::SetAtomicWriteFailureForTest(-1);
    kit::SetLocalDateTimeForTest(nullptr);
    // Zero for both limits turns the folder-archive test limits off.
    kit::SetFolderArchiveLimitsForTest(0, 0);
    kit::ResetFileLayerHooks();
    kit::SetMovieGraphLoader(nullptr);
    kit::HeadlessReset();
    // Put back only when NoteProcessStart recorded a folder; see g_startFolder.
    if (!g_startFolder.empty()) kit::SetCurrentFolderPath(g_startFolder);
}

}  // namespace

// Called once by main before any test, so the values it captures are the process's own and not
// those of a test.
void NoteProcessStart() {
    g_startFolder = kit::GetCurrentFolderPath();
    g_startRandomState = tsuzuri::GetCrtRandomState();
}

// Presentation first, then driver, then records, then entry tables; kit handles are left alone, so
// a test holding graph or sound handles keeps them.
void ResetEngineRecords() {
    ResetPresentation();
    ResetEngineDriver();
    ResetRecords();
    RestoreEntryDefaults();
}

// Records before the kit, so the module calls in ResetPresentation run while the kit's handles
// still exist.
void ResetEngineForTest() {
    ResetEngineRecords();
    ResetKit();
}

}  // namespace testing_support
