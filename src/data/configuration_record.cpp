/*
 * Decodes a fixed-size layout record into a GameConfig. The record is first copied into a
 * zero-filled block, so that short input reads as zeros. Then come the text fields, then the
 * number fields, which go either into numbered cells or through accessor pointers. After those,
 * the game size is settled from the preset, the range checks run and correct values, derived and
 * default values are filled in, and the region rectangles are read. The same three tables also
 * answer where a cell, field, region, voice prefix or choice variable lives in the record, which
 * is how range findings point at bytes.
 */
#include "data/configuration_record.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/script_message.h"
#include "kit/sjis.h"

namespace tsuzuri {

namespace {

using T = RecordNumberType;

// A type outside the switch falls through to a width of 1.
constexpr std::uint8_t WidthOf(T type) {
    switch (type) {
        case T::kByte:
        case T::kSByte: return 1;
        case T::kUInt16:
        case T::kInt16: return 2;
        case T::kInt32: return 4;
    }
    return 1;
}

// Stride defaults to the type's width, so the elements lie packed; a stride of 4 interleaves two
// fields, as quick_button_x at 0x270, 0x274, … and quick_button_y at 0x272, 0x276, ….
constexpr RecordNumberField Cells(const char* name, std::uint16_t offset, T type, std::uint8_t count, std::int16_t cell,
                                  const char* note = "", std::uint8_t stride = 0) {
    return {name, offset, type, count, stride ? stride : WidthOf(type), cell, nullptr, false, note};
}

// A second cell that takes the same bytes as the field before it.
constexpr RecordNumberField Alias(std::uint16_t offset, T type, std::int16_t cell) {
    // Marked as an alias with an empty name, so NamedFieldRecordOffset passes over it;
    // CellRecordOffset still finds its cell, but only when no earlier field covers that cell.
    return {"", offset, type, 1, WidthOf(type), cell, nullptr, true, ""};
}

// A cell of -1 sends the value through the accessor instead of into cells, and keeps
// CellRecordOffset from ever matching this field.
constexpr RecordNumberField Named(const char* name, std::uint16_t offset, T type, std::uint8_t count,
                                  std::int32_t* (*named)(GameConfig&, int), const char* note = "") {
    return {name, offset, type, count, WidthOf(type), -1, named, false, note};
}

// Each entry is count texts of size bytes laid end to end; player_name is four 16-byte names at
// 0x0C0, 0x0D0, 0x0E0 and 0x0F0.
const RecordTextField kTextFields[] = {
    {"title", 0x000, 64, 1, [](GameConfig& c, int) { return &c.gameTitle; }},
    {"caption", 0x040, 64, 1, [](GameConfig& c, int) { return &c.windowCaption; }},
    {"registry_key", 0x080, 32, 1, [](GameConfig& c, int) { return &c.registryKeyName; }},
    {"registry_section", 0x0A0, 32, 1, [](GameConfig& c, int) { return &c.registrySectionName; }},
    {"player_name", 0x0C0, 16, 4, [](GameConfig& c, int i) { return &c.defaultPlayerNames[i]; }},
};

// In the order the engine reads them. The size preset comes before every
// value derived from the game size (the derivations run after the table).
const RecordNumberField kNumberFields[] = {
    Named("bgm_loop_positions", 0x180, T::kUInt16, 32, [](GameConfig& c, int i) { return &c.bgmLoopPositions[i]; },
          "loop position of music 1 to 32"),
    Named("size_preset", 0x208, T::kByte, 1, [](GameConfig& c, int) { return &c.sizePreset; },
          "0 640x480, 1 800x600, 2 1024x768, 3 1280x720, other: game_width x game_height"),
    Named("game_width", 0x200, T::kInt16, 1, [](GameConfig& c, int) { return &c.recordWidth; }),
    Named("game_height", 0x202, T::kInt16, 1, [](GameConfig& c, int) { return &c.recordHeight; }),
    Cells("default_face", 0x204, T::kByte, 1, kCellDefaultFace, "0 mincho, 1 gothic"),
    Cells("prefer_meiryo", 0x205, T::kByte, 1, kCellPreferMeiryo),
    Cells("font_size", 0x206, T::kByte, 1, kCellFontSize),
    Cells("unused_90", 0x209, T::kByte, 1, 90),
    Cells("hanging_indent", 0x20A, T::kByte, 1, kCellHangingIndent),
    Cells("text_window_mode_option", 0x20B, T::kByte, 1, kCellTextWindowModeOption),
    Cells("auto_wait_option", 0x20C, T::kByte, 1, kCellAutoWaitOption),
    Cells("centre_speaker_name", 0x20D, T::kByte, 1, kCellCentreSpeakerName),
    Cells("speaker_line_syntax", 0x20E, T::kByte, 1, kCellSpeakerLineSyntax),
    Cells("window_size_mode", 0x20F, T::kByte, 1, kCellWindowSizeMode, "0 free, 1 fixed, 2 only larger"),
    Cells("text_window", 0x210, T::kInt16, 12, kCellGlyphPitch,
          "glyph pitch, line pitch, chars per line, lines, window w h x y, text area w h, text offset x y"),
    Cells("sprite_anchor_mode", 0x228, T::kByte, 1, kCellSpriteAnchorMode),
    Cells("sprite_anchor_scale", 0x229, T::kByte, 1, kCellSpriteAnchorScale),
    Cells("sprite_anchor_top_percent", 0x22A, T::kByte, 1, kCellSpriteAnchorTop, "percent of the game height"),
    Named("face_align_x", 0x22B, T::kByte, 1, [](GameConfig& c, int) { return &c.face.alignX; },
          "0 left, 1 centre, 2 right"),
    Named("face_align_y", 0x22C, T::kByte, 1, [](GameConfig& c, int) { return &c.face.alignY; }),
    Named("face_anchor_x", 0x22D, T::kSByte, 1, [](GameConfig& c, int) { return &c.face.anchorX; }),
    Named("face_anchor_y", 0x22E, T::kSByte, 1, [](GameConfig& c, int) { return &c.face.anchorY; }),
    Named("face_shift_text", 0x22F, T::kByte, 1, [](GameConfig& c, int) { return &c.face.shiftText; }),
    Cells("full_screen_text_window", 0x230, T::kInt16, 12, 29, "as text_window; the 5th to 8th are not used"),
    Named("ruby_size", 0x248, T::kByte, 1, [](GameConfig& c, int) { return &c.rubySize; }, "0 reads as 10"),
    Named("ruby_raise", 0x249, T::kByte, 1, [](GameConfig& c, int) { return &c.rubyRaise; }, "0 reads as 7"),
    Cells("sprite_anchor_offset", 0x24A, T::kInt16, 1, kCellSpriteAnchorOffset),
    Cells("click_wait_option", 0x24C, T::kByte, 1, kCellClickWaitPingPong, "also cell 94"),
    Alias(0x24C, T::kByte, kCellClickWaitOption),
    Cells("click_wait_frames", 0x24D, T::kByte, 1, kCellClickWaitFrames),
    Cells("click_wait_step", 0x24E, T::kByte, 1, kCellClickWaitStep),
    Cells("separate_name_plate", 0x24F, T::kByte, 1, kCellSeparateNamePlate),
    Cells("unused_43", 0x250, T::kInt16, 2, 43),
    Cells("name_plate_offset", 0x254, T::kInt16, 2, 45, "x y"),
    Cells("name_plate", 0x258, T::kInt16, 4, 47, "w h x y"),
    Named("system_menu_option", 0x261, T::kByte, 1, [](GameConfig& c, int) { return &c.systemMenuOption; }),
    Named("settings_toggle_lit", 0x262, T::kByte, 1, [](GameConfig& c, int) { return &c.toggleLitValue; }),
    Cells("heart_glyph", 0x264, T::kByte, 1, kCellHeartOn),
    Cells("sound_slot_mode", 0x265, T::kByte, 1, kCellSoundSlotMode),
    Cells("quick_button_option", 0x266, T::kByte, 1, kCellQuickButtonOption),
    Cells("auto_line_wrap", 0x267, T::kByte, 1, kCellAutoLineWrap),
    Cells("click_wait_position", 0x268, T::kInt16, 2, kCellClickWaitX, "x y"),
    Named("quick_button_zoom_max", 0x26E, T::kByte, 1, [](GameConfig& c, int) { return &c.quickButtonZoomMax; }),
    Cells("quick_buttons_absolute", 0x26F, T::kByte, 1, kCellQuickButtonsAbsolute),
    Cells("quick_button_x", 0x270, T::kInt16, 16, kCellQuickButtonX, "", 4),
    Cells("quick_button_y", 0x272, T::kInt16, 16, kCellQuickButtonY, "", 4),
    Cells("sprite_table_mode", 0x2C0, T::kByte, 1, kCellSpriteTableMode, "0 built in, 1 percent of the width, 2 pixels"),
    Cells("sprite_table", 0x2C2, T::kInt16, 15, kCellSpriteTable, "x of the layouts of 1 to 5 sprites"),
    Named("arrow_parts", 0x688, T::kInt16, 6, [](GameConfig& c, int i) { return &c.arrowParts[i]; },
          "minus x y, plus x y, part w h"),
    // The first byte of region 275's rectangle.
    Alias(0x5B8, T::kByte, kCellLoopSeUsesSeVolume),
    Cells("save_screen_a", 0x5C0, T::kInt16, 14, 113),
    Cells("save_screen_option", 0x5DC, T::kByte, 1, 131),
    Cells("save_thumbnail_size", 0x5E0, T::kInt16, 2, kCellSaveThumbWidth, "w h"),
    Cells("save_screen_b", 0x5E4, T::kInt16, 2, 129),
    Cells("save_screen_c", 0x5E8, T::kInt16, 8, 132),
    Cells("save_slot_columns", 0x5F8, T::kByte, 1, kCellSaveSlotColumns, "0 reads as 2"),
    Cells("save_slot_rows", 0x5F9, T::kByte, 1, kCellSaveSlotRows, "0 reads as 5"),
    Cells("save_page_count", 0x5FA, T::kByte, 1, kCellSavePageCount),
    Cells("auto_save_page", 0x5FB, T::kByte, 1, kCellAutoSavePage),
    Cells("quick_save_page", 0x5FC, T::kByte, 1, kCellQuickSavePage),
    Cells("save_screen_options", 0x5FD, T::kByte, 3, 175),
    Cells("flags_311", 0x600, T::kByte, 6, 311, "the 4th is the movie folder rule"),
    Cells("default_window_alpha", 0x608, T::kByte, 1, kCellDefaultWindowAlpha),
    Cells("default_volumes", 0x609, T::kByte, 5, kCellDefaultVolumes, "master, music, voice, effects, looping effects"),
    Cells("confirm_panel", 0x610, T::kInt16, 4, 197),
    Cells("choice_layout_a", 0x618, T::kInt16, 1, 201),
    Cells("unused_202", 0x61A, T::kInt16, 1, 202),
    Cells("confirm_text_top", 0x61C, T::kInt16, 1, 203),
    Cells("default_screen_mode", 0x620, T::kByte, 1, kCellDefaultScreenMode, "0 window, 1 full screen, 2 maximised"),
    Cells("user_defaults", 0x621, T::kByte, 15, kCellDefaultRightClickAction,
          "right click, voice on click, read colour, skip after choice, wheel, sound inactive, -, tint r g b, "
          "auto speed, text speed, skip style, -, -"),
    Cells("voice_factors", 0x630, T::kByte, 16, kCellVoiceFactors, "0 reads as 256"),
    Cells("save_screen_d", 0x6A0, T::kInt16, 24, 140),
    Cells("save_caption_a", 0x6D0, T::kInt16, 3, 164, "", 4),
    Cells("save_caption_b", 0x6D2, T::kInt16, 3, 167, "", 4),
    Cells("save_caption_option", 0x6DE, T::kByte, 1, 170),
    Cells("save_caption_option_b", 0x6DF, T::kByte, 1, 171, "also cell 172"),
    Alias(0x6DF, T::kByte, 172),
    Cells("save_screen_e", 0x6E0, T::kInt16, 2, 173),
    Cells("text_backlog", 0x700, T::kInt16, 14, 98),
    Cells("text_backlog_option", 0x71C, T::kByte, 1, 112),
    Cells("text_colours", 0x720, T::kInt32, 8, kCellTextColours),
    Cells("key_disabled", 0x740, T::kByte, 6, kCellKeyDisabled),
    Cells("choice_layout_b", 0x750, T::kInt16, 2, 193),
    Cells("choice_option", 0x754, T::kByte, 1, 195),
    Cells("unused_196", 0x755, T::kByte, 1, 196),
    Cells("default_voice_volumes", 0x7E0, T::kByte, 32, kCellDefaultVoiceVolumes),
};

using R = RegionRule;
// Region numbers run on from group to group. In the choice group, each 34-byte entry is a 2-byte
// variable number followed by four 8-byte rectangles, so its 4 entries cover regions 48 to 63 and
// the next group starts at 64.
const RecordRegionGroup kRegionGroups[] = {
    {0x2F8, 8, 32, 0, R::kValid},
    {0x400, 12, 16, 32, R::kValidWithPrefix},
    {0x4C0, 34, 4, 48, R::kValidWithChoiceVariable},
    {0x580, 8, 7, 64, R::kValid},
    {0x3F8, 8, 1, 71, R::kAlways},
    {0x2E0, 8, 1, 72, R::kAlways},
    {0x640, 8, 9, 73, R::kValid},
    {0x548, 8, 7, 82, R::kValid},
    {0x6F0, 8, 2, 228, R::kX1NonZero},
    {0x2E8, 8, 1, 230, R::kX1NonZero},
    {0x760, 8, 2, 231, R::kFirstX1NonZero},
    {0x770, 8, 4, 233, R::kX1NonZero},
    {0x790, 8, 1, 237, R::kX1NonZero},
    {0x798, 8, 2, 238, R::kX1NonZero},
    {0x5B8, 8, 1, 275, R::kX1Positive},
};

// Each choice entry carries this many rectangles; ReadRegions and RegionRecordOffset both depend
// on it.
constexpr int kChoiceRegionsPerGroup = 4;

// The choice group's 4 entries give 16 regions; every other group gives one region per entry.
int RegionsIn(const RecordRegionGroup& g) {
    return g.rule == R::kValidWithChoiceVariable ? g.count * kChoiceRegionsPerGroup : g.count;
}

// Stops at the first zero byte, at size bytes, or at the end of the data, whichever comes first;
// bytes are copied as they are, with no conversion.
std::string ReadText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && offset + i < bytes.size() && bytes[offset + i] != 0; ++i) {
        out += static_cast<char>(bytes[offset + i]);
    }
    return out;
}

