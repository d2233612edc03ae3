#include "engine/capability_registration.h"

#include "core/entries/choice_entries.h"
#include "core/entries/click_map_entries.h"
#include "core/entries/driver_entries.h"
#include "core/entries/image_cache_entries.h"
#include "core/entries/interface_part_entries.h"
#include "core/entries/sound_entries.h"
#include "core/entries/system_definition_entries.h"
#include "data/picture_lookup.h"
#include "core/entries/layer_entries.h"
#include "engine/diagnostics.h"
#include "engine/frame_function.h"
#include "engine/scene_resets.h"
#include "engine/screen_modes.h"
#include "presentation/background_layer.h"
#include "presentation/click_maps.h"
#include "presentation/graphics_restore.h"
#include "presentation/interface_parts.h"
#include "presentation/picture_commands.h"
#include "presentation/sound_channels.h"
#include "presentation/text_choices.h"
#include "presentation/text_commands.h"
#include "presentation/wady_music.h"
#include "screens/battle_game.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/seltree.h"
#include "screens/gallery.h"
#include "screens/staff_roll.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_menu.h"
#include "screens/system_definitions.h"

namespace tsuzuri {

void RegisterCapabilityEntries() {
    RegisterPictureCommands();
    RegisterTextCommands();
    RegisterConfirmPanel();
    RegisterSceneResetCommands();
    RegisterSoundChannels();

    DriverEntries& driver = GetDriverEntries();
    driver.resetToScriptMode = ResetToScriptMode;
    driver.resetGameState = ResetGameState;
    driver.clearGraphicsMemory = ClearGraphicsMemory;
    driver.setScreenMode = SetScreenMode;
    driver.appendDebugLog = AppendDebugLog;
    driver.forgetDebugPaneGraphs = ForgetDebugPaneGraphs;
    driver.runModalFrameWithInput = RunModalFrameWithInput;

    GetImageCacheEntries().recreateGraphics = RecreateGraphics;

    // The interpreter's commands reach the sound channels from below them.
    SoundEntries& sound = GetSoundEntries();
    sound.isVoicePlaying = IsVoicePlaying;
    sound.isSePlaying = IsSePlaying;
    sound.fadeStopSeOneShot = FadeStopSeOneShot;
    sound.playBgmNumber = PlayBgmNumber;
    sound.stopLoopSe = StopLoopSe;
    // The music archive's lookup starts the WADY player.
    SetOpenWadyStreamFunction(OpenWadyStream);
    GetLayerEntries().setOverlay = SetOverlay;
    // SELECT and CLICKMAP open the menu and the map from below them.
    GetChoiceEntries().openChoiceMenu = OpenChoiceMenu;
    GetClickMapEntries().loadClickMap = LoadClickMap;

    // The interpreter's window commands and the variable space reach the
    // interface parts from below them.
    InterfacePartEntries& parts = GetInterfacePartEntries();
    parts.setTextWindowMode = SetTextWindowMode;
    parts.isTextWindowFading = IsTextWindowFading;
    parts.updateQuickButtonHover = UpdateQuickButtonHover;

    RegisterSystemMenu();
    RegisterBattleGame();
    RegisterStaffRoll();
    RegisterSeltree();
    RegisterBacklog();
    RegisterConfigScreen();
    RegisterSaveFiles();
    RegisterSaveLoadScreen();
    RegisterGallery();
    // The quick buttons ask for confirmation texts from below their owner.
    GetSystemDefinitionEntries().getConfirmText = GetConfirmText;
}

}  // namespace tsuzuri
