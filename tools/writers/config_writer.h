// The readable text form of the layout record _CONFIG.TRN, for game authors,
// the tests and the demo build. One assignment per line, "#" starts a
// comment:
//
//   title = "ゲーム"                 text fields, UTF-8 in quotes
//   player_name 2 = "花子"            indexed texts (player names 1 to 4)
//   size_preset = 1                  named numbers
//   text_window = 24 32 ...          runs: every value of the run
//   cell 17 = 24                     any record cell by number
//   region 5 = 10 20 110 60          a region's x1 y1 x2 y2
//   voice_prefix 0 = "AY"            character voice prefixes 0 to 15
//   choice_variable 0 = 1000         the four choice variable numbers
//   raw 0x100 = 41 42 00             bytes in hexadecimal, at an offset
//
// Inside quotes, \" and \\ stand for themselves and \xNN for one byte of the
// Shift-JIS text. Lines apply in order onto a zero-filled record; numbers are
// decimal or 0x hexadecimal. A text that writes no default_volumes gets
// 255 200 255 220 180 (master, music, voice, effects, looping effects), so
// that its sound is heard; write them to set other levels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri::tools {

// Builds a 4096-byte record from the text form. On bad lines returns false
// and says, one line each, which lines and why in error; record is then
// of no use. byteLines, when given, gets for each byte of the record the
// line (from 1) that last wrote it, 0 for none.
bool ParseConfigText(std::string_view text, std::vector<std::uint8_t>& record, std::string& error,
                     std::vector<std::size_t>* byteLines = nullptr);

// What write says about a record before it writes it, by the engine's table
// of ranges (data/configuration_ranges.h): refusals, values that cannot
// work, after which the record is not to be written; and warnings, values
// the engine's start corrects into ones that work. Each reads
// "FILE(LINE): FIELD: the value and its range; what to do", LINE the last
// line that wrote the value (left out when no line did).
struct ConfigCheck {
    std::vector<std::string> refusals;
    std::vector<std::string> warnings;
};
ConfigCheck CheckConfigRecord(std::span<const std::uint8_t> record, std::span<const std::size_t> byteLines,
                              std::string_view fileName);

// What a file plainly is when it is no configuration record ("a PNG
// picture", "a text file", ...); empty when it may be one.
std::string ForeignRecordKind(std::span<const std::uint8_t> bytes);

// Prints a record (a shorter one reads as zero-filled) in the text form.
// Parsing the result gives the record's 4096 bytes back exactly: bytes that
// no field shows are printed as raw lines.
std::string PrintConfigRecord(std::span<const std::uint8_t> record);

}  // namespace tsuzuri::tools
