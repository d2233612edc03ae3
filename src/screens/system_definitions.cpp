/*
 * Reads two definition tables into the settings the engine uses. "_sys_mes" lines set the
 * confirmation texts and the confirmation panel position. "_system" lines fill SystemLayout, some
 * config cells, and the region rectangles the settings screen hit-tests. ReadSystemDefinitions
 * resets everything to defaults, reads both tables, lays out the slot controls in slot-volume
 * mode, and then copies the parts presentation needs into its own records. FLT lines place
 * controls with the FILTER_BUTTON, FILTER_VOLUME and FILTER_TEST sizes already read, so those
 * lines must come earlier in the table. Unknown keys are ignored; bad counts, entry numbers and
 * slot numbers are reported and then held in range or skipped.
 */
#include "screens/system_definitions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/game_config.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/font_atlas.h"
#include "presentation/interface_parts.h"
#include "presentation/sound_channels.h"
#include "script/command_arguments.h"
#include "script/compiled_script_loader.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/source_compiler.h"

namespace tsuzuri {

namespace {

// The keys of the confirmation texts, in ConfirmTextKey order, and their
// built-in texts.
constexpr std::array<std::string_view, kConfirmTextCount> kConfirmKeys = {
    "CONFIRM_SAVED",     "CONFIRM_EXIT",      "CONFIRM_KAISO",    "CONFIRM_TITLE",
    "CONFIRM_LOAD",      "CONFIRM_DELETE",    "CONFIRM_OVERCOPY", "CONFIRM_OVERSAVE",
    "CONFIRM_CHANGE_NAME", "CONFIRM_CANTSAVE", "CONFIRM_QL",      "CONFIRM_QS"};
// Passed through kit::Sj before use, in the same order as kConfirmKeys.
constexpr std::array<std::string_view, kConfirmTextCount> kConfirmDefaultsUtf8 = {
    "セーブしました",       "ゲームを終了しますか？", "回想を終了しますか？",   "タイトルへ戻りますか？",
    "ロードしますか？",     "削除しますか？",         "上書きコピーしますか？", "上書きしますか？",
    "名前を変更しますか？", "通常セーブ不可ページです", "Ｑロードしますか？",     "Ｑセーブしました"};

// RegionRects entries the tables write.
constexpr int kRegionFilterPage = 89;
// TEXT_SPD entry i uses region 90 + i; AUTO_SPD entries start at 95.
constexpr int kRegionTextSpeed = 90;
constexpr int kRegionAutoSpeed = 95;
constexpr int kRegionFilterVolume = 100;
constexpr int kRegionFilterTest = 132;
// FLT entry n uses regions 164 + 2n and 165 + 2n, so entry 31 reaches 227.
constexpr int kRegionFilterButtons = 164;  // on and off button of each entry
// Slot i uses region 240 + i; the plus and minus bases work the same way.
constexpr int kRegionSlotSlider = 240;
// Slot i uses regions 250 + 2i and 251 + 2i, reaching 269 for slot 9.
constexpr int kRegionSlotMute = 250;       // mute and second button of each slot
constexpr int kRegionSoundTest = 270;
constexpr int kRegionSlotPlus = 280;
constexpr int kRegionSlotMinus = 290;
// The settings screen's own volume controls, which slot-volume mode replaces.
constexpr std::array<int, 13> kNormalVolumeRegions = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 87, 88, 230};

// Kind 0 makes an entry inert, which is how controls are switched off here.
constexpr int kRegionKindNone = 0;
constexpr int kRegionKindPlain = 1;
constexpr int kRegionKindArrowsA = 2;

// Indices into the user configuration words: voice volume n is word 10 + n, slot volume i is word
// 71 + i.
constexpr int kWordVoiceVolumes = 10;  // 32 words
constexpr int kWordSlotVolumes = 71;   // 10 words

// Used when a VOL_TEST line gives no name, indexed by test number 0 to 4.
constexpr std::array<std::string_view, kSoundTestCount> kDefaultTestNames = {"TEST_CV", "TEST_SE", "TEST_LPSE",
                                                                              "TEST_SYS", "TEST_BGCV"};

ConfirmTexts DefaultConfirmTexts() {
    ConfirmTexts texts;
    for (int i = 0; i < kConfirmTextCount; ++i)
        texts.texts[static_cast<std::size_t>(i)] = kit::Sj(kConfirmDefaultsUtf8[static_cast<std::size_t>(i)]);
    return texts;
}

void ReportLine(std::string_view table, std::string_view what, std::string_view line) {
    // Reports as "table: what: line".
    ReportScriptMessage(kScriptError, std::string(table) + ": " + std::string(what) + ": " + std::string(line));
}

void ReportSystemLine(std::string_view what, std::string_view line) { ReportLine("_system", what, line); }

// A count of table entries from a line, held to 0..limit (reported when it
// had to be).
int ClampedCount(std::int32_t count, int limit, std::string_view line) {
    // For example, a count of 12 with limit 10 is reported and becomes 10, and -3 becomes 0.
    if (count >= 0 && count <= limit) return count;
    ReportSystemLine("count outside 0-" + std::to_string(limit) + ", held to it", line);
    return std::clamp(count, 0, limit);
}

void SetRegion(int index, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, int kind) {
    // An index outside the table is ignored without a report.
    if (index < 0 || index >= kRegionRectCount) return;
    RegionRect& r = GetGameConfig().regionRects[static_cast<std::size_t>(index)];
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    r.kind = kind;
}

// Positions and sizes come from the table as any 32-bit numbers: their sums
// are held to 32 bits rather than wrapped.
using Wide = std::int64_t;
// For example, x 2147483000 with w 1000 sums to 2147484000 in 64 bits and is held to 2147483647.
std::int32_t Held(Wide v) {
    return static_cast<std::int32_t>(std::clamp<Wide>(v, INT32_MIN, INT32_MAX));
}

// The entry at (x, y), w x h.
void SetRegionAt(int index, Wide x, Wide y, Wide w, Wide h, int kind) {
    // The right and bottom edges are x + w and y + h, computed in 64 bits before holding.
    SetRegion(index, Held(x), Held(y), Held(x + w), Held(y + h), kind);
}

void SetRegionKind(int index, int kind) {
    // An out-of-range index is ignored here as well.
    if (index >= 0 && index < kRegionRectCount) GetGameConfig().regionRects[static_cast<std::size_t>(index)].kind = kind;
}

void SetConfigCell(int cell, std::int32_t value) {
    // An out-of-range cell is ignored.
    if (cell >= 0 && cell < kGameConfigCellCount) GetGameConfig().cells[static_cast<std::size_t>(cell)] = value;
}

// The player's settings came from the defaults, not from a system data file
// the player wrote: only then may a definition's default volume replace a 0,
// which otherwise is the player's own choice.
bool PlayerVolumesAreDefaults() { return GetConfigurationState().systemDataDefaulted; }

// ---- "_sys_mes" ----

void ReadConfirmTextLine(std::string_view line) {
    // Keys here are compared as written; unlike "_system", the line is not upper-cased.
    const std::string key = GetArgument(line, 0);
    if (key.empty()) return;
    // CONFIRM_GRA sets the panel position instead of a text.
    if (key == "CONFIRM_GRA") {
        ConfirmPanelLayout& layout = GetConfirmPanelLayout();
        layout.x = GetArgumentNumber(line, 1);
        layout.y = GetArgumentNumber(line, 2);
        layout.centred = GetArgumentNumber(line, 3);
        return;
    }
    for (int i = 0; i < kConfirmTextCount; ++i) {
        if (key == kConfirmKeys[static_cast<std::size_t>(i)]) {
            // A later line with the same key replaces an earlier one. Keys not in the list are
            // ignored.
            GetConfirmTexts().texts[static_cast<std::size_t>(i)] = GetArgument(line, 1);
            return;
        }
    }
}

// ---- "_system" ----

LayoutRect RectArguments(std::string_view line, int first) {
    // Four numbers taken in order from argument first onward.
    return {GetArgumentNumber(line, first), GetArgumentNumber(line, first + 1), GetArgumentNumber(line, first + 2),
            GetArgumentNumber(line, first + 3)};
}

// Both helpers read arguments 1 and 2.
LayoutSize SizeArguments(std::string_view line) { return {GetArgumentNumber(line, 1), GetArgumentNumber(line, 2)}; }
LayoutOffset OffsetArguments(std::string_view line) { return {GetArgumentNumber(line, 1), GetArgumentNumber(line, 2)}; }

template <std::size_t N>
void ReadNumbers(std::string_view line, std::array<std::int32_t, N>& out) {
    // Element i comes from argument i + 1; argument 0 is the key.
    for (std::size_t i = 0; i < N; ++i) out[i] = GetArgumentNumber(line, static_cast<int>(i) + 1);
}

// TEXT_SPD and AUTO_SPD: count, default, w, h, then x, y, value per entry.
void ReadSpeedTable(std::string_view line, std::int32_t& count, std::array<std::int32_t, kSpeedEntryCount>& values,
                    int defaultCell, int firstRegion) {
    // The count is clamped before the loop, so no entry goes past the values array. Entry i reads
    // arguments 5 + 3i to 7 + 3i; entry 2, for example, reads arguments 11, 12 and 13.
    count = ClampedCount(GetArgumentNumber(line, 1), kSpeedEntryCount, line);
    SetConfigCell(defaultCell, GetArgumentNumber(line, 2));
    const std::int32_t w = GetArgumentNumber(line, 3);
    const std::int32_t h = GetArgumentNumber(line, 4);
    for (int i = 0; i < count; ++i) {
        const std::int32_t x = GetArgumentNumber(line, 5 + i * 3);
        const std::int32_t y = GetArgumentNumber(line, 6 + i * 3);
        SetRegionAt(firstRegion + i, x, y, w, h, kRegionKindPlain);
        values[static_cast<std::size_t>(i)] = GetArgumentNumber(line, 7 + i * 3);
    }
}

void FreeGaijiImages(SystemLayout& layout) {
    // A negative handle means no picture, and is skipped.
    for (int& image : layout.gaijiImages) {
        if (image >= 0) kit::DeleteSoftImageHandle(image);
        image = -1;
    }
}

// GAIJI: each double-byte character of the text is drawn from the picture
// of that name. Single-byte characters would shift every later character
// onto the wrong picture, so they are left out.
void ReadGaiji(std::string_view line) {
    SystemLayout& layout = GetSystemLayout();
    // Reading GAIJI again frees the previous pictures before loading new ones.
    FreeGaijiImages(layout);
    layout.gaijiText.clear();
    const std::string text = GetArgument(line, 1);
    bool reportedSingle = false;
    int count = 0;
    // NextSjisChar steps one or two bytes, so a skipped single-byte character does not split the
    // following pair.
    for (std::size_t i = 0; i < text.size(); i = kit::NextSjisChar(text, i)) {
        if (kit::SjisCharLength(text, i) != 2) {
            if (!reportedSingle) ReportSystemLine("GAIJI keeps only double-byte characters", line);
            reportedSingle = true;
            continue;
        }
        // Stops at the table size, reporting once. Characters read so far are kept.
        if (count == kGaijiCount) {
            ReportSystemLine("GAIJI holds at most " + std::to_string(kGaijiCount) + " characters", line);
            break;
        }
        const std::string name = text.substr(i, 2);
        layout.gaijiText += name;
        const int image = LoadArchiveImage(name);
        // A missing picture is reported but still stored as -1, which keeps picture k paired with
        // the k-th character of gaijiText.
        if (image < 0) ReportScriptProblem("GRA:" + name + kit::Sj(" がない"));
        layout.gaijiImages[static_cast<std::size_t>(count)] = image;
        ++count;
    }
}

// CFG_OM: first, count, picture number, dx, dy for a run of entries.
void ReadConfigPopups(std::string_view line) {
    // Range arithmetic is 64-bit, so first + count cannot overflow.
    const std::int64_t first = GetArgumentNumber(line, 1);
    const std::int64_t end = first + GetArgumentNumber(line, 2);
    const std::int64_t from = std::max<std::int64_t>(first, 0);
    const std::int64_t to = std::min<std::int64_t>(end, kRegionRectCount);
    // The run [first, first + count) is clipped to the table: first -2 with count 5 updates
    // entries 0 to 2 and reports.
    if (from > first || to < end) ReportSystemLine("CFG_OM entries outside the table are left out", line);
    for (std::int64_t i = from; i < to; ++i) {
        RegionRect& r = GetGameConfig().regionRects[static_cast<std::size_t>(i)];
        r.popupPicture = GetArgumentNumber(line, 3);
        r.popupX = GetArgumentNumber(line, 4);
        r.popupY = GetArgumentNumber(line, 5);
    }
}

// The entry number of an FLTnn key: one or two digits; -1 (reported) for
// anything else or a number beyond the 32 entries.
int FilterEntryNumber(std::string_view key, std::string_view line) {
    // The key is known to start with "FLT": FLT7 and FLT07 give 7, FLT123 and FLTX are rejected,
    // and FLT32 is beyond the table.
    const std::string_view digits = key.substr(3);
    const bool numeric = !digits.empty() && digits.size() <= 2 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numeric) {
        ReportSystemLine("FLT needs an entry number of one or two digits", line);
        return -1;
    }
    // At most two checked digits, so stoi cannot fail here.
    const int n = std::stoi(std::string(digits));
    if (n >= kVoiceFilterCount) {
        ReportSystemLine("FLT entry beyond " + std::to_string(kVoiceFilterCount - 1), line);
        return -1;
    }
    return n;
}

