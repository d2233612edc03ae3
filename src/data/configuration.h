// LoadConfiguration: the registry values, the data folder and the layout
// record, read once before the window exists. Also the registry keys and the
// other settings that start-up reads from them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/game_config.h"
#include "data/configuration_ranges.h"
#include "kit/registry.h"

namespace tsuzuri {

// Engine-wide registry values (developer switches).
inline constexpr std::string_view kEngineSettingsKey = "Software\\Fenwater";
inline constexpr std::string_view kEngineSettingsSection = "TARN";

// The data sub-folder (UTF-8 here; Shift-JIS where it is used).
inline constexpr std::string_view kDataFolderUtf8 = "オストルDL";
inline constexpr std::string_view kConfigRecordFile = "_CONFIG.TRN";

// "Software\" followed by the record's registry key name.
std::string GameSettingsKey();
const std::string& GameSettingsSection();
int ReadGameRegistryInt(std::string_view name, int defaultValue);
std::string ReadGameRegistryText(std::string_view name, std::string_view defaultValue);
bool WriteGameRegistryInt(std::string_view name, int value);
bool WriteGameRegistryText(std::string_view name, std::string_view value);
// Several values in one rewrite of the registry file.
bool WriteGameRegistryValues(std::span<const kit::RegistryValue> values);

// The size of the screen the player asked for in full screen; width 0 lets
// the engine choose.
struct FullScreenSize {
    int width = 0;
    int height = 0;
};

// A glyph of the message font is drawn as a cell this much wider and higher
// than the font size: room for its outline and its place on the line.
inline constexpr int kGlyphCellExtraWidth = 12;
inline constexpr int kGlyphCellExtraHeight = 22;

// The message font: size in pixels, the glyph cell of the atlas and the
// registry's choices. The default face is chosen at start-up.
struct FontSettings {
    int size = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int bytesPerGlyph = 0;
    int primitive = 0;      // FONT_PRIMITIVE: plain text output
    std::string faceName;   // FONT_NAME; empty: the default face
    std::string defaultFace;
    int adjust = 0;         // FONT_ADJ
    int yAdjust = 0;        // FONT_Y_ADJ
    int bold = 0;           // FONT_BOLD
};

void SetFontSize(FontSettings& font, int size);

// Developer switches from the engine-wide key.
struct DebugSettings {
    std::string editorCommand;  // dbg_editor; nothing uses it
    int paneLayout = 3;         // 0 right and below, 1 right, 2 below, 3 none
    int paneWidth = 400;
    int paneHeight = 250;
    std::uint32_t output = 0;   // dbg_output
    // The 32 switches of dbg_output from the low bit up, in runs of 9, 9, 9,
    // 3, 1 and 1; each run's bits from its first switch.
    std::array<std::uint32_t, 6> traceRuns{};
    bool anyThirdRunSwitch = false;
};

// Splits dbg_output into its runs.
void SplitDebugOutput(DebugSettings& debug);

// Everything LoadConfiguration fills besides GameConfig and EngineRuntime.
struct ConfigurationState {
    int screenMode = 0;  // ScreenMode: 0 window, 1 full screen, 2 maximised
    FullScreenSize fullScreenSize;
    std::string discDirectory;  // CDDir
    std::array<std::string, kPlayerNameCount> playerNames;  // PlayerNames
    FontSettings fontSettings;
    DebugSettings debugSettings;
    int graphicsWidth = 0;
    int graphicsHeight = 0;
    int soundWhenInactive = 0;  // SOUND_GLOBAL, UserConfiguration word 57
    int movieType = 0;          // MOVIE_TYPE, UserConfiguration word 52
    int animSafe = 3;           // ANIM_SAFE: tens of ms around a movie restart
    int animType = 1;
    std::string gameSetDir;     // GAME_SET_DIR, always "自動" after loading
    // True while the player's settings are defaults because no whole system
    // data file was read (missing or damaged); the reader of that file
    // clears it. A setting of 0 read from the file is the player's own and
    // no definition default replaces it.
    bool systemDataDefaulted = true;
};

ConfigurationState& GetConfigurationState();

// Runs first of all: the engine-wide values, the change into the data folder,
// the layout record and the per-game values. Returns true when the program
// must end (no layout record), else false.
bool LoadConfiguration();

// The graphics size for a debug pane layout (3: the game size).
void ComputeGraphicsSize(const GameConfig& config, const DebugSettings& debug, int& width, int& height);

// The UserConfiguration words whose defaults the record gives (right-click
// action, voice on click, read-text colour, skip after choice, wheel, sound
// while inactive, window alpha and tint, auto and text speed, skip style).
// Words it does not name are left as they are.
void FillUserConfigurationDefaults(const GameConfig& config, std::span<std::int32_t, kUserConfigurationWordCount> words);
// The defaults, then the two words that the registry holds over them
// (SOUND_GLOBAL and MOVIE_TYPE): the words as LoadConfiguration leaves them.
void FillUserConfigurationAtStart(const GameConfig& config, const ConfigurationState& state,
                                  std::span<std::int32_t, kUserConfigurationWordCount> words);

// True when any of the names differs from its default.
bool PlayerNamesDiffer(const std::array<std::string, kPlayerNameCount>& names,
                       const std::array<std::string, kPlayerNameCount>& defaults);

}  // namespace tsuzuri