// Preset 2 gives 1024 x 768. Any value outside 0 to 3 takes the record's own width and height,
// which CheckGameSize later replaces with 640 x 480 when either side is not 1 to kMaxGameSide.
void ApplyGameSize(GameConfig& c) {
    static constexpr std::array<std::array<int, 2>, 4> kPresets = {{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}}};
    if (c.sizePreset >= 0 && c.sizePreset < static_cast<int>(kPresets.size())) {
        c.gameWidth = kPresets[c.sizePreset][0];
        c.gameHeight = kPresets[c.sizePreset][1];
        return;
    }
    c.gameWidth = c.recordWidth;
    c.gameHeight = c.recordHeight;
}

// Values computed from others or standing in for zero, after the table.
void ApplyDerivedCells(GameConfig& c) {
    auto& cell = c.cells;
    cell[kCellSpriteAnchorTop] = cell[kCellSpriteAnchorTop] * c.gameHeight / 100;
    // Mode 1 gives the sprite table in percent of the width: 50 at a width of 800 becomes 400.
    if (cell[kCellSpriteTableMode] == 1) {
        for (int i = 0; i < 15; ++i) cell[kCellSpriteTable + i] = cell[kCellSpriteTable + i] * c.gameWidth / 100;
    }
    // Each zero here stands for a default, matching the notes in kNumberFields. A record cannot
    // ask for an actual zero in these fields.
    if (c.rubySize == 0) c.rubySize = 10;
    if (c.rubyRaise == 0) c.rubyRaise = 7;
    if (cell[kCellSaveSlotColumns] == 0) cell[kCellSaveSlotColumns] = 2;
    if (cell[kCellSaveSlotRows] == 0) cell[kCellSaveSlotRows] = 5;
    for (int i = 0; i < 16; ++i) {
        if (cell[kCellVoiceFactors + i] == 0) cell[kCellVoiceFactors + i] = 256;
    }
    if (cell[kCellDefaultAutoSpeed] == 0) cell[kCellDefaultAutoSpeed] = 127;
    if (cell[kCellDefaultTextSpeed] == 0) cell[kCellDefaultTextSpeed] = 100;
}