void ReadFilterEntry(std::string_view key, std::string_view line) {
    const int n = FilterEntryNumber(key, line);
    if (n < 0) return;
    SystemLayout& layout = GetSystemLayout();
    const auto at = static_cast<std::size_t>(n);
    // Arguments: 1 the filter name, 2 x, 3 y, 4 the default volume.
    const std::int32_t x = GetArgumentNumber(line, 2);
    const std::int32_t y = GetArgumentNumber(line, 3);
    const std::int32_t volume = GetArgumentNumber(line, 4);
    // Cleared first, so only an entry hidden by x -1 follows another.
    layout.fltFollow[at] = 0;
    GetVoiceFilterNames()[at] = GetArgument(line, 1);
    layout.fltX[at] = x;
    layout.fltY[at] = y;
    SetConfigCell(kCellDefaultVoiceVolumes + n, volume);
    // The player's saved 0 is kept unless the settings came from defaults.
    if (GetUserConfigurationWord(kWordVoiceVolumes + n) == 0 && PlayerVolumesAreDefaults())
        SetUserConfigurationWord(kWordVoiceVolumes + n, volume);

    const auto& button = layout.filterButton;  // w, h, on-dx, on-dy, off-dx, off-dy
    // A zero width means no buttons are laid out. Example: entry at (100, 40) with button {60, 20,
    // 0, 0, 70, 0} gives on at (100, 40)-(160, 60) and off at (170, 40)-(230, 60).
    if (button[0] != 0) {
        SetRegionAt(kRegionFilterButtons + 2 * n, Wide{x} + button[2], Wide{y} + button[3], button[0], button[1],
                    kRegionKindPlain);
        // When both buttons share one spot, only the first stays clickable.
        const bool sameSpot = button[4] == button[2] && button[5] == button[3];
        SetRegionAt(kRegionFilterButtons + 2 * n + 1, Wide{x} + button[4], Wide{y} + button[5], button[0], button[1],
                    sameSpot ? kRegionKindNone : kRegionKindPlain);
    }
    const auto& slider = layout.filterVolume;  // w, h, dx, dy
    if (slider[0] != 0)
        SetRegionAt(kRegionFilterVolume + n, Wide{x} + slider[2], Wide{y} + slider[3], slider[0], slider[1],
                    kRegionKindArrowsA);
    const auto& test = layout.filterTest;
    if (test[0] != 0)
        SetRegionAt(kRegionFilterTest + n, Wide{x} + test[2], Wide{y} + test[3], test[0], test[1], kRegionKindPlain);

    // Regions laid out just above are switched to kind 0 here, so a hidden entry gets no clickable
    // controls whatever the FILTER sizes are.
    if (x == -1) {
        // Hidden: no controls; it shares the volume of the entry its y names.
        SetRegionKind(kRegionFilterVolume + n, kRegionKindNone);
        SetRegionKind(kRegionFilterTest + n, kRegionKindNone);
        SetRegionKind(kRegionFilterButtons + 2 * n, kRegionKindNone);
        SetRegionKind(kRegionFilterButtons + 2 * n + 1, kRegionKindNone);
        if (y < 0 || y >= kVoiceFilterCount) ReportSystemLine("FLT follows an entry outside 0-31, held to it", line);
        // For example, y 40 is reported and held to 31.
        layout.fltFollow[at] = std::clamp(y, 0, kVoiceFilterCount - 1);
    }
}

