#include "support/entry_defaults.h"

#include "engine/diagnostics.h"
#include "engine/entries/backlog_entries.h"
#include "engine/entries/battle_entries.h"
#include "engine/entries/choice_entries.h"
#include "engine/entries/click_map_entries.h"
#include "engine/entries/composer_entries.h"
#include "engine/entries/config_screen_entries.h"
#include "engine/entries/confirm_panel_entries.h"
#include "engine/entries/font_atlas_entries.h"
#include "engine/entries/frame_loop_entries.h"
#include "engine/entries/gallery_definition_entries.h"
#include "engine/entries/gallery_entries.h"
#include "engine/entries/image_cache_entries.h"
#include "engine/entries/interface_part_entries.h"
#include "engine/entries/interpreter_entries.h"
#include "engine/entries/layer_entries.h"
#include "engine/entries/manpu_entries.h"
#include "engine/entries/message_window_entries.h"
#include "engine/entries/movie_entries.h"
#include "engine/entries/save_entries.h"
#include "engine/entries/save_load_screen_entries.h"
#include "engine/entries/seltree_entries.h"
#include "engine/entries/sound_entries.h"
#include "engine/entries/staff_roll_entries.h"
#include "engine/entries/system_definition_entries.h"
#include "engine/entries/system_menu_entries.h"
#include "engine/entries/transition_entries.h"
#include "script/desktop_opener.h"

namespace testing_support {

void RestoreEntryDefaults() {
    using namespace tsuzuri;
    GetBacklogEntries() = BacklogEntries{};
    GetBattleEntries() = BattleEntries{};
    GetChoiceEntries() = ChoiceEntries{};
    GetClickMapEntries() = ClickMapEntries{};
    GetComposerEntries() = ComposerEntries{};
    GetConfigScreenEntries() = ConfigScreenEntries{};
    GetConfirmPanelEntries() = ConfirmPanelEntries{};
    GetFontAtlasEntries() = FontAtlasEntries{};
    GetFrameLoopEntries() = FrameLoopEntries{};
    GetGalleryDefinitionEntries() = GalleryDefinitionEntries{};
    GetGalleryEntries() = GalleryEntries{};
    GetImageCacheEntries() = ImageCacheEntries{};
    GetInterfacePartEntries() = InterfacePartEntries{};
    GetInterpreterEntries() = InterpreterEntries{};
    GetLayerEntries() = LayerEntries{};
    GetManpuEntries() = ManpuEntries{};
    GetMessageWindowEntries() = MessageWindowEntries{};
    GetMovieEntries() = MovieEntries{};
    GetSaveEntries() = SaveEntries{};
    GetSaveLoadScreenEntries() = SaveLoadScreenEntries{};
    GetSeltreeEntries() = SeltreeEntries{};
    GetSoundEntries() = SoundEntries{};
    GetStaffRollEntries() = StaffRollEntries{};
    GetSystemDefinitionEntries() = SystemDefinitionEntries{};
    GetSystemMenuEntries() = SystemMenuEntries{};
    GetTransitionEntries() = TransitionEntries{};
    SetDesktopOpener(nullptr);
    SetSlotLineReader(nullptr);
}

}  // namespace testing_support