// Four signed 16-bit little-endian values in the order x1, y1, x2, y2; any of them past the data
// reads as 0.
RegionRect ReadRect(std::span<const std::uint8_t> bytes, std::size_t offset) {
    RegionRect r;
    r.x1 = ReadRecordNumber(bytes, offset, T::kInt16);
    r.y1 = ReadRecordNumber(bytes, offset + 2, T::kInt16);
    r.x2 = ReadRecordNumber(bytes, offset + 4, T::kInt16);
    r.y2 = ReadRecordNumber(bytes, offset + 6, T::kInt16);
    return r;
}

// Valid only when every coordinate is positive; a rectangle with any zero or negative corner
// counts as absent.
bool IsValid(const RegionRect& r) { return r.x1 > 0 && r.y1 > 0 && r.x2 > 0 && r.y2 > 0; }

// Kind and popup picture are cleared on every rectangle first, so a region that no group covers
// stays off.
void ReadRegions(std::span<const std::uint8_t> bytes, GameConfig& c) {
    for (auto& r : c.regionRects) {
        r.kind = 0;
        r.popupPicture = 0;
    }
    for (const auto& g : kRegionGroups) {
        for (int i = 0; i < g.count; ++i) {
            std::size_t base = g.offset + static_cast<std::size_t>(g.stride) * i;
            // The variable number is stored per entry in choiceVariableNumbers, indexed by entry.
            // A rectangle only counts when it is valid and its entry's variable is non-zero.
            if (g.rule == R::kValidWithChoiceVariable) {
                std::int32_t variable = ReadRecordNumber(bytes, base, T::kUInt16);
                c.choiceVariableNumbers[i] = variable;
                for (int j = 0; j < kChoiceRegionsPerGroup; ++j) {
                    RegionRect& r = c.regionRects[g.firstRegion + kChoiceRegionsPerGroup * i + j];
                    RegionRect read = ReadRect(bytes, base + 2 + 8 * j);
                    r.x1 = read.x1, r.y1 = read.y1, r.x2 = read.x2, r.y2 = read.y2;
                    r.kind = IsValid(r) && variable != 0 ? 1 : 0;
                }
                continue;
            }
            RegionRect& r = c.regionRects[g.firstRegion + i];
            std::size_t rectAt = base;
            bool textPresent = false;
            // The voice prefix text sits before the rectangle. It is stored upper-cased, and an
            // empty prefix keeps the region off even when its rectangle is valid.
            if (g.rule == R::kValidWithPrefix) {
                std::string prefix = ReadText(bytes, base, kVoicePrefixSize);
                c.characterVoicePrefixes[i] = kit::UpperSjis(prefix);
                textPresent = !prefix.empty();
                rectAt = base + kVoicePrefixSize;
            }
            RegionRect read = ReadRect(bytes, rectAt);
            r.x1 = read.x1, r.y1 = read.y1, r.x2 = read.x2, r.y2 = read.y2;
            bool on = false;
            switch (g.rule) {
                case R::kValid: on = IsValid(r); break;
                case R::kValidWithPrefix: on = IsValid(r) && textPresent; break;
                case R::kAlways: on = true; break;
                case R::kX1NonZero: on = r.x1 != 0; break;
                case R::kX1Positive: on = r.x1 > 0; break;
                // Looks at x1 of the group's first rectangle, so every region of the group goes on
                // or off together.
                case R::kFirstX1NonZero: on = ReadRecordNumber(bytes, g.offset, T::kInt16) != 0; break;
                // Choice groups are handled above and never reach this switch.
                case R::kValidWithChoiceVariable: break;
            }
            r.kind = on ? 1 : 0;
        }
    }
}

}  // namespace