// A sound slot number 0-9 from argument n; -1 (reported) outside.
int SlotArgument(std::string_view line, int n) {
    const std::int32_t slot = GetArgumentNumber(line, n);
    // Slot numbers are 0 to 9; the whole line is skipped outside that range.
    if (slot >= 0 && slot < kSoundSlotCount) return slot;
    ReportSystemLine("sound slot outside 0-9, line skipped", line);
    return -1;
}

void ReadSoundSlot(std::string_view line) {
    const int slot = SlotArgument(line, 1);
    if (slot < 0) return;
    SystemLayout& layout = GetSystemLayout();
    SoundSlotLayout& s = layout.slots[static_cast<std::size_t>(slot)];
    // Arguments: 2 to 3 the slider, 4 the default volume, 5 to 6 mute, 7 to 8 the second button, 9
    // to 10 the pair size.
    s.x = GetArgumentNumber(line, 2);
    s.y = GetArgumentNumber(line, 3);
    const std::int32_t volume = GetArgumentNumber(line, 4);
    // A default of 0 becomes full volume, 255.
    layout.slotDefaults[static_cast<std::size_t>(slot)] = volume == 0 ? 255 : volume;
    s.muteX = GetArgumentNumber(line, 5);
    s.muteY = GetArgumentNumber(line, 6);
    s.secondX = GetArgumentNumber(line, 7);
    s.secondY = GetArgumentNumber(line, 8);
    s.pairW = GetArgumentNumber(line, 9);
    s.pairH = GetArgumentNumber(line, 10);
}

