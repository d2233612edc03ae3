// Decoding of the layout record, pinned against bytes laid out by hand here
// rather than through the record's own tables.
#include "data/configuration_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "kit/sjis.h"

using namespace tsuzuri;

namespace {

struct Put {
    int offset;
    int width;  // bytes, little-endian
    std::int64_t value;
};

// Builds a zero-filled buffer of `size` bytes (4096 by default) and writes each Put's low `width`
// bytes, lowest first. Later puts overwrite earlier ones at the same offset. For example, {0x200,
// 2, 1600} stores 0x40 at 0x200 and 0x06 at 0x201.
std::vector<std::uint8_t> Bytes(const std::vector<Put>& puts, std::size_t size = 4096) {
    std::vector<std::uint8_t> b(size, 0);
    for (const auto& p : puts) {
        for (int i = 0; i < p.width; ++i) {
            // Bytes that would land at or past `size` are dropped, so a value can be cut short on
            // purpose, as the short-file test does. A negative value comes out in two's
            // complement: -5 at width 2 gives FB FF.
            if (p.offset + i < static_cast<int>(size)) b[p.offset + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
        }
    }
    return b;
}

// Copies the text's bytes with no terminator, so a text that fills its field runs straight into
// the next one. The caller must keep offset plus length inside `b`.
void PutText(std::vector<std::uint8_t>& b, int offset, const std::string& text) {
    std::copy(text.begin(), text.end(), b.begin() + offset);
}

// One decoding scenario: the bytes to place, the cells to check with their expected values, and
// the game size the decoder should settle on.
struct CellCase {
    const char* what;
    std::vector<Put> puts;
    std::vector<std::pair<int, std::int32_t>> cells;  // cell, expected
    int width;
    int height;
};

}  // namespace

TEST(ConfigurationRecord, DecodesCellsAndGameSize) {
    // Presets 1 and 3 give fixed sizes (800 x 600 and 1280 x 720) whatever is written at
    // 0x200/0x202. Presets 7 and 9 take the written size. Preset 0 and unusable sizes give 640 x
    // 480. A percent byte is scaled by the final size: 40 at 0x22A is 40% of 600 = 240 in cell
    // 206. With sprite mode 1, 50 becomes 50% of 800 = 400; mode 2 keeps the 50 as pixels. Zero
    // bytes decode to substitutes such as 2, 5, 256, 127 and 100.
    const CellCase cases[] = {
        {"preset 1 wins over the written size", {{0x208, 1, 1}, {0x200, 2, 1600}, {0x202, 2, 900}}, {}, 800, 600},
        {"preset 9 takes the written size", {{0x208, 1, 9}, {0x200, 2, 1600}, {0x202, 2, 900}}, {}, 1600, 900},
        {"preset 0 of an empty record", {}, {}, 640, 480},
        {"preset 3", {{0x208, 1, 3}}, {}, 1280, 720},
        {"an unusable written size falls back", {{0x208, 1, 4}, {0x200, 2, -5}, {0x202, 2, 600}}, {}, 640, 480},
        {"percent of the preset height", {{0x208, 1, 1}, {0x22A, 1, 40}}, {{206, 240}}, 800, 600},
        {"percent of a written height",
         {{0x208, 1, 7}, {0x200, 2, 1000}, {0x202, 2, 500}, {0x22A, 1, 40}},
         {{206, 200}},
         1000,
         500},
        {"sprite table in percent of the width",
         {{0x208, 1, 1}, {0x2C0, 1, 1}, {0x2C2, 2, 50}, {0x2C2 + 28, 2, 25}},
         {{278, 400}, {292, 200}},
         800,
         600},
        {"sprite table in pixels", {{0x208, 1, 1}, {0x2C0, 1, 2}, {0x2C2, 2, 50}}, {{278, 50}}, 800, 600},
        {"substitutes for zero",
         {},
         {{178, 2}, {179, 5}, {262, 256}, {277, 256}, {257, 127}, {258, 100}, {180, 0}},
         640,
         480},
        {"written values beat substitutes",
         {{0x5F8, 1, 3}, {0x5F9, 1, 4}, {0x630, 1, 128}, {0x62B, 1, 60}, {0x62C, 1, 40}},
         {{178, 3}, {179, 4}, {262, 128}, {263, 256}, {257, 60}, {258, 40}},
         640,
         480},
        {"one byte feeds two cells", {{0x24C, 1, 2}, {0x6DF, 1, 9}}, {{85, 2}, {94, 2}, {171, 9}, {172, 9}}, 640, 480},
        {"signed and unsigned widths",
         {{0x210, 2, 0xFFFB}, {0x24A, 2, 0x8000}, {0x720, 4, 0xFF112233}, {0x7E0 + 31, 1, 0xFF}, {0x620, 1, 2}},
         {{17, -5}, {207, -32768}, {183, static_cast<std::int32_t>(0xFF112233u)}, {245, 255}, {246, 2}},
         640,
         480},
        {"strided runs", {{0x270, 2, 11}, {0x272, 2, 12}, {0x270 + 60, 2, 13}, {0x272 + 60, 2, 14}},
         {{53, 11}, {69, 12}, {68, 13}, {84, 14}}, 640, 480},
        {"save captions in their shuffled order",
         {{0x6D0, 2, 1}, {0x6D2, 2, 2}, {0x6D4, 2, 3}, {0x6D6, 2, 4}, {0x6D8, 2, 5}, {0x6DA, 2, 6}},
         {{164, 1}, {167, 2}, {165, 3}, {168, 4}, {166, 5}, {169, 6}},
         640,
         480},
        {"user defaults", {{0x621, 1, 3}, {0x626, 1, 1}, {0x62D, 1, 2}}, {{247, 3}, {252, 1}, {259, 2}}, 640, 480},
    };
    // Some cases ask for an unusable game size, which makes the decoder report it; this keeps
    // those reports quiet.
    SetScriptMessagesQuiet(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case decodes a full 4096-byte record, so bytes it doesn't place read as zero.
        GameConfig config = DecodeGameConfigRecord(Bytes(c.puts));
        EXPECT_EQ(config.gameWidth, c.width);
        EXPECT_EQ(config.gameHeight, c.height);
        for (auto [cell, value] : c.cells) EXPECT_EQ(config.cells[cell], value) << "cell " << cell;
    }
}

TEST(ConfigurationRecord, DecodesNamedFields) {
    // 0xF6 at 0x22D reads as a signed byte (-10), while 0x7F stays 127. The 2-byte runs read
    // 0xFFFE signed (-2) for the arrow parts, but 0xFFFF unsigned (65535) for the loop positions.
    // 0x692 is 0x688 + 10, so arrow part 5 is five 2-byte steps in. Loop position 31 sits at 0x180
    // + 62, the last of 32 two-byte entries.
    auto b = Bytes({{0x22B, 1, 2},
                    {0x22C, 1, 1},
                    {0x22D, 1, 0xF6},
                    {0x22E, 1, 0x7F},
                    {0x22F, 1, 1},
                    {0x249, 1, 3},
                    {0x261, 1, 4},
                    {0x262, 1, 1},
                    {0x26E, 1, 50},
                    {0x688, 2, 0xFFFE},
                    {0x692, 2, 16},
                    {0x180, 2, 0xFFFF},
                    {0x180 + 62, 2, 44100}});
    GameConfig c = DecodeGameConfigRecord(b);
    EXPECT_EQ(c.face.alignX, 2);
    EXPECT_EQ(c.face.alignY, 1);
    EXPECT_EQ(c.face.anchorX, -10);
    EXPECT_EQ(c.face.anchorY, 127);
    EXPECT_EQ(c.face.shiftText, 1);
    // Nothing decoded from this record gives a ruby size, so its zero is replaced by 10.
    EXPECT_EQ(c.rubySize, 10);  // 0 stands for 10
    EXPECT_EQ(c.rubyRaise, 3);
    EXPECT_EQ(c.systemMenuOption, 4);
    EXPECT_EQ(c.toggleLitValue, 1);
    EXPECT_EQ(c.quickButtonZoomMax, 50);
    EXPECT_EQ(c.arrowParts[0], -2);
    EXPECT_EQ(c.arrowParts[5], 16);
    EXPECT_EQ(c.bgmLoopPositions[0], 65535);
    EXPECT_EQ(c.bgmLoopPositions[31], 44100);
}

// The title occupies 0x000-0x03F, the caption starts at 0x040, the key at 0x080, and player names
// are 16 bytes apart with name 1 at 0x0D0 and name 3 at 0x0F0. A text stops at its first zero byte
// or at the end of its field, whichever comes first.
TEST(ConfigurationRecord, TextsEndAtZeroOrAtTheirField) {
    auto b = Bytes({});
    PutText(b, 0x000, std::string(64, 'T'));  // fills the field, no terminator
    PutText(b, 0x040, kit::Sj("窓題"));
    PutText(b, 0x080, "KEY");
    PutText(b, 0x0D0, kit::Sj("花子"));
    // The name is four Shift-JIS bytes, so 0x0D0 + 4 stays zero and ends it; the 'x' one byte
    // later must not show up.
    b[0x0D0 + 5] = 'x';  // after the terminator: not part of the name
    PutText(b, 0x0F0, std::string(16, 'N'));
    GameConfig c = DecodeGameConfigRecord(b);
    EXPECT_EQ(c.gameTitle, std::string(64, 'T'));  // does not run into the caption
    EXPECT_EQ(c.windowCaption, kit::Sj("窓題"));
    EXPECT_EQ(c.registryKeyName, "KEY");
    EXPECT_EQ(c.registrySectionName, "");
    EXPECT_EQ(c.defaultPlayerNames[0], "");
    EXPECT_EQ(c.defaultPlayerNames[1], kit::Sj("花子"));
    EXPECT_EQ(c.defaultPlayerNames[3], std::string(16, 'N'));
}

// The short file is 0x203 bytes, so its height loses the high byte 0x02 and reads 0x58. The width
// survives whole as 800. The preset at 0x208 lies beyond the end and reads 0, which gives 640 x
// 480 and the cell 178 substitute 2.
TEST(ConfigurationRecord, ShortAndLongFilesReadAsOneBlock) {
    // A file cut inside a number: the missing byte reads as 0, and so does
    // the preset beyond the end.
    auto shortFile = Bytes({{0x200, 2, 0x0320}, {0x202, 2, 0x0258}}, 0x203);
    GameConfig s = DecodeGameConfigRecord(shortFile);
    EXPECT_EQ(s.recordWidth, 800);
    EXPECT_EQ(s.recordHeight, 0x58);
    EXPECT_EQ(s.gameWidth, 640);
    EXPECT_EQ(s.cells[178], 2);

    // Bytes beyond 4096 are ignored: the 0xFF at 4096 changes nothing, and cell 16 still reads 20
    // from 0x206.
    auto longFile = Bytes({{0x206, 1, 20}}, 5000);
    longFile[4096] = 0xFF;
    EXPECT_EQ(DecodeGameConfigRecord(longFile).cells[16], 20);
    // An empty vector decodes like an all-zero record.
    EXPECT_EQ(DecodeGameConfigRecord({}).gameWidth, 640);
}

namespace {

struct RegionCase {
    const char* what;
    std::vector<Put> puts;
    int region;
    int kind;
};

// A rectangle's four int16 values at an offset.
std::vector<Put> Rect(int offset, int x1, int y1, int x2, int y2) {
    // Each value takes two bytes in x1, y1, x2, y2 order, so one rectangle spans 8 bytes.
    return {{offset, 2, x1}, {offset + 2, 2, y1}, {offset + 4, 2, x2}, {offset + 6, 2, y2}};
}

// Takes `a` by value so it can append to its own copy and return it.
std::vector<Put> Join(std::vector<Put> a, const std::vector<Put>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ConfigurationRecord, RegionKindsFollowTheirRules) {
    // Plain regions (3 at 0x2F8 + 24, 64 at 0x580) are kind 1 only when no coordinate is zero or
    // negative. Voice regions (12-byte groups from 0x400, rect after a 4-byte prefix) also need a
    // non-zero prefix byte. Choice regions (34-byte groups from 0x4C0, 2-byte variable then four
    // rects) need a non-zero variable. Regions 71 and 72 are always 1. Regions 229 and 230 are 1
    // when x1 is non-zero; region 275 only when x1 is above zero. Region 232 follows x1 at 0x760
    // alone, so 0x768 doesn't count. Region 89 has no bytes and stays 0.
    const RegionCase cases[] = {
        {"valid", Rect(0x2F8 + 8 * 3, 1, 2, 30, 40), 3, 1},
        {"a zero coordinate", Rect(0x2F8 + 8 * 3, 1, 2, 30, 0), 3, 0},
        {"a negative coordinate", Rect(0x580, -1, 2, 30, 40), 64, 0},
        {"last of a group", Rect(0x640 + 8 * 8, 5, 5, 9, 9), 81, 1},
        {"valid with a prefix", Join(Rect(0x400 + 12 * 2 + 4, 1, 1, 9, 9), {{0x400 + 24, 1, 'a'}}), 34, 1},
        {"valid without a prefix", Rect(0x400 + 12 * 2 + 4, 1, 1, 9, 9), 34, 0},
        {"choice with a variable", Join(Rect(0x4C0 + 34 + 2 + 8 * 3, 1, 1, 9, 9), {{0x4C0 + 34, 2, 1000}}), 55, 1},
        {"choice without a variable", Rect(0x4C0 + 34 + 2 + 8 * 3, 1, 1, 9, 9), 55, 0},
        {"always, even when empty", {}, 71, 1},
        {"always, the other one", {}, 72, 1},
        {"x1 not zero, negative", Rect(0x6F8, -3, 0, 0, 0), 229, 1},
        {"x1 zero", Rect(0x2E8, 0, 5, 5, 5), 230, 0},
        {"the group's first x1 decides", Rect(0x760, 4, 0, 0, 0), 232, 1},
        {"the group's first x1 decides, zero", Rect(0x768, 4, 4, 4, 4), 232, 0},
        {"x1 above zero", Rect(0x5B8, 300, 0, 0, 0), 275, 1},
        {"x1 below zero", Rect(0x5B8, -1, 0, 0, 0), 275, 0},
        {"a region the record does not hold", {}, 89, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameConfig config = DecodeGameConfigRecord(Bytes(c.puts));
        EXPECT_EQ(config.regionRects[c.region].kind, c.kind);
    }
}

TEST(ConfigurationRecord, RegionsCarryTheirRectanglesPrefixesAndVariables) {
    // Region 48 + 4*3 + 1 = 61 is the second rect of choice group 3, at 0x4C0 + 34*3 + 2 + 8.
    // Region 47 is the rect of voice group 15, after its 4-byte prefix.
    auto b = Bytes(Join(Join(Rect(0x4C0 + 34 * 3 + 2 + 8, 10, 20, 30, 40), {{0x4C0 + 34 * 3, 2, 0xFFFF}}),
                        Join(Rect(0x400 + 12 * 15 + 4, 1, 2, 3, 4), Rect(0x5B8, 0x012C, 7, 8, 9))));
    // The four letters fill the prefix field exactly, with no terminator before the rectangle that
    // follows.
    PutText(b, 0x400 + 12 * 15, "abcd");  // fills its four bytes
    PutText(b, 0x400, kit::Sj("ぁx"));
    GameConfig c = DecodeGameConfigRecord(b);
    const RegionRect& r = c.regionRects[48 + 4 * 3 + 1];
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y2, 40);
    EXPECT_EQ(r.kind, 1);
    // The choice variable reads unsigned, so 0xFFFF is 65535, not -1.
    EXPECT_EQ(c.choiceVariableNumbers[3], 65535);
    EXPECT_EQ(c.characterVoicePrefixes[15], "ABCD");
    EXPECT_EQ(c.characterVoicePrefixes[0], kit::Sj("ぁX"));  // only single-byte letters change
    EXPECT_EQ(c.characterVoicePrefixes[1], "");
    EXPECT_EQ(c.regionRects[47].x2, 3);
    // Region 275 and the volume-swap flag share the byte at 0x5B8.
    EXPECT_EQ(c.regionRects[275].x1, 300);
    // 0x012C puts 0x2C in the low byte at 0x5B8, which the flag cell reads. The whole word, 300,
    // becomes region 275's x1.
    EXPECT_EQ(c.cells[kCellLoopSeUsesSeVolume], 0x2C);
    EXPECT_EQ(c.regionRects[275].popupPicture, 0);
}

TEST(ConfigurationRecord, OffsetsOfIndexedPlaces) {
    // Offsets follow the group layouts above. Region 33 is voice group 1's rect, and region 59 =
    // 48 + 4*2 + 3 is choice group 2's fourth rect. Region 239 lies at 0x7A0. Regions with no
    // bytes (89), indices outside 0-299, voice prefix 16 and choice variable -1 all give -1.
    EXPECT_EQ(RegionRecordOffset(0), 0x2F8);
    EXPECT_EQ(RegionRecordOffset(33), 0x400 + 12 + 4);
    EXPECT_EQ(RegionRecordOffset(48 + 4 * 2 + 3), 0x4C2 + 34 * 2 + 24);
    EXPECT_EQ(RegionRecordOffset(239), 0x7A0);
    EXPECT_EQ(RegionRecordOffset(89), -1);
    EXPECT_EQ(RegionRecordOffset(300), -1);
    EXPECT_EQ(VoicePrefixRecordOffset(15), 0x400 + 12 * 15);
    EXPECT_EQ(VoicePrefixRecordOffset(16), -1);
    EXPECT_EQ(ChoiceVariableRecordOffset(3), 0x4C0 + 34 * 3);
    EXPECT_EQ(ChoiceVariableRecordOffset(-1), -1);
}