int RecordNumberWidth(RecordNumberType type) { return WidthOf(type); }

bool IsRecordNumberSigned(RecordNumberType type) {
    return type == T::kSByte || type == T::kInt16 || type == T::kInt32;
}

// Little-endian. A read that would run past the data gives 0. Checking offset > size before
// subtracting keeps size - offset from wrapping. Bytes FF FF give -1 as kInt16 and 65535 as
// kUInt16; a single FF gives -1 as kSByte.
std::int32_t ReadRecordNumber(std::span<const std::uint8_t> bytes, std::size_t offset, RecordNumberType type) {
    std::size_t width = WidthOf(type);
    if (offset > bytes.size() || bytes.size() - offset < width) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    switch (type) {
        case T::kByte:
        case T::kUInt16: return static_cast<std::int32_t>(v);
        case T::kSByte: return static_cast<std::int8_t>(v);
        case T::kInt16: return static_cast<std::int16_t>(v);
        case T::kInt32: return static_cast<std::int32_t>(v);
    }
    return 0;
}

std::span<const RecordTextField> GetRecordTextFields() { return kTextFields; }
std::span<const RecordNumberField> GetRecordNumberFields() { return kNumberFields; }
std::span<const RecordRegionGroup> GetRecordRegionGroups() { return kRegionGroups; }