void ReadCategorySlot(int category, std::string_view line) {
    const int slot = SlotArgument(line, 1);
    // Category 0 to 6 follows the VOL_MASTER to VOL_BGCV keys; a bad slot leaves the previous
    // assignment.
    if (slot >= 0) GetSystemLayout().categorySlot[static_cast<std::size_t>(category)] = slot;
}

void ReadSoundTest(int test, std::string_view line) {
    SoundTestLayout& t = GetSystemLayout().testButtons[static_cast<std::size_t>(test)];
    t.x = GetArgumentNumber(line, 1);
    t.y = GetArgumentNumber(line, 2);
    t.name = GetArgument(line, 3);
    // The name is upper-cased with the rest of the line; only an empty one falls back.
    if (t.name.empty()) t.name = kDefaultTestNames[static_cast<std::size_t>(test)];
}

// One row of the key table.
struct SystemKey {
    std::string_view key;
    bool prefix;  // matched by the key's beginning rather than the whole key
    void (*read)(std::string_view key, std::string_view line);
};

// Short accessor for the table's lambdas.
SystemLayout& L() { return GetSystemLayout(); }

// In the order they are tried: the order decides between keys that share a
// beginning (VOL_SET before VOL_SE, VOL_TEST_SIZE before the tests).
constexpr SystemKey kSystemKeys[] = {
    {"VOLUME_KNOB", false, [](auto, auto line) { L().volumeKnob = GetArgumentNumber(line, 1); }},
    {"TW_SAMPLE_TYPE", false, [](auto, auto line) { L().sampleWindowType = GetArgumentNumber(line, 1); }},
    {"SAVE_DEL_RECT", false, [](auto, auto line) { L().saveDeleteRect = RectArguments(line, 1); }},
    {"TEXT_SPD", false,
     [](auto, auto line) {
         ReadSpeedTable(line, L().textSpeedCount, L().textSpeedValues, kCellDefaultTextSpeed, kRegionTextSpeed);
     }},
    {"AUTO_SPD", false,
     [](auto, auto line) {
         ReadSpeedTable(line, L().autoSpeedCount, L().autoSpeedValues, kCellDefaultAutoSpeed, kRegionAutoSpeed);
     }},
    {"GAIJI", false, [](auto, auto line) { ReadGaiji(line); }},
    {"QB_TYPE", false, [](auto, auto line) { L().quickButtonType = GetArgumentNumber(line, 1); }},
    {"QB_OM_OFS", false, [](auto, auto line) { L().quickButtonPopupOffset = OffsetArguments(line); }},
    {"CFG_OM", false, [](auto, auto line) { ReadConfigPopups(line); }},
    {"BLOG_DARK", false, [](auto, auto line) { ReadNumbers(line, L().backlogDark); }},
    {"BLOG_TYPE", false, [](auto, auto line) { L().backlogType = GetArgumentNumber(line, 1); }},
    {"BLOG_EXIT", false, [](auto, auto line) { L().backlogExit = RectArguments(line, 1); }},
    {"FILTER_PAGE", false,
     [](auto, auto line) {
         // FILTER_PAGE gives corner coordinates directly, not x, y, w, h.
         const LayoutRect r = RectArguments(line, 1);
         SetRegion(kRegionFilterPage, r.x1, r.y1, r.x2, r.y2, kRegionKindPlain);
     }},
    {"FILTER_BUTTON", false, [](auto, auto line) { ReadNumbers(line, L().filterButton); }},
    {"FILTER_VOLUME", false, [](auto, auto line) { ReadNumbers(line, L().filterVolume); }},
    {"FILTER_TEST", false, [](auto, auto line) { ReadNumbers(line, L().filterTest); }},
    {"FILTER_REVERSE", false, [](auto, auto line) { L().filterReverse = GetArgumentNumber(line, 1); }},
    {"FILTER_MATCH", false, [](auto, auto line) { L().filterMatch = GetArgumentNumber(line, 1); }},
    {"FLT", true, [](auto key, auto line) { ReadFilterEntry(key, line); }},
    {"VOL_BAR_SIZE", true, [](auto, auto line) { L().volumeBarSize = SizeArguments(line); }},
    {"VOL_MUTE_SIZE", true, [](auto, auto line) { L().volumeMuteSize = SizeArguments(line); }},
    {"VOL_BTN_SIZE", true, [](auto, auto line) { L().volumeButtonSize = SizeArguments(line); }},
    {"VOL_BTN+", true, [](auto, auto line) { L().volumePlusOffset = OffsetArguments(line); }},
    {"VOL_BTN-", true, [](auto, auto line) { L().volumeMinusOffset = OffsetArguments(line); }},
    {"VOL_SET", true, [](auto, auto line) { ReadSoundSlot(line); }},
    {"VOL_MASTER", true, [](auto, auto line) { ReadCategorySlot(0, line); }},
    {"VOL_BGM", true, [](auto, auto line) { ReadCategorySlot(1, line); }},
    {"VOL_CV", true, [](auto, auto line) { ReadCategorySlot(2, line); }},
    {"VOL_SE", true, [](auto, auto line) { ReadCategorySlot(3, line); }},
    {"VOL_LPSE", true, [](auto, auto line) { ReadCategorySlot(4, line); }},
    {"VOL_SYS", true, [](auto, auto line) { ReadCategorySlot(5, line); }},
    {"VOL_BGCV", true, [](auto, auto line) { ReadCategorySlot(6, line); }},
    {"VOL_TEST_SIZE", true, [](auto, auto line) { L().testButtonSize = SizeArguments(line); }},
    {"VOL_TEST_CV", true, [](auto, auto line) { ReadSoundTest(0, line); }},
    {"VOL_TEST_SE", true, [](auto, auto line) { ReadSoundTest(1, line); }},
    {"VOL_TEST_LPSE", true, [](auto, auto line) { ReadSoundTest(2, line); }},
    {"VOL_TEST_SYS", true, [](auto, auto line) { ReadSoundTest(3, line); }},
    {"VOL_TEST_BGCV", true, [](auto, auto line) { ReadSoundTest(4, line); }},
};

