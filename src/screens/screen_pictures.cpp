#include "screens/screen_pictures.h"

#include <span>
#include <string_view>

#include "core/game_config.h"
#include "data/picture_lookup.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"

namespace tsuzuri {

namespace {

// The settings entry that switches to the voice page.
constexpr int kEntryVoicePageSwitch = 89;

// Every game has the window menu and the top bar, which open the save and
// load screen, the settings and the exit and title confirmations, and the
// right-click menu, which opens the backlog; what else a screen offers
// follows from the configuration and "_system".
bool Always() { return true; }
bool SaveScreenOpens() { return SaveLoadLayoutFits(ReadSaveLoadLayout()); }
// The OK button shows on the notice that the automatic and quick pages
// take no normal save.
bool CannotSaveNoticeShows() {
    const GameConfig& config = GetGameConfig();
    return SaveScreenOpens() && (config.Cell(kCellAutoSavePage) != 0 || config.Cell(kCellQuickSavePage) != 0);
}
bool VoicePageShows() { return GetGameConfig().regionRects[kEntryVoicePageSwitch].kind != 0; }
// A backlog darkened by BLOG_DARK draws no base picture.
bool BacklogBaseShows() { return GetSystemLayout().backlogDark[3] == 0; }

// Sheets that have a stand-in (sys_sv_on, sys_ld3, sys_ld4, sys_ld_on) and
// pictures a screen shows only when they exist are not listed.
constexpr const char* kSaveLoadSheets[] = {"SYS_SV1", "SYS_SV2", "SYS_SV3", "SYS_SV4", "SYS_LD1", "SYS_LD2"};
constexpr const char* kPanel[] = {"SYS_PANEL", "SYS_PANEL_Y1", "SYS_PANEL_Y2", "SYS_PANEL_N1", "SYS_PANEL_N2"};
constexpr const char* kPanelOk[] = {"SYS_PANEL_O1", "SYS_PANEL_O2"};
constexpr const char* kSettingsSheets[] = {"SYS_CFG1", "SYS_CFG2", "SYS_CFG4"};
constexpr const char* kVoicePageSheets[] = {"SYS_PV1", "SYS_PV2", "SYS_PV4"};
constexpr const char* kBacklogBase[] = {"SYS_BL_BASE"};

struct ScreenPictures {
    const char* screen;
    bool (*offered)();
    std::span<const char* const> pictures;
};

const ScreenPictures kScreenPictures[] = {
    {"save and load screen", SaveScreenOpens, kSaveLoadSheets},
    {"confirmation panel", Always, kPanel},
    {"confirmation panel", CannotSaveNoticeShows, kPanelOk},
    {"settings screen", Always, kSettingsSheets},
    {"settings screen's voice page", VoicePageShows, kVoicePageSheets},
    {"text backlog", BacklogBaseShows, kBacklogBase},
};

}  // namespace

std::vector<MissingScreenPictures> FindMissingScreenPictures() {
    std::vector<MissingScreenPictures> missing;
    for (const ScreenPictures& row : kScreenPictures) {
        if (!row.offered()) continue;
        for (const char* name : row.pictures) {
            if (ArchivesHoldPicture(name)) continue;
            // Two rows of one screen make one entry.
            if (missing.empty() || missing.back().screen != row.screen) missing.push_back({row.screen, {}});
            missing.back().pictures.emplace_back(name);
        }
    }
    return missing;
}

}  // namespace tsuzuri