// Gives the offset of a region's rectangle, stepping over the voice prefix where there is one. For
// region 53 in the choice group: index 5 is entry 1, rectangle 1, so 0x4C0 + 34 + 2 + 8 = 0x4EC.
// The first group covering the region wins; no group gives -1.
int RegionRecordOffset(int region) {
    for (const auto& g : kRegionGroups) {
        int index = region - g.firstRegion;
        if (index < 0 || index >= RegionsIn(g)) continue;
        switch (g.rule) {
            case R::kValidWithPrefix: return g.offset + g.stride * index + kVoicePrefixSize;
            case R::kValidWithChoiceVariable:
                return g.offset + g.stride * (index / kChoiceRegionsPerGroup) + 2 + 8 * (index % kChoiceRegionsPerGroup);
            default: return g.offset + g.stride * index;
        }
    }
    return -1;
}

// Only the prefix group is searched, and it gives the entry's start, where the prefix text begins;
// an index outside its count gives -1.
int VoicePrefixRecordOffset(int index) {
    for (const auto& g : kRegionGroups) {
        if (g.rule == R::kValidWithPrefix && index >= 0 && index < g.count) return g.offset + g.stride * index;
    }
    return -1;
}

// Gives the start of a choice entry, where its 2-byte variable number sits; an index outside the
// group's count gives -1.
int ChoiceVariableRecordOffset(int index) {
    for (const auto& g : kRegionGroups) {
        if (g.rule == R::kValidWithChoiceVariable && index >= 0 && index < g.count) return g.offset + g.stride * index;
    }
    return -1;
}