void ReadSystemLayoutLine(std::string_view original) {
    // Upper-cased whole, so text values arrive upper-cased too.
    const std::string line = kit::UpperSjis(original);
    const std::string key = GetArgument(line, 0);
    if (key.empty()) return;
    for (const SystemKey& k : kSystemKeys) {
        // The first matching row wins, and unmatched keys are ignored. FLT as a prefix takes FLTX
        // too, which FilterEntryNumber then reports.
        if (k.prefix ? key.starts_with(k.key) : key == k.key) {
            k.read(key, line);
            return;
        }
    }
}

// Slot-volume mode: the slots' controls replace the settings screen's own.
void ApplySlotVolumeLayout() {
    const SystemLayout& layout = GetSystemLayout();
    const LayoutSize bar = layout.volumeBarSize;
    const LayoutSize mute = layout.volumeMuteSize;
    const LayoutSize button = layout.volumeButtonSize;
    for (int i = 0; i < kSoundSlotCount; ++i) {
        const SoundSlotLayout& s = layout.slots[static_cast<std::size_t>(i)];
        // A slot at (0, 0) counts as unused and gets no slider.
        if (s.x != 0 || s.y != 0) {
            SetRegionAt(kRegionSlotSlider + i, s.x, s.y, bar.w, bar.h, kRegionKindPlain);
            // The + and - buttons belong to a slot that is shown; an unused
            // slot gets no stray buttons at the bare offsets.
            if (button.w != 0 && button.h != 0) {
                const LayoutOffset plus = layout.volumePlusOffset;
                const LayoutOffset minus = layout.volumeMinusOffset;
                SetRegionAt(kRegionSlotPlus + i, Wide{s.x} + plus.dx, Wide{s.y} + plus.dy, button.w, button.h,
                            kRegionKindPlain);
                SetRegionAt(kRegionSlotMinus + i, Wide{s.x} + minus.dx, Wide{s.y} + minus.dy, button.w, button.h,
                            kRegionKindPlain);
            }
        }
        if (s.muteX != 0 || s.muteY != 0) {
            LayoutSize size = mute;
            // A pair width replaces VOL_MUTE_SIZE for both buttons and adds the second one.
            if (s.pairW != 0) {
                size = {s.pairW, s.pairH};
                SetRegionAt(kRegionSlotMute + 2 * i + 1, s.secondX, s.secondY, size.w, size.h, kRegionKindPlain);
            }
            SetRegionAt(kRegionSlotMute + 2 * i, s.muteX, s.muteY, size.w, size.h, kRegionKindPlain);
        }
    }
    const LayoutSize test = layout.testButtonSize;
    for (int t = 0; t < kSoundTestCount; ++t) {
        const SoundTestLayout& b = layout.testButtons[static_cast<std::size_t>(t)];
        // A test button at (0, 0) is left out, like an unused slot.
        if (b.x != 0 || b.y != 0) SetRegionAt(kRegionSoundTest + t, b.x, b.y, test.w, test.h, kRegionKindPlain);
    }
    // The normal volume controls become inert so that they do not overlap the slot controls.
    for (int index : kNormalVolumeRegions) SetRegionKind(index, kRegionKindNone);

    // Summed in 64 bits. Only when all ten slot words are 0 and the settings are defaults are the
    // VOL_SET defaults written.
    std::int64_t sum = 0;
    for (int i = 0; i < kSoundSlotCount; ++i) sum += GetUserConfigurationWord(kWordSlotVolumes + i);
    if (sum == 0 && PlayerVolumesAreDefaults())
        for (int i = 0; i < kSoundSlotCount; ++i)
            SetUserConfigurationWord(kWordSlotVolumes + i, layout.slotDefaults[static_cast<std::size_t>(i)]);
}

