// Each entry table is one object for the whole run; its rows start as the
// defaults and are set by their owners.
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

namespace tsuzuri {

BacklogEntries& GetBacklogEntries() {
    static BacklogEntries entries;
    return entries;
}

ChoiceEntries& GetChoiceEntries() {
    static ChoiceEntries entries;
    return entries;
}

ClickMapEntries& GetClickMapEntries() {
    static ClickMapEntries entries;
    return entries;
}

ConfigScreenEntries& GetConfigScreenEntries() {
    static ConfigScreenEntries entries;
    return entries;
}

ConfirmPanelEntries& GetConfirmPanelEntries() {
    static ConfirmPanelEntries entries;
    return entries;
}

DriverEntries& GetDriverEntries() {
    static DriverEntries entries;
    return entries;
}

GalleryDefinitionEntries& GetGalleryDefinitionEntries() {
    static GalleryDefinitionEntries entries;
    return entries;
}

GalleryEntries& GetGalleryEntries() {
    static GalleryEntries entries;
    return entries;
}

ImageCacheEntries& GetImageCacheEntries() {
    static ImageCacheEntries entries;
    return entries;
}

InterfacePartEntries& GetInterfacePartEntries() {
    static InterfacePartEntries entries;
    return entries;
}

LayerEntries& GetLayerEntries() {
    static LayerEntries entries;
    return entries;
}

SaveEntries& GetSaveEntries() {
    static SaveEntries entries;
    return entries;
}

SaveLoadScreenEntries& GetSaveLoadScreenEntries() {
    static SaveLoadScreenEntries entries;
    return entries;
}

SoundEntries& GetSoundEntries() {
    static SoundEntries entries;
    return entries;
}

StaffRollEntries& GetStaffRollEntries() {
    static StaffRollEntries entries;
    return entries;
}

SystemDefinitionEntries& GetSystemDefinitionEntries() {
    static SystemDefinitionEntries entries;
    return entries;
}

SystemMenuEntries& GetSystemMenuEntries() {
    static SystemMenuEntries entries;
    return entries;
}

}  // namespace tsuzuri
