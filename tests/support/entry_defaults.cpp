#include "support/entry_defaults.h"

#include "core/entries/backlog_entries.h"
#include "core/entries/choice_entries.h"
#include "core/entries/click_map_entries.h"
#include "core/entries/config_screen_entries.h"
#include "core/entries/confirm_panel_entries.h"
#include "core/entries/driver_entries.h"
#include "core/entries/gallery_definition_entries.h"
#include "core/entries/gallery_entries.h"
#include "core/entries/image_cache_entries.h"
#include "core/entries/interface_part_entries.h"
#include "core/entries/layer_entries.h"
#include "core/entries/save_entries.h"
#include "core/entries/save_load_screen_entries.h"
#include "core/entries/sound_entries.h"
#include "core/entries/staff_roll_entries.h"
#include "core/entries/system_definition_entries.h"
#include "core/entries/system_menu_entries.h"
#include "engine/capability_registration.h"
#include "presentation/screen_steps.h"
#include "script/desktop_opener.h"
#include "script/interpreter_commands.h"

namespace testing_support {

void RestoreEntryDefaults() {
    using namespace tsuzuri;
    GetBacklogEntries() = BacklogEntries{};
    GetChoiceEntries() = ChoiceEntries{};
    GetClickMapEntries() = ClickMapEntries{};
    GetConfigScreenEntries() = ConfigScreenEntries{};
    GetConfirmPanelEntries() = ConfirmPanelEntries{};
    GetDriverEntries() = DriverEntries{};
    GetGalleryDefinitionEntries() = GalleryDefinitionEntries{};
    GetGalleryEntries() = GalleryEntries{};
    GetImageCacheEntries() = ImageCacheEntries{};
    GetInterfacePartEntries() = InterfacePartEntries{};
    GetLayerEntries() = LayerEntries{};
    GetSaveEntries() = SaveEntries{};
    GetSaveLoadScreenEntries() = SaveLoadScreenEntries{};
    GetSoundEntries() = SoundEntries{};
    GetStaffRollEntries() = StaffRollEntries{};
    GetSystemDefinitionEntries() = SystemDefinitionEntries{};
    GetSystemMenuEntries() = SystemMenuEntries{};
    ForgetScreenSteps();
    SetDesktopOpener(nullptr);
    ForgetRegisteredCommandHandlers();
    // What the program registers before the engine starts.
    RegisterCapabilityEntries();
}

}  // namespace testing_support
