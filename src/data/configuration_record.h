// The layout record _CONFIG.TRN: 4096 bytes, little-endian numbers and
// Shift-JIS texts at fixed places. The places are tables, shared by the
// decoder here and by the configuration tool that writes and prints records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_config.h"
#include "data/configuration_ranges.h"

namespace tsuzuri {

enum class RecordNumberType : std::uint8_t { kByte, kSByte, kUInt16, kInt16, kInt32 };

int RecordNumberWidth(RecordNumberType type);
bool IsRecordNumberSigned(RecordNumberType type);
// Reads one number of the type at offset; 0 past the end of the bytes.
std::int32_t ReadRecordNumber(std::span<const std::uint8_t> bytes, std::size_t offset, RecordNumberType type);

// A run of count numbers of one type, stride bytes apart. Each lands in the
// cells from `cell` on, or, for a named field (cell -1), where `named` says.
struct RecordNumberField {
    const char* name;  // its name in the tool's text form
    std::uint16_t offset;
    RecordNumberType type;
    std::uint8_t count;
    std::uint8_t stride;
    std::int16_t cell;
    std::int32_t* (*named)(GameConfig& config, int index);
    // Another field reads the same bytes; the text form leaves this one out.
    bool alias;
    const char* note;  // what the values mean, for the text form
};

// count texts of size bytes each, back to back; a text ends at its first 0
// byte or at the end of its field.
struct RecordTextField {
    const char* name;
    std::uint16_t offset;
    std::uint16_t size;
    std::uint8_t count;
    std::string* (*target)(GameConfig& config, int index);
};

// How a region's kind is decided when it is read.
enum class RegionRule : std::uint8_t {
    kValid,                    // all four coordinates above 0
    kValidWithPrefix,          // valid and its 4-byte voice prefix not empty
    kValidWithChoiceVariable,  // valid and its group's variable number not 0
    kAlways,
    kX1NonZero,
    kX1Positive,
    kFirstX1NonZero,  // the group's first region's x1 is not 0 (all of the group)
};

// count regions from firstRegion on, stride bytes apart. Prefix groups hold
// four text bytes before the rectangle; choice groups hold a uint16 variable
// number followed by four rectangles, so one group entry is four regions.
struct RecordRegionGroup {
    std::uint16_t offset;
    std::uint8_t stride;
    std::uint8_t count;
    std::int16_t firstRegion;
    RegionRule rule;
};

std::span<const RecordTextField> GetRecordTextFields();
std::span<const RecordNumberField> GetRecordNumberFields();
std::span<const RecordRegionGroup> GetRecordRegionGroups();

// Byte offset of a region's rectangle, of a voice prefix and of a choice
// variable number in the record; -1 for a number that has no place there.
int RegionRecordOffset(int region);
int VoicePrefixRecordOffset(int index);
int ChoiceVariableRecordOffset(int index);
constexpr int kVoicePrefixSize = 4;
// Byte offset of the number a cell or a named number field is read from; -1
// for one the record does not hold.
int CellRecordOffset(int cell);
int NamedFieldRecordOffset(std::string_view name);

// Decodes a record. Bytes past 4096 are ignored and a shorter record reads as
// zero-filled. Fills every cell and named field, applies the size preset and
// the corrections of the table of ranges before the values derived from the
// game size, the substitutes for zero values, and the regions with their
// kinds. Does not touch the registry. The first form reports each
// correction; the second hands them to the caller instead.
GameConfig DecodeGameConfigRecord(std::span<const std::uint8_t> bytes);
GameConfig DecodeGameConfigRecord(std::span<const std::uint8_t> bytes, std::vector<ConfigRangeFinding>& corrections);

}  // namespace tsuzuri