// What presentation draws and plays with, in its own records.
void PushLayoutToPresentation() {
    const SystemLayout& layout = GetSystemLayout();
    GaijiTable& gaiji = GetGaijiTable();
    gaiji.text = layout.gaijiText;
    // One picture per two-byte character: a 6-byte text carries 3 pictures.
    gaiji.images.assign(layout.gaijiImages.begin(), layout.gaijiImages.begin() + static_cast<std::ptrdiff_t>(
                                                                                      layout.gaijiText.size() / 2));
    QuickButtonStyle& quick = GetQuickButtonStyle();
    // Presentation gets copies, so later changes to SystemLayout reach it only through another
    // push.
    quick.type = layout.quickButtonType;
    quick.popupDx = layout.quickButtonPopupOffset.dx;
    quick.popupDy = layout.quickButtonPopupOffset.dy;
    SpeedTable& autoSpeed = GetAutoSpeedTable();
    autoSpeed.count = layout.autoSpeedCount;
    autoSpeed.values = layout.autoSpeedValues;
    SoundLayout& sound = GetSoundLayout();
    sound.categorySlot = layout.categorySlot;
    sound.filterMatch = layout.filterMatch;
    sound.voiceFilterNames = GetVoiceFilterNames();
}

}  // namespace

ConfirmTexts& GetConfirmTexts() {
    // Built with the defaults on first use.
    static ConfirmTexts texts = DefaultConfirmTexts();
    return texts;
}