// The first cell field whose span holds the cell wins. For example, kCellQuickButtonY + 2 gives
// 0x272 + 4 * 2 = 0x27A. A cell that no field fills gives -1.
int CellRecordOffset(int cell) {
    for (const auto& f : kNumberFields) {
        if (f.cell >= 0 && cell >= f.cell && cell < f.cell + f.count) return f.offset + f.stride * (cell - f.cell);
    }
    return -1;
}

// Gives the offset of the field's first element, skipping aliases; an unknown name gives -1.
int NamedFieldRecordOffset(std::string_view name) {
    for (const auto& f : kNumberFields) {
        if (!f.alias && name == f.name) return f.offset;
    }
    return -1;
}

// Decodes the record and reports each range correction through ReportScriptMessage, with the
// record's file name in front.
GameConfig DecodeGameConfigRecord(std::span<const std::uint8_t> input) {
    std::vector<ConfigRangeFinding> corrections;
    GameConfig c = DecodeGameConfigRecord(input, corrections);
    for (const ConfigRangeFinding& f : corrections) {
        ReportScriptMessage(kPlainMessage, "_CONFIG.TRN: " + DescribeConfigCorrection(f));
    }
    return c;
}

// Input longer than kGameConfigRecordSize is cut off; shorter input leaves the rest of the block
// as zeros, which then decode as zero or empty values.
GameConfig DecodeGameConfigRecord(std::span<const std::uint8_t> input, std::vector<ConfigRangeFinding>& corrections) {
    std::vector<std::uint8_t> block(kGameConfigRecordSize, 0);
    std::copy_n(input.begin(), std::min(input.size(), block.size()), block.begin());
    std::span<const std::uint8_t> bytes(block);

    GameConfig c;
    for (const auto& f : kTextFields) {
        for (int i = 0; i < f.count; ++i) *f.target(c, i) = ReadText(bytes, f.offset + f.size * i, f.size);
    }
    for (const auto& f : kNumberFields) {
        for (int i = 0; i < f.count; ++i) {
            // The stride is widened before multiplying so that the offset is computed in size_t.
            std::int32_t v = ReadRecordNumber(bytes, f.offset + static_cast<std::size_t>(f.stride) * i, f.type);
            if (f.cell >= 0) c.cells[f.cell + i] = v;
            else *f.named(c, i) = v;
        }
    }
    // Must run before CorrectConfigRanges, whose size and placement checks read gameWidth and
    // gameHeight.
    ApplyGameSize(c);
    corrections = CorrectConfigRanges(c);
    // Follows the corrections, so the derived cells are built from values already brought into
    // range.
    ApplyDerivedCells(c);
    // Reads from the padded block rather than from the input, so every offset the tables name lies
    // within the data.
    ReadRegions(bytes, c);
    return c;
}

}  // namespace tsuzuri
