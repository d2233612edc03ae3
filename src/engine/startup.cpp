#include "engine/startup.h"

#include "core/crt_random.h"
#include "core/engine_runtime.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/title_hooks.h"
#include "data/configuration.h"
#include "data/data_archive.h"
#include "data/set_definitions.h"
#include "screens/config_screen.h"
#include "screens/debug_font.h"
#include "screens/save_files.h"
#include "engine/debug_logs.h"
#include "engine/frame_loop.h"
#include "engine/scene_resets.h"
#include "engine/screen_modes.h"
#include "engine/startup_notices.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/files.h"
#include "kit/glyph_canvas.h"
#include "kit/input.h"
#include "kit/message_box.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window.h"
#include "presentation/font_atlas.h"
#include "presentation/graphics_restore.h"
#include "presentation/image_cache.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "screens/system_definitions.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/script_slot.h"
#include "script/set_definition_expansion.h"
#include "screens/message_box.h"
#include "screens/gallery_definition.h"

namespace tsuzuri {

namespace {

StartupState g_state;

constexpr int kUserMovieType = 52;
constexpr int kUserAutoSpeed = 69;
constexpr int kUserTextSpeed = 58;
constexpr int kKeyLeftShift = 0x2A;
constexpr int kKeyRightShift = 0x36;

// The start-up log: each step's line is added and, when a switch is on, the
// whole list is written again, so the file ends at the step that failed.
class StartupLog {
public:
    explicit StartupLog(bool on) : on_(on) {}
    void Line(std::string_view utf8) {
        g_state.logLines.push_back(kit::Sj(utf8));
        if (on_) WriteTextLines(kit::Sj(kStartupLogFileUtf8), g_state.logLines);
    }

private:
    bool on_;
};

// The English line stands beside the game's own text for a player who reads
// no Japanese or whose machine has no Japanese font.
void ShowStartupMessage(std::string_view utf8, std::string_view english) {
    std::string text = kit::Sj(utf8);
    g_state.failureMessage = text;
    ShowBlockingMessageBox(english.empty() ? text : text + "\n" + std::string(english));
}

int Stop() {
    GetEngineRuntime().quitRequested = 1;
    return -1;
}

int ReadEngineSwitch(std::string_view name) {
    return kit::ReadRegistryInt(kEngineSettingsKey, kEngineSettingsSection, name, 0);
}

// Installed Japanese fonts that are not vertical-writing faces ("@") and
// whose names hold a double-byte character.
std::vector<std::string> JapaneseFontNames() {
    std::vector<std::string> names;
    for (std::string& name : kit::ListInstalledJapaneseFonts()) {
        if (name.empty() || name[0] == '@') continue;
        bool doubleByte = false;
        for (std::size_t i = 0; i < name.size(); i = kit::NextSjisChar(name, i))
            if (kit::SjisCharLength(name, i) == 2) doubleByte = true;
        if (doubleByte) names.push_back(std::move(name));
    }
    return names;
}

// Default face and the message face, then the glyph cell.
void ChooseFaces() {
    const GameConfig& config = GetGameConfig();
    FontSettings& font = GetConfigurationState().fontSettings;
    const auto& fontNames = GetEngineRuntime().fontNames;
    switch (config.Cell(kCellDefaultFace)) {
        case 0: font.defaultFace = kit::Sj("ＭＳ 明朝"); break;
        case 1: font.defaultFace = kit::Sj("ＭＳ ゴシック"); break;
        default: font.defaultFace.clear(); break;
    }
    const std::string meiryo = kit::Sj("メイリオ");
    if (config.Cell(kCellPreferMeiryo) != 0) {
        for (const std::string& name : fontNames)
            if (name == meiryo) font.defaultFace = meiryo;
    }
    if (font.faceName.empty()) font.faceName = font.defaultFace;
    SetFontSize(font, font.size);
}

void PrepareFontAtlas() {
    RemoveFontCacheLeftovers();
    // Without the cache file only the characters drawn are rendered before
    // the first frame; the frame loop has the rest rendered beside it.
    if (!ReadFontAtlasCache()) BeginFontAtlasBuild();
    BuildHiraganaGlyphs(0);
}

// A missing definition script leaves its sets empty and the game runs on;
// the report says, for an author, what was looked for and what it is for.
void ExpandSets(StartupLog& log, std::string_view logLine, std::string_view script, int mode) {
    log.Line(logLine);
    if (LoadScriptIntoSlot(script, 1) == 0) {
        ExpandSetDefinitions(GetScriptSlot(1).stringPool, mode);
        return;
    }
    const std::string name(script);
    const std::string what = mode == 0 ? "sprite sets (the #NAME sprites of @SPR)"
                                       : "background sets (the #NAME backgrounds of @BG)";
    ReportScriptMessage(kPlainMessage, "The script " + name +
                                           " is not in the game's script archive (tn_scr.trn). At start-up the "
                                           "engine reads the " + what + " from it; without it there are none. Add " +
                                           name + ".S to the game's scripts, empty if the game uses no sets.");
}

}  // namespace

StartupState& GetStartupState() { return g_state; }

std::uint32_t StartupRandomSeed() {
    kit::LocalDateTime now = kit::GetLocalDateTime();
    return static_cast<std::uint32_t>(now.day * 86400 + now.hour * 3600 + now.minute * 60 + now.second);
}

int InitializeEngine() {
    EngineRuntime& runtime = GetEngineRuntime();
    ConfigurationState& configuration = GetConfigurationState();
    const GameConfig& config = GetGameConfig();
    g_state = StartupState{};

    // 1-2: the seed and the log switches.
    g_state.randomSeed = StartupRandomSeed();
    SeedCrtRandom(g_state.randomSeed);
    const bool initLog = ReadGameRegistryInt("INIT_LOG", 0) != 0 || ReadEngineSwitch("TN_LOG_INIT") != 0;
    CreateDebugLogs(ReadEngineSwitch("TN_LOG_ERR") != 0, ReadEngineSwitch("TN_LOG_SEQ") != 0);
    // What writes of the logs that a stop cut short left in the data folder.
    RemoveDebugLogLeftovers();
    kit::RemoveAtomicWriteLeftovers("", {kit::Sj(kStartupLogFileUtf8)});
    StartupLog log(initLog);
    log.Line("初期化開始");

    // 4-6: the kit writes no log of its own, so there is no kit log to switch.
    // Nothing is read before a failure here, so systemDataRead stays false
    // and the exit does not store settings over the player's system data.
    if (kit::InitializeKit() == -1) return Stop();
    log.Line("KIT初期化成功");
    MeasureRefreshRate();
    kit::SetDrawSamplingMode(kit::SamplingBilinear);

    // 7-8: folders. No drive here is a disc drive, so the disc folder is
    // never kept.
    g_state.startupDirectory = kit::GetCurrentFolderPath();
    // A game folder that cannot be written saves under the user's data folder.
    g_state.saveDirectory = ChooseSaveDirectory(g_state.startupDirectory);
    SetSaveDirectory(g_state.saveDirectory);
    // A save the last run was stopped in the middle of is finished before
    // the load screen or a quick load can look for it.
    FinishStagedSaves();
    configuration.discDirectory.clear();

    // 9: the system data; the registry's movie type wins over the stored one.
    log.Line("共通データ読み込み開始");
    SetUserConfigurationWord(kUserTextSpeed, -1);
    SetUserConfigurationWord(kUserAutoSpeed, -1);
    const std::int32_t movieType = GetUserConfigurationWord(kUserMovieType);
    LoadSaveFile(0);
    g_state.systemDataRead = true;
    SetUserConfigurationWord(kUserMovieType, movieType);

    // 10: the safe-mode key brings the next start back in a window.
    if (kit::IsKeyDown(kKeyLeftShift) || kit::IsKeyDown(kKeyRightShift)) {
        configuration.screenMode = kWindowMode;
        StoreScreenMode(kWindowMode);
        ShowStartupMessage("全画面モードを解除しました。\n全画面で問題が生じる環境では最大化をご利用ください。",
                           "Full screen is off: the game opens in a window from now on.");
        return Stop();
    }

    // 11: the kit starts in a window; SetScreenMode does nothing for the
    // current mode, so the stored one is set from the window.
    log.Line("スクリーンモード変更");
    if (configuration.screenMode != kWindowMode) {
        int stored = configuration.screenMode;
        configuration.screenMode = kWindowMode;
        SetScreenMode(stored);
    }

    // 12: the folder is opened through engine paths, so it is kept in
    // Shift-JIS; one with letters Shift-JIS lacks cannot be named that way,
    // and the system's own temporary folder takes its place.
    if (!kit::Utf8ToCp932(kit::GetTempFolder(), g_state.mediaTempDirectory))
        g_state.mediaTempDirectory = "/tmp";
    if (g_state.mediaTempDirectory.empty() || g_state.mediaTempDirectory.back() != '/')
        g_state.mediaTempDirectory += '/';

    // 13
    log.Line("KITサウンド初期化開始");
    InitSoundState();
    if (!DirectSoundStreamReady) log.Line("KITサウンド初期化失敗");

    // 14
    log.Line("FAT読み込み開始");
    if (LoadArchiveIndexes() != 0) {
        ShowStartupMessage("カスタムインストール時はディスクレスでの起動はできません。",
                           "The game cannot start: its script archive (tn_scr.trn) is missing or damaged.");
        return Stop();
    }
    log.Line("FAT読み込み終了");

    // 15: the scripts' random sequence does not depend on what loading drew.
    SeedCrtRandom(g_state.randomSeed);

    // 16-18
    CreateMessageLists();
    log.Line("バッファ作成開始");
    CreateScriptSlotBuffers();
    LoadSystemDefinitions();
    if (GetUserConfigurationWord(kUserTextSpeed) == -1)
        SetUserConfigurationWord(kUserTextSpeed, config.Cell(kCellDefaultTextSpeed));
    if (GetUserConfigurationWord(kUserAutoSpeed) == -1)
        SetUserConfigurationWord(kUserAutoSpeed, config.Cell(kCellDefaultAutoSpeed));
    // The reveal speed follows the text-speed table just read, once the
    // setting it indexes is known.
    UpdateRevealSpeed();

    // 19
    log.Line("初期スクリプト");
    if (LoadScriptIntoSlot(kStartScriptName, 0) != 0) {
        ShowStartupMessage("起動に必要なファイルがみつかりません。",
                           "The game cannot start: its first script (_start) is missing or damaged.");
        return Stop();
    }

    // 20-24: glyph work, interface pictures, fonts.
    log.Line("フォント1");
    PrepareGlyphRendering();
    log.Line("ウィンドウ関係");
    LoadSystemImages();
    runtime.fontNames = JapaneseFontNames();
    ChooseFaces();
    log.Line("フォント2");
    PrepareFontAtlas();

    // 25-26: gallery data and the first scene.
    log.Line("鑑賞データ");
    BuildGalleryPictureRegistry();
    LoadImageCached("", nullptr, nullptr);
    RecreateGraphics(0);
    GetModeWords().sceneMode = kSceneScript;
    ResetGameState();

    // 27-31
    log.Line("フォント3");
    BuildDebugFont(ScaleForDpi);
    log.Line("タイトル初期化");
    InitTitleHook();
    CreateSetLists();
    ExpandSets(log, " _SPRSET", kSpriteSetScriptName, 0);
    ExpandSets(log, " _BGSET", kBackgroundSetScriptName, 1);
    // Once the archives, the definitions and the sets are known, the author
    // hears what the game lacks before a player meets a blank screen.
    g_state.notices = ReportMissingGameData();

    // 32
    log.Line("初期化完了");
    return 0;
}

}  // namespace tsuzuri
