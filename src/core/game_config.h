// GameConfig: the per-title configuration decoded from the game's layout
// record (_CONFIG.TRN). Most values are 32-bit cells addressed by number,
// because every subsystem refers to them that way; the rest are named fields.
// The record's layout and the decoding live in engine/configuration_record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsuzuri {

constexpr std::size_t kGameConfigRecordSize = 4096;
constexpr int kGameConfigCellCount = 512;
constexpr int kRegionRectCount = 300;
constexpr int kCharacterVoicePrefixCount = 16;
constexpr int kChoiceVariableCount = 4;
constexpr int kBgmLoopPositionCount = 32;
constexpr int kPlayerNameCount = 4;
constexpr int kUserConfigurationWordCount = 100;

// Cells that several subsystems name. The others are addressed by number
// where they are used.
enum GameConfigCell : int {
    kCellDefaultFace = 14,         // 0 mincho, 1 gothic
    kCellPreferMeiryo = 15,
    kCellFontSize = 16,            // message font size before FONT_ADJ
    kCellGlyphPitch = 17,
    kCellLinePitch = 18,
    kCellCharsPerLine = 19,
    kCellLineCount = 20,
    kCellWindowWidth = 21,
    kCellWindowHeight = 22,
    kCellWindowX = 23,
    kCellWindowY = 24,
    kCellTextAreaWidth = 25,
    kCellTextAreaHeight = 26,
    kCellTextOffsetX = 27,
    kCellTextOffsetY = 28,
    kCellSeparateNamePlate = 41,
    kCellCentreSpeakerName = 42,
    kCellNameBoxX = 49,            // the name box inside the plate, or on the window
    kCellNameBoxY = 50,
    kCellSpeakerLineSyntax = 51,
    kCellQuickButtonsAbsolute = 52,
    kCellQuickButtonX = 53,        // 16 cells
    kCellQuickButtonY = 69,        // 16 cells
    kCellClickWaitPingPong = 85,
    kCellClickWaitFrames = 86,
    kCellClickWaitStep = 87,
    kCellClickWaitX = 88,
    kCellClickWaitY = 89,
    kCellHangingIndent = 91,
    kCellTextWindowModeOption = 92,
    kCellAutoWaitOption = 93,
    kCellClickWaitOption = 94,
    kCellWindowSizeMode = 95,      // 0 free, 1 fixed, 2 only enlargements
    kCellAutoLineWrap = 97,
    kCellSaveThumbWidth = 127,
    kCellSaveThumbHeight = 128,
    kCellSaveSlotColumns = 178,
    kCellSaveSlotRows = 179,
    kCellSavePageCount = 180,
    kCellAutoSavePage = 181,
    kCellQuickSavePage = 182,
    kCellTextColours = 183,        // 8 cells
    kCellHeartOn = 191,
    kCellHeartLoaded = 192,        // 1 when the heart picture is available
    kCellSpriteAnchorMode = 204,
    kCellSpriteAnchorScale = 205,
    kCellSpriteAnchorTop = 206,
    kCellSpriteAnchorOffset = 207,
    kCellDefaultWindowAlpha = 208,
    kCellDefaultVolumes = 209,     // 5 cells
    kCellDefaultVoiceVolumes = 214,  // 32 cells
    kCellDefaultScreenMode = 246,
    kCellDefaultRightClickAction = 247,
    kCellDefaultVoiceContinues = 248,
    kCellDefaultReadTextColour = 249,
    kCellDefaultSkipAfterChoice = 250,
    kCellDefaultWheelBacklog = 251,
    kCellDefaultSoundWhenInactive = 252,
    kCellDefaultTintRed = 254,
    kCellDefaultTintGreen = 255,
    kCellDefaultTintBlue = 256,
    kCellDefaultAutoSpeed = 257,
    kCellDefaultTextSpeed = 258,
    kCellDefaultSkipStyle = 259,
    kCellVoiceFactors = 262,       // 16 cells
    kCellSpriteTable = 278,        // 15 cells
    kCellSpriteTableMode = 293,
    kCellKeyDisabled = 294,        // 6 cells
    kCellLoopSeUsesSeVolume = 310,
    kCellMovieFolderRule = 314,
    kCellQuickButtonOption = 455,
    kCellSoundSlotMode = 465,
};

// A hit rectangle of the settings screen and other screens (x1, y1
// inclusive, x2, y2 exclusive) with its kind and optional pop-up picture.
struct RegionRect {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    std::int32_t kind = 0;          // 0 none, 1 plain, 2 and 3 sliders with arrows
    std::int32_t popupPicture = 0;  // CFG_OM number, 0 none
    std::int32_t popupX = 0;
    std::int32_t popupY = 0;
};

// Placement of the face picture beside the message text.
struct FaceSettings {
    std::int32_t alignX = 0;  // 0 left, 1 centre, 2 right
    std::int32_t alignY = 0;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t shiftText = 0;  // the text moves right by the face width
};

struct GameConfig {
    std::array<std::int32_t, kGameConfigCellCount> cells{};

    // Texts are Shift-JIS.
    std::string gameTitle;
    std::string windowCaption;
    std::string registryKeyName;      // empty in the record: the game title
    std::string registrySectionName;  // empty in the record: the caption
    std::array<std::string, kPlayerNameCount> defaultPlayerNames;

    // The game size after the size preset; recordWidth and recordHeight are
    // the size written in the record, used when the preset asks for it.
    std::int32_t gameWidth = 0;
    std::int32_t gameHeight = 0;
    std::int32_t sizePreset = 0;
    std::int32_t recordWidth = 0;
    std::int32_t recordHeight = 0;

    FaceSettings face;
    std::int32_t rubySize = 10;
    std::int32_t rubyRaise = 7;
    std::int32_t systemMenuOption = 0;
    std::int32_t toggleLitValue = 0;  // the settings screen's option byte
    std::int32_t quickButtonZoomMax = 0;
    // Minus part x, y and plus part x, y offsets, then part width, height.
    std::array<std::int32_t, 6> arrowParts{};

    std::array<RegionRect, kRegionRectCount> regionRects{};
    std::array<std::string, kCharacterVoicePrefixCount> characterVoicePrefixes;  // upper-cased
    std::array<std::int32_t, kChoiceVariableCount> choiceVariableNumbers{};
    // Loop position of music number n at index n - 1.
    std::array<std::int32_t, kBgmLoopPositionCount> bgmLoopPositions{};

    // Cell n, or 0 for a number outside the table (a script or definition
    // line may name any number).
    std::int32_t Cell(int n) const { return n >= 0 && n < kGameConfigCellCount ? cells[n] : 0; }
};

// The one configuration of the running game.
GameConfig& GetGameConfig();

}  // namespace tsuzuri
