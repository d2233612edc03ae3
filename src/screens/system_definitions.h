// The system definition tables "_sys_mes" and "_system": the texts of the
// confirmation panels and the layouts of the system screens, read once at
// start-up by LoadSystemDefinitions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsuzuri {

// The 12 confirmation texts, in the order of their keys.
enum ConfirmTextKey : int {
    kConfirmTextSaved,       // CONFIRM_SAVED
    kConfirmTextExit,        // CONFIRM_EXIT, panel kind 2
    kConfirmTextKaiso,       // CONFIRM_KAISO, kind 8
    kConfirmTextTitle,       // CONFIRM_TITLE, kind 3
    kConfirmTextLoad,        // CONFIRM_LOAD, kind 7
    kConfirmTextDelete,      // CONFIRM_DELETE, kind 5
    kConfirmTextOverCopy,    // CONFIRM_OVERCOPY, kind 9
    kConfirmTextOverSave,    // CONFIRM_OVERSAVE, kind 4
    kConfirmTextChangeName,  // CONFIRM_CHANGE_NAME, kind 1
    kConfirmTextCantSave,    // CONFIRM_CANTSAVE, kind 10
    kConfirmTextQuickLoad,   // CONFIRM_QL
    kConfirmTextQuickSave,   // CONFIRM_QS, kind 6
    kConfirmTextCount,
};

// Shift-JIS texts, preset to the defaults before "_sys_mes" is read.
struct ConfirmTexts {
    std::array<std::string, kConfirmTextCount> texts;
};

// Where a picture message (CONFIRM_GRA) is placed.
struct ConfirmPanelLayout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t centred = 0;
};

constexpr int kSpeedEntryCount = 5;
constexpr int kVoiceFilterCount = 32;
constexpr int kSoundSlotCount = 10;
constexpr int kSoundTestCount = 5;
constexpr int kGaijiCount = 100;

struct LayoutSize {
    std::int32_t w = 0;
    std::int32_t h = 0;
};

struct LayoutOffset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

struct LayoutRect {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

// One sound slot of VOL_SET.
struct SoundSlotLayout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t muteX = 0;
    std::int32_t muteY = 0;
    std::int32_t secondX = 0;
    std::int32_t secondY = 0;
    std::int32_t pairW = 0;
    std::int32_t pairH = 0;
};

// One sound test button (VOL_TEST_CV and the rest); the name is upper-cased.
struct SoundTestLayout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string name;
};

// Every field 0 unless "_system" sets it.
struct SystemLayout {
    std::int32_t volumeKnob = 0;        // VOLUME_KNOB
    std::int32_t sampleWindowType = 0;  // TW_SAMPLE_TYPE
    std::int32_t textSpeedCount = 0;    // TEXT_SPD
    std::array<std::int32_t, kSpeedEntryCount> textSpeedValues{};
    std::int32_t autoSpeedCount = 0;    // AUTO_SPD
    std::array<std::int32_t, kSpeedEntryCount> autoSpeedValues{};
    LayoutRect saveDeleteRect;             // SAVE_DEL_RECT
    std::int32_t quickButtonType = 0;      // QB_TYPE
    LayoutOffset quickButtonPopupOffset;   // QB_OM_OFS
    std::array<std::int32_t, 4> backlogDark{};  // BLOG_DARK r, g, b, a
    std::int32_t backlogType = 0;          // BLOG_TYPE
    LayoutRect backlogExit;                // BLOG_EXIT
    // FILTER_BUTTON: w, h, on-dx, on-dy, off-dx, off-dy.
    std::array<std::int32_t, 6> filterButton{};
    // FILTER_VOLUME and FILTER_TEST: w, h, dx, dy.
    std::array<std::int32_t, 4> filterVolume{};
    std::array<std::int32_t, 4> filterTest{};
    std::int32_t filterReverse = 0;  // FILTER_REVERSE
    std::int32_t filterMatch = 0;    // FILTER_MATCH: 0 anywhere, 1 at the start
    std::array<std::int32_t, kVoiceFilterCount> fltX{};
    std::array<std::int32_t, kVoiceFilterCount> fltY{};
    std::array<std::int32_t, kVoiceFilterCount> fltFollow{};
    LayoutSize volumeBarSize;     // VOL_BAR_SIZE
    LayoutSize volumeMuteSize;    // VOL_MUTE_SIZE
    LayoutSize volumeButtonSize;  // VOL_BTN_SIZE
    LayoutSize testButtonSize;    // VOL_TEST_SIZE
    LayoutOffset volumePlusOffset;   // VOL_BTN+
    LayoutOffset volumeMinusOffset;  // VOL_BTN-
    std::array<SoundSlotLayout, kSoundSlotCount> slots{};
    std::array<std::int32_t, kSoundSlotCount> slotDefaults{};
    // VOL_MASTER, VOL_BGM, VOL_CV, VOL_SE, VOL_LPSE, VOL_SYS, VOL_BGCV.
    std::array<std::int32_t, 7> categorySlot{};
    std::array<SoundTestLayout, kSoundTestCount> testButtons{};
    std::string gaijiText;  // GAIJI: the double-byte characters drawn as pictures
    std::array<int, kGaijiCount> gaijiImages = NoGaijiImages();  // soft images, -1 none

    static constexpr std::array<int, kGaijiCount> NoGaijiImages() {
        std::array<int, kGaijiCount> none{};
        none.fill(-1);
        return none;
    }
};

ConfirmTexts& GetConfirmTexts();
ConfirmPanelLayout& GetConfirmPanelLayout();
SystemLayout& GetSystemLayout();
// FLTnn names of the voice page's character entries.
std::array<std::string, kVoiceFilterCount>& GetVoiceFilterNames();

const std::string& GetConfirmText(ConfirmTextKey key);
// The text of a key such as "CONFIRM_EXIT" (compared exactly); "" for
// another key.
std::string GetConfirmText(std::string_view key);

// Reads "_sys_mes" and "_system" through the sub-script slot (nothing else
// runs at start-up, when this is called) and applies them; a missing table
// leaves its defaults.
void LoadSystemDefinitions();

// The lines of both tables (empty for a missing one) to every record, from
// the defaults up: texts and layouts, the configuration defaults and
// RegionRects they set, the player's volumes where the system data gave none,
// and the values presentation reads (picture characters, quick-button style,
// auto-mode speeds, sound slots and voice filter names). A line it cannot use
// is reported and skipped, or its numbers clamped to the tables.
void ReadSystemDefinitions(std::span<const std::string> sysMesLines, std::span<const std::string> systemLines);

}  // namespace tsuzuri
