#include "engine/capability_registration.h"

#include "core/entries/driver_entries.h"
#include "core/entries/presentation_entries.h"
#include "core/entries/screen_entries.h"
#include "data/picture_lookup.h"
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
    driver.clearGraphicsMemory = ClearGraphicsMemory;
    driver.setScreenMode = SetScreenMode;
    driver.appendDebugLog = AppendDebugLog;
    driver.forgetDebugPaneGraphs = ForgetDebugPaneGraphs;
    driver.runModalFrameWithInput = RunModalFrameWithInput;

    // The interpreter and the variable space reach the presentation from
    // below it: JMP's graph re-creation, the window fade's wait, the quick
    // buttons' hover.
    PresentationEntries& presentation = GetPresentationEntries();
    presentation.recreateGraphics = RecreateGraphics;
    presentation.isTextWindowFading = IsTextWindowFading;
    presentation.updateQuickButtonHover = UpdateQuickButtonHover;

    // The music archive's lookup starts the WADY player.
    SetOpenWadyStreamFunction(OpenWadyStream);
    // SELECT and CLICKMAP open the menu and the map from below them.
    GetScreenEntries().openChoiceMenu = OpenChoiceMenu;
    GetScreenEntries().loadClickMap = LoadClickMap;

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
    GetScreenEntries().getConfirmText = GetConfirmText;
}

}  // namespace tsuzuri