ConfirmPanelLayout& GetConfirmPanelLayout() {
    static ConfirmPanelLayout layout;
    return layout;
}

SystemLayout& GetSystemLayout() {
    static SystemLayout layout;
    return layout;
}

std::array<std::string, kVoiceFilterCount>& GetVoiceFilterNames() {
    static std::array<std::string, kVoiceFilterCount> names;
    return names;
}

const std::string& GetConfirmText(ConfirmTextKey key) {
    static const std::string none;
    // Out-of-range keys return an empty string that lives for the whole run.
    if (key < 0 || key >= kConfirmTextCount) return none;
    return GetConfirmTexts().texts[key];
}

std::string GetConfirmText(std::string_view key) {
    // Exact key text, as in the table; an unknown key yields an empty string.
    for (int i = 0; i < kConfirmTextCount; ++i)
        if (key == kConfirmKeys[static_cast<std::size_t>(i)]) return GetConfirmTexts().texts[static_cast<std::size_t>(i)];
    return std::string();
}

void ReadSystemDefinitions(std::span<const std::string> sysMesLines, std::span<const std::string> systemLines) {
    // Reset first, so a key missing from the table falls back to its default instead of a value
    // from an earlier read.
    GetConfirmTexts() = DefaultConfirmTexts();
    GetConfirmPanelLayout() = ConfirmPanelLayout{};
    for (const std::string& line : sysMesLines) ReadConfirmTextLine(line);

    // The old pictures are freed before the layout is replaced, since the reset drops their
    // handles.
    FreeGaijiImages(GetSystemLayout());
    GetSystemLayout() = SystemLayout{};
    GetVoiceFilterNames() = {};
    // Every line is read before slot-volume mode lays anything out, so VOL size lines may come
    // after VOL_SET lines.
    for (const std::string& line : systemLines) ReadSystemLayoutLine(line);
    if (GetGameConfig().Cell(kCellSoundSlotMode) != 0) ApplySlotVolumeLayout();
    PushLayoutToPresentation();
}

void LoadSystemDefinitions() {
    // Read as text, not into the sub-script slot, so nothing there is
    // replaced; a game without the tables keeps every default silently.
    auto read = [](std::string_view script) {
        std::vector<std::string> lines;
        // The compiled string form is tried first, with the source text as the fallback.
        if (!LoadCompiledScriptStrings(script, lines)) ReadScriptSourceLines(script, lines);
        return lines;
    };
    ReadSystemDefinitions(read(kSystemTextScriptName), read(kSystemLayoutScriptName));
}

}  // namespace tsuzuri
