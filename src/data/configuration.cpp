/*
 * Resets the shared ConfigurationState, moves into the data folder and decodes the layout record
 * into GameConfig, reporting any range corrections. It then reads the engine-wide and per-game
 * registry values, checking some of them against the record, and fills the script's
 * UserConfiguration words and the names-changed engine flag. The per-game helpers build their key
 * from GameConfig on every call, so they read the game's own key only once LoadConfiguration has
 * set the key and section names. Everything runs once, in a fixed order, and later steps rely on
 * the fields that earlier steps filled.
 */
#include "data/configuration.h"

#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration_record.h"
#include "data/heart_picture.h"
#include "kit/files.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/system.h"

namespace tsuzuri {

// The spans below are sized by kUserConfigurationWordCount; the build fails if it differs from
// kUserConfigurationCount.
static_assert(kUserConfigurationWordCount == kUserConfigurationCount);

namespace {

void Report(const std::string& text) { ReportScriptMessage(kPlainMessage, text); }

int ReadEngineInt(std::string_view name, int defaultValue) {
    return kit::ReadRegistryInt(kEngineSettingsKey, kEngineSettingsSection, name, defaultValue);
}

// Reads the record as a zero-filled block; false when the file is missing.
// filled: how many bytes the file gave.
bool ReadConfigRecord(std::vector<std::uint8_t>& block, std::size_t& filled) {
    // Reset first, so a missing file leaves filled at 0.
    filled = 0;
    int file = kit::OpenRawFile(kConfigRecordFile);
    if (file < 0) return false;
    // The block is zero-filled to the full record size, so fields past a short file's end read as
    // zero and ReportRecordProblems can describe them.
    block.assign(kGameConfigRecordSize, 0);
    // A read may return fewer bytes than asked, so this loops until the block is full or a read
    // gives 0 or less; bytes past the record's size are never read.
    while (filled < block.size()) {
        std::int64_t got = kit::ReadRawFile(file, block.data() + filled, static_cast<std::int64_t>(block.size() - filled));
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    kit::CloseRawFile(file);
    return true;
}

void ReadDebugSettings(DebugSettings& debug) {
    // These defaults are used when the engine key lacks a value; LoadConfiguration overwrites
    // paneLayout with 3 afterwards.
    debug.editorCommand = kit::ReadRegistryText(kEngineSettingsKey, kEngineSettingsSection, "dbg_editor", "xdg-open");
    debug.paneLayout = ReadEngineInt("dbg_type", 0);
    debug.paneWidth = ReadEngineInt("dbg_width", 400);
    debug.paneHeight = ReadEngineInt("dbg_height", 250);
    debug.output = static_cast<std::uint32_t>(ReadEngineInt("dbg_output", 0));
    SplitDebugOutput(debug);
}

// "CFG_SCR" outside the three modes reads as the record's default (one of
// them: the table of ranges saw to it).
int ReadScreenMode(const GameConfig& config) {
    const int fallback = config.cells[kCellDefaultScreenMode];
    // The record's default is passed as the registry default too, so a missing CFG_SCR gives the
    // fallback without a report.
    int mode = ReadGameRegistryInt("CFG_SCR", fallback);
    if (mode < 0 || mode > 2) {
        Report("CFG_SCR " + std::to_string(mode) + " is not a screen mode; using " + std::to_string(fallback));
        mode = fallback;
    }
    return mode;
}

// A full-screen size must cover the game; anything else lets the engine choose.
FullScreenSize ReadFullScreenSize(const GameConfig& config) {
    FullScreenSize size{ReadGameRegistryInt("FS_X", 0), ReadGameRegistryInt("FS_Y", 0)};
    // Both sides 0 means no request. For a 1280 x 720 game, 1280 x 720 is kept, while 1024 x 768
    // is refused for being too narrow and gives {}.
    if (size.width == 0 && size.height == 0) return size;
    constexpr int kMaxScreenSide = 2 * kMaxGameSide;
    if (size.width < config.gameWidth || size.height < config.gameHeight || size.width > kMaxScreenSide ||
        size.height > kMaxScreenSide) {
        Report("FS_X, FS_Y " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " do not cover the game; the full-screen size is chosen");
        return {};
    }
    return size;
}

// The record's font size is within range already (the table of ranges saw
// to it); only an adjustment that spoils it is dropped.
void ReadFontSettings(const GameConfig& config, FontSettings& font) {
    font.primitive = ReadGameRegistryInt("FONT_PRIMITIVE", 0);
    font.faceName = ReadGameRegistryText("FONT_NAME", "");
    font.bold = ReadGameRegistryInt("FONT_BOLD", 0);
    font.adjust = ReadGameRegistryInt("FONT_ADJ", 0);
    font.yAdjust = ReadGameRegistryInt("FONT_Y_ADJ", 0);
    const int base = config.cells[kCellFontSize];
    // Widened before adding so a huge registry value cannot overflow.
    const long long adjusted = static_cast<long long>(base) + font.adjust;
    // Example: a base of 24 with FONT_ADJ -30 gives -6, so the adjustment becomes 0 and the font
    // size stays 24.
    if (adjusted < 1 || adjusted > kMaxMessageFontSize) {
        Report("FONT_ADJ " + std::to_string(font.adjust) + " makes the font size " + std::to_string(adjusted) +
               "; using 0");
        font.adjust = 0;
    }
    SetFontSize(font, base + font.adjust);
}

// A short record is said once, with the corrections its missing fields
// needed; a full one reports each correction by itself.
void ReportRecordProblems(std::size_t filled, const std::vector<ConfigRangeFinding>& corrections) {
    const std::string file(kConfigRecordFile);
    // filled 0 gives the "empty" text; a partial file names the byte where the zeroed fields
    // start. Either way, the corrections are appended to one report.
    if (filled < kGameConfigRecordSize) {
        std::string text = filled == 0 ? file + " is empty: every field reads as zero"
                                       : file + " is " + std::to_string(filled) + " bytes, not " +
                                             std::to_string(kGameConfigRecordSize) + ": the fields past byte " +
                                             std::to_string(filled) + " read as zero";
        for (const ConfigRangeFinding& f : corrections) text += "; " + DescribeConfigCorrection(f);
        Report(text);
        return;
    }
    for (const ConfigRangeFinding& f : corrections) Report(file + ": " + DescribeConfigCorrection(f));
}

}  // namespace

std::string GameSettingsKey() { return "Software\\" + GetGameConfig().registryKeyName; }
const std::string& GameSettingsSection() { return GetGameConfig().registrySectionName; }

int ReadGameRegistryInt(std::string_view name, int defaultValue) {
    return kit::ReadRegistryInt(GameSettingsKey(), GameSettingsSection(), name, defaultValue);
}
std::string ReadGameRegistryText(std::string_view name, std::string_view defaultValue) {
    return kit::ReadRegistryText(GameSettingsKey(), GameSettingsSection(), name, defaultValue);
}
bool WriteGameRegistryInt(std::string_view name, int value) {
    return kit::WriteRegistryInt(GameSettingsKey(), GameSettingsSection(), name, value);
}
bool WriteGameRegistryText(std::string_view name, std::string_view value) {
    return kit::WriteRegistryText(GameSettingsKey(), GameSettingsSection(), name, value);
}
bool WriteGameRegistryValues(std::span<const kit::RegistryValue> values) {
    return kit::WriteRegistryValues(GameSettingsKey(), GameSettingsSection(), values);
}

void SetFontSize(FontSettings& font, int size) {
    font.size = size;
    font.cellWidth = size + kGlyphCellExtraWidth;
    font.cellHeight = size + kGlyphCellExtraHeight;
    // Example: size 24 gives a 36 x 46 cell and 2 * 36 * 46 = 3312 bytes, two bytes per cell
    // pixel.
    font.bytesPerGlyph = 2 * font.cellWidth * font.cellHeight;
}

void SplitDebugOutput(DebugSettings& debug) {
    // The run lengths add up to 32 and cover every bit of output. Example: output 0x200 sets bit
    // 9, the first bit of the second run, so traceRuns[1] is 1.
    static constexpr int kRunLengths[6] = {9, 9, 9, 3, 1, 1};
    int shift = 0;
    for (int i = 0; i < 6; ++i) {
        debug.traceRuns[i] = (debug.output >> shift) & ((1u << kRunLengths[i]) - 1u);
        shift += kRunLengths[i];
    }
    // This is true when any of bits 18 to 26 of dbg_output is set.
    debug.anyThirdRunSwitch = debug.traceRuns[2] != 0;
}

ConfigurationState& GetConfigurationState() {
    // A function-local static, created on the first call; every caller shares this one object.
    static ConfigurationState state;
    return state;
}

void ComputeGraphicsSize(const GameConfig& config, const DebugSettings& debug, int& width, int& height) {
    // Layout 0 adds both panes, 1 only the right one, 2 only the one below, and 3 (or any other
    // value) neither, which leaves the game size.
    bool right = debug.paneLayout == 0 || debug.paneLayout == 1;
    bool below = debug.paneLayout == 0 || debug.paneLayout == 2;
    width = config.gameWidth + (right ? debug.paneWidth : 0);
    height = config.gameHeight + (below ? debug.paneHeight : 0);
}

void FillUserConfigurationDefaults(const GameConfig& config, std::span<std::int32_t, kUserConfigurationWordCount> words) {
    // {word, cell}
    static constexpr int kDefaults[][2] = {
        {66, kCellDefaultRightClickAction}, {63, kCellDefaultVoiceContinues},  {54, kCellDefaultReadTextColour},
        {55, kCellDefaultSkipAfterChoice},  {56, kCellDefaultWheelBacklog},    {57, kCellDefaultSoundWhenInactive},
        {67, kCellDefaultWindowAlpha},      {48, kCellDefaultTintRed},         {47, kCellDefaultTintGreen},
        {46, kCellDefaultTintBlue},         {69, kCellDefaultAutoSpeed},       {58, kCellDefaultTextSpeed},
        {65, kCellDefaultSkipStyle},
    };
    // Each entry copies one record cell into one word; words the table does not name keep their
    // values.
    for (const auto& d : kDefaults) words[d[0]] = config.cells[d[1]];
}

void FillUserConfigurationAtStart(const GameConfig& config, const ConfigurationState& state,
                                  std::span<std::int32_t, kUserConfigurationWordCount> words) {
    FillUserConfigurationDefaults(config, words);
    // This overrides the record default that FillUserConfigurationDefaults wrote to word 57; word
    // 52 is not in the default table.
    words[57] = state.soundWhenInactive;
    words[52] = state.movieType;
}

bool PlayerNamesDiffer(const std::array<std::string, kPlayerNameCount>& names,
                       const std::array<std::string, kPlayerNameCount>& defaults) {
    // Exact byte-wise comparison, name by name; the first mismatch ends the loop.
    for (int i = 0; i < kPlayerNameCount; ++i) {
        if (names[i] != defaults[i]) return true;
    }
    return false;
}

bool LoadConfiguration() {
    ConfigurationState& state = GetConfigurationState();
    // The state is reset to its defaults, so systemDataDefaulted starts true on every load.
    state = ConfigurationState{};
    const std::string automatic = kit::Sj("自動");
    // Read, then overruled: the data folder is always the same sub-folder.
    state.gameSetDir = kit::ReadRegistryText(kEngineSettingsKey, kEngineSettingsSection, "GAME_SET_DIR", automatic);
    state.gameSetDir = automatic;
    // The current folder changes before the record is opened, so its relative name resolves inside
    // the data folder.
    kit::SetCurrentFolderPath(kit::Sj(kDataFolderUtf8));

    std::vector<std::uint8_t> block;
    std::size_t filled = 0;
    if (!ReadConfigRecord(block, filled)) {
        kit::LogToStderr(std::string(kConfigRecordFile) + " is missing; nothing to run");
        // Returning true tells the caller the program must end.
        return true;
    }
    GameConfig& config = GetGameConfig();
    std::vector<ConfigRangeFinding> corrections;
    config = DecodeGameConfigRecord(block, corrections);
    ReportRecordProblems(filled, corrections);
    if (config.cells[kCellHeartOn] != 0) {
        // The heart-loaded cell is only set when the record turns the heart on; it shows whether
        // the heart picture has a nonzero width.
        config.cells[kCellHeartLoaded] = GetHeartPicture().width > 0 ? 1 : 0;
    }
    ReadDebugSettings(state.debugSettings);

    // The debug panes are never shown, so the graphics size is the game size.
    state.debugSettings.paneLayout = 3;
    // With layout 3, this sets the graphics size to the game size.
    ComputeGraphicsSize(config, state.debugSettings, state.graphicsWidth, state.graphicsHeight);
    EngineRuntime& runtime = GetEngineRuntime();
    runtime.gameWidth = config.gameWidth;
    runtime.gameHeight = config.gameHeight;

    if (config.registryKeyName.empty()) config.registryKeyName = config.gameTitle;
    if (config.registrySectionName.empty()) config.registrySectionName = config.windowCaption;

    state.discDirectory = ReadGameRegistryText("CDDir", "");
    state.screenMode = ReadScreenMode(config);
    state.soundWhenInactive = ReadGameRegistryInt("SOUND_GLOBAL", config.cells[kCellDefaultSoundWhenInactive]);
    state.fullScreenSize = ReadFullScreenSize(config);
    for (int i = 0; i < kPlayerNameCount; ++i) {
        // The keys are NAME1, NAME2 and so on, each defaulting to the record's matching name.
        state.playerNames[i] = ReadGameRegistryText("NAME" + std::to_string(i + 1), config.defaultPlayerNames[i]);
    }
    runtime.namesDiffer = PlayerNamesDiffer(state.playerNames, config.defaultPlayerNames) ? 1 : 0;
    state.movieType = ReadGameRegistryInt("MOVIE_TYPE", 0);
    state.animSafe = ReadGameRegistryInt("ANIM_SAFE", 3);
    state.animType = ReadGameRegistryInt("ANIM_TYPE", 1);
    ReadFontSettings(config, state.fontSettings);

    ScriptVariables& variables = GetScriptVariables();
    // This must follow the registry reads, because word 57 and word 52 are taken from state.
    FillUserConfigurationAtStart(config, state, variables.userConfiguration);
    // The engine flag mirrors runtime.namesDiffer, either 1 or 0.
    variables.engineState[engine_state::kNamesChanged] = runtime.namesDiffer;
    return false;
}

}  // namespace tsuzuri
