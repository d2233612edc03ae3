#include "screens/save_files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>
#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/save_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/title_hooks.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/clock.h"
#include "kit/crc32.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/system.h"
#include "presentation/background_layer.h"
#include "presentation/composer.h"
#include "presentation/graphics_restore.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/sprites.h"
#include "presentation/transitions.h"
#include "script/crc32.h"
#include "script/interpreter.h"
#include "script/interpreter_step.h"
#include "script/script_slot.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"
#include "screens/save_load_screen.h"
#include "screens/saved_word_ranges.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

std::string g_saveDirectory = "save";
// Where the next save file is written instead of its own name (a rotating
// page's new save waits there until the older files have moved).
std::string g_stagingPath;

// Little-endian field writers and readers over a byte vector; every read
// is bounded by the caller's size check.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
std::uint32_t GetLe(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
void PutLeAt(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename T, std::size_t N>
void PutWords(std::vector<std::uint8_t>& out, const std::array<T, N>& words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) PutLe(out, static_cast<std::uint32_t>(words[i]), sizeof(T));
}
template <typename T, std::size_t N>
const std::uint8_t* GetWords(const std::uint8_t* p, std::array<T, N>& words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += sizeof(T)) words[i] = static_cast<T>(GetLe(p, sizeof(T)));
    return p;
}

int CellOf(int cell) { return GetGameConfig().Cell(cell); }

int SlotsPerPage() { return std::max(1, CellOf(kCellSaveSlotColumns) * CellOf(kCellSaveSlotRows)); }
int PageOfFile(int n) { return (n - 1) / SlotsPerPage(); }
int FirstFileOfPage(int page1) { return (page1 - 1) * SlotsPerPage() + 1; }

bool SavingBlocked() { return GetModeWords().manpuWaitMode != 0; }

// The free-placement positions of sprite slots 15 to 39 and the main
// script's block depth at a running CALL2 live outside the saved banks; they
// travel as text in the reserved header strings, which older readers skip.
std::string FreePlacementText() {
    std::string text;
    for (const SpritePosition& p : GetFreePlacementTable()) text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    return text;
}

bool ParseInt(std::string_view text, std::size_t& at, int& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data() + at, end, value);
    if (error != std::errc()) return false;
    at = static_cast<std::size_t>(next - text.data());
    return true;
}

// Text that does not parse whole leaves the table as the load found it.
void RestoreFreePlacement(std::string_view text) {
    auto& table = GetFreePlacementTable();
    std::array<SpritePosition, kSpriteSlotCount - kFreeSlotsInWords> parsed{};
    std::size_t at = 0;
    for (SpritePosition& p : parsed) {
        if (!ParseInt(text, at, p.x) || at >= text.size() || text[at++] != ',' || !ParseInt(text, at, p.y) ||
            at >= text.size() || text[at++] != ' ')
            return;
    }
    if (BringSavedPositionsIntoRange(parsed) != 0)
        kit::LogToStderr("The save holds sprite positions out of their range; they were brought into range.");
    table = parsed;
}

// A running CALL2 sub-script: its program counter and name.
std::string Call2Text() {
    if (GetEngineStateWord(es::kCall2Running) == 0) return {};
    const ScriptSlot& sub = GetScriptSlot(kSubScriptSlot);
    return std::to_string(sub.programCounter) + " " + sub.scriptName;
}

// Loads the sub-script again where it was; without it (an older file, a
// script that no longer exists) the main script goes on after the CALL2.
void RestoreCall2(std::string_view text) {
    if (GetEngineStateWord(es::kCall2Running) == 0) return;
    SetEngineStateWord(es::kCall2Running, 0);
    std::size_t at = 0;
    int pc = 0;
    if (!ParseInt(text, at, pc) || at >= text.size() || text[at] != ' ') return;
    const std::string name(text.substr(at + 1));
    if (name.empty() || LoadScriptIntoSlot(name, kSubScriptSlot) != 0) return;
    ScriptSlot& sub = GetScriptSlot(kSubScriptSlot);
    if (pc < 0 || pc >= sub.codeSize) return;
    sub.programCounter = pc;
    SetEngineStateWord(es::kCall2Running, 1);
}

// The header strings of rows 1 to 21, in order, for the running game.
std::vector<std::string> HeaderStrings() {
    std::vector<std::string> s;
    const SceneNames& names = GetSceneNames();
    const std::string& title = GetSceneTitle();
    const kit::LocalDateTime now = kit::GetLocalDateTime();
    char caption[64];
    std::snprintf(caption, sizeof caption, "%d/%02d/%02d %02d:%02d:%02d\n", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    s.push_back(caption + (title == "0" ? std::string() : title));
    s.push_back(GetScriptSlot(kMainSlot).scriptName);
    for (const std::string& n : GetCallStack().names) s.push_back(n);
    s.push_back(names.background);
    s.push_back(names.overlay);
    s.push_back(names.mask);
    for (const std::string& n : names.sprites) s.push_back(n);
    s.push_back(names.speaker);
    s.push_back(names.lastVoice);
    s.push_back(names.saveThumbnail);
    std::string message;
    const std::vector<std::string>& lines = GetMessageLines();
    for (std::size_t i = 0; i < lines.size(); ++i) message += (i ? "\n" : "") + lines[i];
    s.push_back(message);
    s.push_back(FreePlacementText());
    s.push_back(std::to_string(GetCallStack().call2BlockDepth));
    s.push_back(Call2Text());
    for (int i = 0; i < 2; ++i) s.emplace_back();
    s.push_back(title);
    s.push_back(names.loopSeChannel0);
    for (int i = 0; i < kObjectSlotCount; ++i) s.push_back(GetObjectName(i));
    s.push_back(names.face);
    s.push_back(GetCustomTextWindowName());
    s.push_back(GetBacklogSpeaker());
    s.push_back(GetBacklogVoices());
    s.push_back(names.bgAnimation);
    s.push_back(names.bgVoice);
    for (const std::string& n : names.manpu) s.push_back(n);
    for (const std::string& n : names.manpuChainStart) s.push_back(n);
    return s;
}
constexpr int kFixedHeaderStrings = 1 + 1 + 10 + 3 + 40 + 3 + 1 + 6 + 1 + 32 + 1 + 1 + 2 + 2 + 10;

// The stored program counter, unless the script has changed since the save
// (its record there is of another source line): then the first record of a
// later line.
void ResumeMainScriptAt(std::int32_t pc, std::int32_t sourceLine) {
    ScriptSlot& main = GetScriptSlot(kMainSlot);
    main.programCounter = pc;
    ScriptRecord record;
    if (sourceLine != 0 && !(ReadSlotRecord(main, pc, record) &&
                             static_cast<std::uint16_t>(record.sourceLine) == sourceLine))
        SeekScriptToLine(sourceLine + 1);
}

void FillResumeData(ScriptVariables& v) {
    const CallStack& stack = GetCallStack();
    const OptionTable& options = GetOptionTable();
    const ModeWords& modes = GetModeWords();
    auto& s = v.engineState;
    s[es::kCallDepth] = stack.depth;
    s[es::kBlockDepth] = stack.currentBlockDepth - (modes.sceneMode == 2 || modes.sceneMode == 3 ? 1 : 0);
    s[es::kSpeakerNameState] = modes.speakerNameShown;
    s[es::kSceneModeCopy] = modes.sceneMode;
    s[es::kWaitStateCopy] = modes.scriptWaitState;
    for (int i = 0; i < 10; ++i) {
        s[810 + i] = options.selected[i];
        s[820 + i] = stack.returnPcs[i];
        s[830 + i] = stack.savedBlockDepths[i];
        s[840 + i] = options.endTargets[i];
    }
    s[es::kResumeSourceLine] = GetScriptSlot(kMainSlot).currentLine;
    const MessageState& message = GetMessageState();
    s[es::kMessageGlyphCounts] = message.glyphCount;
    s[es::kMessageGlyphCounts + 1] = message.firstDrawn;
}

// A picture scaled to W x H by nearest neighbour in 8-bit fixed point.
void ScalePicture(int image, int w, int h, std::vector<std::uint8_t>& out) {
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    if (!view.bytes || view.bytesPerPixel != 4 || view.width <= 0 || view.height <= 0) return;
    const int stepX = view.width * 256 / w, stepY = view.height * 256 / h;
    for (int y = 0; y < h; ++y) {
        const int sy = std::min(view.height - 1, (y * stepY) >> 8);
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(view.width - 1, (x * stepX) >> 8);
            const std::uint8_t* p = view.bytes + static_cast<std::size_t>(sy) * view.pitch + sx * 4;
            std::copy(p, p + 4, out.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
        }
    }
}

// The thumbnail: the picture "thm1_" + the background's name when there is
// one, else the picture SAVE_THMB named (zeros when it does not load), else
// the screen capture scaled in 4-bit fixed point.
std::vector<std::uint8_t> MakeThumbnail(int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0);
    if (w <= 0 || h <= 0) return out;
    const SceneNames& names = GetSceneNames();
    const std::string own = "thm1_" + names.background;
    std::string pictureName;
    if (!names.background.empty() && ImageExists(own)) pictureName = own;
    else if (!names.saveThumbnail.empty()) pictureName = names.saveThumbnail;
    if (!pictureName.empty()) {
        const int picture = LoadArchiveImage(pictureName);
        ScalePicture(picture, w, h, out);
        kit::DeleteSoftImageHandle(picture);
        return out;
    }
    int capture = GetScreenCaptureImage();
    kit::SoftImageView view = kit::GetSoftImageView(capture);
    if (!view.bytes || view.bytesPerPixel != 4) {
        CaptureScreenToSoftImage();
        view = kit::GetSoftImageView(GetScreenCaptureImage());
    }
    if (!view.bytes || view.bytesPerPixel != 4 || view.width <= 0 || view.height <= 0) return out;
    const int stepX = view.width * 16 / w, stepY = view.height * 16 / h;
    for (int y = 0; y < h; ++y) {
        const int sy = std::min(view.height - 1, (y * stepY) >> 4);
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(view.width - 1, (x * stepX) >> 4);
            const std::uint8_t* p = view.bytes + static_cast<std::size_t>(sy) * view.pitch + sx * 4;
            std::copy(p, p + 4, out.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
        }
    }
    return out;
}

void RememberLatestSave(int n) {
    const int page = PageOfFile(n);
    const int autoPage = CellOf(kCellAutoSavePage), quickPage = CellOf(kCellQuickSavePage);
    if (page == autoPage - 1 || page == quickPage - 1) return;
    StoreLatestSave(n);
}

// Whole and of a CRC that holds. A longer file (another tool appended to
// it) is read for its first kSystemDataSize bytes: throwing it away would
// lose every flag and setting the CRC vouches for.
bool SystemDataHolds(std::span<const std::uint8_t> file) {
    return file.size() >= static_cast<std::size_t>(kSystemDataSize) &&
           UpdateCrc32(file.data(), kSystemDataCrcOffset, 0) == GetLe(&file[kSystemDataCrcOffset], 4);
}

// The damaged system data file keeps its bytes under a new name; the name
// never replaces an earlier set-aside copy.
void SetAsideSystemData(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".damaged%d", i);
        if (kit::FileExists(path + suffix)) continue;
        if (!kit::RenameFile(path, path + suffix)) kit::LogToStderr("The damaged system data could not be set aside.");
        return;
    }
}

void ReadSystemData() {
    ScriptVariables& v = GetScriptVariables();
    const std::string path = SaveFilePath(0);
    std::vector<std::uint8_t> file;
    const bool present = kit::FileExists(path) && kit::ReadWholeFile(path, file);
    if (present && SystemDataHolds(file)) {
        const std::uint8_t* p = &file[kSystemDataLineReadOffset];
        for (auto& b : v.lineReadFlags) b |= *p++;
        for (auto& b : v.pictureSeenFlags) b |= *p++;
        for (auto& b : v.spare) b |= *p++;
        for (int i = 0; i < kBankECount / 8; ++i) v.persistentFlagBits[i] |= *p++;
        p = GetWords(p, v.userConfiguration, kUserConfigurationCount);
        std::span<std::int32_t, kUserConfigurationWordCount> settings(v.userConfiguration.data(),
                                                                      kUserConfigurationWordCount);
        if (BringSettingsIntoRange(settings) != 0)
            kit::LogToStderr("The system data holds settings out of their ranges; they were brought into range.");
        p += 4;
        std::copy(p, p + (kBankBCount - kPersistentByteFirst), v.bankB.begin() + kPersistentByteFirst);
        GetConfigurationState().systemDataDefaulted = false;
        return;
    }
    v.lineReadFlags.fill(0);
    v.pictureSeenFlags.fill(0);
    v.spare.fill(0);
    v.persistentFlagBits.fill(0);
    v.userConfiguration.fill(0);
    GetConfigurationState().systemDataDefaulted = true;
    if (present) {
        // Damaged or short: kept for the player under another name, and the
        // game starts from the settings of a first run.
        kit::LogToStderr("The system data file is damaged; it was set aside and the defaults apply.");
        SetAsideSystemData(path);
    }
    std::span<std::int32_t, kUserConfigurationWordCount> words(v.userConfiguration.data(), kUserConfigurationWordCount);
    FillUserConfigurationDefaults(GetGameConfig(), words);
}

void WriteSystemDataImage(bool merge) {
    const std::string path = SaveFilePath(0);
    std::vector<std::uint8_t> existing;
    if (kit::FileExists(path)) kit::ReadWholeFile(path, existing);
    const std::vector<std::uint8_t> image = BuildSystemDataImage(existing, GetScriptVariables(), merge);
    // The file already holds these bytes: writing them again would only
    // wait for the disk.
    if (image == existing) return;
    if (!kit::WriteFileAtomic(path, image)) kit::LogToStderr("The system data file could not be written.");
}

// Everything a save file holds, checked before the running game changes.
struct LoadedSave {
    std::vector<std::uint8_t> header;
    std::vector<std::string> strings;
    std::vector<std::array<std::string, 4>> backlog;
    std::vector<std::string> backlogFaces;  // one for each entry, newest first; "" none
    ScriptVariables variables;
};

bool ParseSaveFile(std::span<const std::uint8_t> file, LoadedSave& save) {
    if (static_cast<std::int64_t>(file.size()) != SaveFileSize()) return false;
    save.header.assign(file.begin(), file.begin() + kSaveHeaderSize);
    save.variables = GetScriptVariables();
    const std::size_t blocks = file.size() - kSaveVariableBlocksSize;
    if (!ParseSaveVariableBlocks({file.data() + blocks, static_cast<std::size_t>(kSaveVariableBlocksSize)}, save.variables))
        return false;
    int position = 2;
    for (int i = 0; i < kFixedHeaderStrings; ++i) {
        if (position >= kSaveHeaderSize) return false;
        save.strings.push_back(GetSaveHeaderString(save.header, position));
    }
    const int count = static_cast<int>(GetLe(save.header.data(), 2));
    for (int e = 0; e < count && position < kSaveHeaderSize; ++e) {
        std::array<std::string, 4> entry;
        for (auto& s : entry) s = GetSaveHeaderString(save.header, position);
        save.backlog.push_back(std::move(entry));
    }
    // The entries' faces follow them; a save without them has zeros there,
    // which read as no face.
    for (std::size_t e = 0; e < save.backlog.size(); ++e)
        save.backlogFaces.push_back(GetSaveHeaderString(save.header, position));
    const auto& s = save.variables.engineState;
    if (s[es::kCallDepth] < 0 || s[es::kCallDepth] > kCallStackLevels || !SavedBlockDepthInRange(s[es::kBlockDepth]))
        return false;
    // Out-of-range words are not refused: the game resumes with them in
    // range, and the log says why the scene may differ.
    if (BringSavedWordsIntoRange(save.variables.engineState) != 0)
        kit::LogToStderr("The save holds engine values out of their ranges; they were brought into range.");
    return true;
}

bool ReadSaveFile(const std::string& path, LoadedSave& save) {
    std::vector<std::uint8_t> file;
    return kit::ReadWholeFile(path, file) && ParseSaveFile(file, save);
}

void RestoreScene(const LoadedSave& save) {
    ScriptVariables& v = GetScriptVariables();
    ModeWords& modes = GetModeWords();
    // Loading never changes the persistent bytes or the names-changed word.
    const int namesChanged = v.engineState[es::kNamesChanged];
    std::array<std::uint8_t, kBankBCount - kPersistentByteFirst> persistent;
    std::copy(v.bankB.begin() + kPersistentByteFirst, v.bankB.end(), persistent.begin());
    DeleteObjectSlot(-1);
    DeleteCharSprite(-1);
    GetDriverEntries().clearGraphicsMemory(0);
    RecreateGraphics(0);
    GetDriverEntries().resetToScriptMode();
    v = save.variables;
    modes.loadedFromSave[1] = 1;
    v.engineState[es::kNamesChanged] = namesChanged;
    std::copy(persistent.begin(), persistent.end(), v.bankB.begin() + kPersistentByteFirst);

    std::size_t i = 1;  // the caption is shown only by the save screen
    ++i;  // the main script's name: LoadSaveFile has loaded it
    CallStack& stack = GetCallStack();
    for (auto& n : stack.names) n = save.strings[i++];
    SceneNames& names = GetSceneNames();
    names.background = save.strings[i++];
    names.overlay = save.strings[i++];
    names.mask = save.strings[i++];
    for (auto& n : names.sprites) n = save.strings[i++];
    names.speaker = save.strings[i++];
    names.lastVoice = save.strings[i++];
    names.saveThumbnail = save.strings[i++];
    const std::string message = save.strings[i++];
    std::vector<std::string>& lines = GetMessageLines();
    lines.clear();
    std::size_t start = 0;
    for (std::size_t lf; (lf = message.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(message.substr(start, lf - start));
    if (start < message.size()) lines.push_back(message.substr(start));
    const std::string freePlacement = save.strings[i];
    const std::string call2Depth = save.strings[i + 1];
    const std::string call2 = save.strings[i + 2];
    i += 5;
    GetSceneTitle() = save.strings[i++];
    names.loopSeChannel0 = save.strings[i++];
    for (int k = 0; k < kObjectSlotCount; ++k) SetObjectSlotName(k, save.strings[i++]);
    names.face = save.strings[i++];
    i++;  // the custom window picture is named again by the script's CHG_TW
    GetBacklogSpeaker() = save.strings[i++];
    GetBacklogVoices() = save.strings[i++];
    names.bgAnimation = save.strings[i++];
    names.bgVoice = save.strings[i++];
    if (!names.bgVoice.empty()) PlayBackgroundVoice(names.bgVoice);
    ResetAllManpuSlots();
    for (auto& n : names.manpu) n = save.strings[i++];
    for (auto& n : names.manpuChainStart) n = save.strings[i++];

    modes.titleModeFlags = 0;
    BacklogLists& backlog = GetBacklogLists();
    backlog = {};
    // Stored newest first, kept oldest first; a header full of short
    // entries holds thousands, so they are taken from its end.
    for (auto entry = save.backlog.rbegin(); entry != save.backlog.rend(); ++entry) {
        backlog.sprites.push_back((*entry)[0]);
        backlog.scene.push_back((*entry)[1]);
        backlog.voice.push_back((*entry)[2]);
        backlog.text.push_back((*entry)[3]);
    }
    backlog.face.assign(save.backlogFaces.rbegin(), save.backlogFaces.rend());

    auto& s = v.engineState;
    if (!names.bgAnimation.empty()) StartBgAnimation(names.bgAnimation);
    else SetBackground(names.background, -1);
    SetOverlay(names.overlay, -1);
    RestoreFreePlacement(freePlacement);
    if (s[es::kSpriteCount] == -1) {
        ReloadSprites();
    } else {
        std::array<std::int32_t, 100> kept;
        std::copy(s.begin() + 50, s.begin() + 150, kept.begin());
        ShowSprites(-1);
        std::copy(kept.begin(), kept.end(), s.begin() + 50);
    }
    const SceneNames stored = names;
    for (int slot = 0; slot < kSceneManpuSlotCount; ++slot) {
        if (stored.manpu[slot].empty()) continue;
        if (stored.manpuChainStart[slot] != stored.manpu[slot]) LoadManpu(stored.manpuChainStart[slot], slot, 1);
        LoadManpu(stored.manpu[slot], slot, 1);
    }
    ReloadObjectSlots();
    const int windowMode = s[es::kTextWindowMode];
    s[es::kTextWindowMode] = -1;
    SetTextWindowMode(windowMode);
    if (!names.face.empty()) SetFace(names.face, 0);
    else HideFace();

    modes.runOnCount = 0;
    // The main script was loaded before anything changed (LoadSaveFile).
    stack.depth = s[es::kCallDepth];
    stack.currentBlockDepth = s[es::kBlockDepth];
    ResumeMainScriptAt(s[es::kProgramCounter], s[es::kResumeSourceLine]);
    std::size_t at = 0;
    int depth = 0;
    stack.call2BlockDepth = ParseInt(call2Depth, at, depth) && SavedBlockDepthInRange(depth) ? depth : 0;
    RestoreCall2(call2);
    modes.speakerNameShown = s[es::kSpeakerNameState];
    modes.scriptWaitState = 0;
    modes.sceneMode = 1;
    modes.autoMode = 0;
    modes.messageRevealState = 0;
    OptionTable& options = GetOptionTable();
    for (int k = 0; k < 10; ++k) {
        options.selected[k] = s[810 + k];
        stack.returnPcs[k] = s[820 + k];
        stack.savedBlockDepths[k] = s[830 + k];
        options.endTargets[k] = s[840 + k];
    }
    CreateTitleHookGraphs();
    // Stopping the music clears the word that names it.
    const int music = s[es::kMusicPlaying];
    PlayBgmNumber(0);
    PlayBgmNumber(music);
    const std::int32_t colour = GetUserConfigurationWord(54) ? s[es::kTextColorRead] : s[es::kTextColorUnread];
    LayoutStoredText(static_cast<std::uint32_t>(colour), lines);
    GetMessageState().lineColour = static_cast<std::uint32_t>(colour);
    if (!names.speaker.empty()) SetSpeakerName(names.speaker, colour);
    if (!names.loopSeChannel0.empty()) PlayLoopSe(names.loopSeChannel0, 0);
    else StopLoopSe(0);
    MessageState& messageState = GetMessageState();
    messageState.glyphCount = s[es::kMessageGlyphCounts];
    messageState.firstDrawn = s[es::kMessageGlyphCounts + 1];
    modes.loadedFromSave[0] = 1;
    UpdateWindowMenuEnable(0);
    StartTransition(15);
    // The cleared graphics took the mask's rule graph with them.
    LoadFadeMask(names.mask);
    modes.loadedFromSave[1] = 0;
}

}  // namespace

void SetSaveDirectory(std::string_view folder) { g_saveDirectory = folder; }
const std::string& GetSaveDirectory() { return g_saveDirectory; }

namespace {
// "save" and a number of two digits or more, ".sav": a save or the system data.
bool IsSaveFileName(std::string_view name) {
    if (name.size() < 10 || name.rfind("save", 0) != 0 || name.substr(name.size() - 4) != ".sav") return false;
    const std::string_view digits = name.substr(4, name.size() - 8);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Marks a folder that took the game folder's place as holding its saves.
constexpr std::string_view kCopiedSavesMarker = "copied-from-game";

// The files the engine writes in the save folder: the saves and the system
// data, a rotating page's staged save, and the marker above. Any other file
// there is the player's.
bool IsOwnSaveFolderFile(std::string_view name) {
    // Paths resolve without regard to ASCII case, so a write may have kept
    // an existing file's spelling.
    std::string lower;
    for (std::size_t i = 0; i < name.size(); i = kit::NextSjisChar(name, i)) {
        const std::string_view c = name.substr(i, kit::SjisCharLength(name, i));
        if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') lower += static_cast<char>(c[0] + 32);
        else lower += c;
    }
    const std::string_view staged = ".new";
    const bool stagedSave =
        lower.ends_with(staged) && IsSaveFileName(std::string_view(lower).substr(0, lower.size() - staged.size()));
    return lower == kCopiedSavesMarker || IsSaveFileName(lower) || stagedSave;
}

// The saves of the game's own folder come along to the folder that takes its
// place, those it lacks; once only, so a save the player deletes there does
// not come back at the next start.
void CopyOwnSaves(const std::string& own, const std::string& folder) {
    const std::string marker = folder + "\\" + std::string(kCopiedSavesMarker);
    if (kit::FileExists(marker)) return;
    for (const std::string& name : kit::ListFolder(own)) {
        const std::string to = folder + "\\" + name;
        if (IsSaveFileName(name) && !kit::FileExists(to)) kit::CopyFileByPath(own + "\\" + name, to);
    }
    kit::WriteFileAtomic(marker, nullptr, 0);
}

// Makes the folder and any folder above it that is missing (a new user may
// have no data folder yet).
bool CreateFolderPath(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        kit::CreateFolder(path.substr(0, at));
    return kit::CreateFolder(path);
}

// A folder as the host names it, for a message (Shift-JIS, as messages are).
std::string ShownFolder(const std::string& enginePath) {
    std::string shown;
    return kit::Utf8ToCp932(kit::ToHostPath(enginePath), shown) && !shown.empty() ? shown : enginePath;
}
}  // namespace

std::string ChooseSaveDirectory(std::string_view dataFolder) {
    std::string own(dataFolder);
    if (!own.empty() && own.back() != '\\' && own.back() != '/') own += '\\';
    own += "save";
    if ((kit::FolderExists(own) || kit::CreateFolder(own)) && kit::FolderWritable(own)) return own;
    std::string base, folder;
    if (kit::Utf8ToCp932(kit::GetUserDataFolder(), base) && !base.empty()) {
        // One folder per game: the data folder names it.
        const std::uint32_t crc =
            kit::ZlibCrc32(0, reinterpret_cast<const std::uint8_t*>(dataFolder.data()), dataFolder.size());
        char name[24];
        std::snprintf(name, sizeof name, "/save-%08X", crc);
        if (CreateFolderPath(base + name)) folder = base + name;
    }
    // Said once, at the start: the player would otherwise find the saves
    // gone (or every save failing) without a word.
    if (folder.empty()) {
        kit::LogToStderr("The save folder " + ShownFolder(own) +
                         " cannot be written and no other folder could be made: saves there can be loaded, "
                         "but new saves fail.");
        return own;
    }
    CopyOwnSaves(own, folder);
    kit::LogToStderr("The save folder " + ShownFolder(own) + " cannot be written; saves go to " +
                     ShownFolder(folder) + " instead (the saves of the game's folder are copied there once).");
    return folder;
}

void StoreLatestSave(int number) {
    const int page = number >= 1 ? PageOfFile(number) : 0;
    // Both in one rewrite of the registry file: apart, a stop between the
    // two, or a change that wrote one, would leave the save screen to open
    // on another page than the save's. The write waits for the disk, so
    // values it already holds are left as they are.
    constexpr int kNone = std::numeric_limits<int>::min();
    if (ReadGameRegistryInt("LATEST_SAVE", kNone) == number && ReadGameRegistryInt("LATEST_SAVE_PAGE", kNone) == page)
        return;
    const kit::RegistryValue values[] = {{"LATEST_SAVE", std::to_string(number)},
                                         {"LATEST_SAVE_PAGE", std::to_string(page)}};
    WriteGameRegistryValues(values);
}

std::string SaveFilePath(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "\\save%02d.sav", number);
    return g_saveDirectory + name;
}

int SaveThumbnailWidth() { return std::max(0, CellOf(kCellSaveThumbWidth)); }
int SaveThumbnailHeight() { return std::max(0, CellOf(kCellSaveThumbHeight)); }
std::int64_t SaveFileSize() {
    return static_cast<std::int64_t>(SaveThumbnailWidth()) * SaveThumbnailHeight() * 4 + kSaveFixedSize;
}

int PutSaveHeaderString(std::string_view text, std::span<std::uint8_t> header, int position) {
    const std::size_t need = text.size() + 1;
    if (position < 0 || static_cast<std::size_t>(position) + need > header.size()) return 0;
    std::copy(text.begin(), text.end(), header.begin() + position);
    header[position + text.size()] = 0;
    return static_cast<int>(need);
}

std::string GetSaveHeaderString(std::span<const std::uint8_t> header, int& position) {
    const int size = static_cast<int>(header.size());
    if (position < 0 || position >= size) {
        position = size;
        return {};
    }
    int end = position;
    while (end < size && header[end] != 0) ++end;
    std::string text(header.begin() + position, header.begin() + end);
    position = std::min(size, end + 1);
    return text;
}

std::vector<std::uint8_t> SerializeSaveVariableBlocks(const ScriptVariables& v) {
    std::vector<std::uint8_t> out;
    out.reserve(kSaveVariableBlocksSize);
    PutWords(out, v.bankV, kBankVCount);
    out.insert(out.end(), v.bankB.begin(), v.bankB.end());
    out.insert(out.end(), v.bankF.begin(), v.bankF.end());
    PutWords(out, v.bankD, kBankDCount);
    PutWords(out, v.bankR, kBankRCount);
    // Bank L's block is 4000 bytes: its second half repeats engine words 0 to 499.
    PutWords(out, v.bankL, kBankLCount);
    PutWords(out, v.engineState, 500);
    PutWords(out, v.engineState, kEngineStateCount);
    return out;
}

bool ParseSaveVariableBlocks(std::span<const std::uint8_t> blocks, ScriptVariables& v) {
    if (blocks.size() != static_cast<std::size_t>(kSaveVariableBlocksSize)) return false;
    const std::uint8_t* p = blocks.data();
    p = GetWords(p, v.bankV, kBankVCount);
    std::copy(p, p + kBankBCount, v.bankB.begin());
    p += kBankBCount;
    std::copy(p, p + kBankFCount / 8, v.bankF.begin());
    p += kBankFCount / 8;
    p = GetWords(p, v.bankD, kBankDCount);
    p = GetWords(p, v.bankR, kBankRCount);
    p = GetWords(p, v.bankL, kBankLCount);
    p = GetWords(p, v.engineState, 500);
    GetWords(p, v.engineState, kEngineStateCount);
    return true;
}

std::vector<std::uint8_t> BuildSystemDataImage(std::span<const std::uint8_t> existing, const ScriptVariables& v,
                                               bool merge) {
    std::vector<std::uint8_t> image(kSystemDataSize, 0);
    // A short or damaged file gives nothing to merge with (a partial one
    // could carry garbage into the player's flags); bytes after the image
    // are dropped.
    if (SystemDataHolds(existing)) std::copy_n(existing.begin(), kSystemDataSize, image.begin());
    auto place = [&](int offset, const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) image[offset + i] = merge ? image[offset + i] | data[i] : data[i];
    };
    place(kSystemDataLineReadOffset, v.lineReadFlags.data(), v.lineReadFlags.size());
    place(kSystemDataPictureSeenOffset, v.pictureSeenFlags.data(), v.pictureSeenFlags.size());
    place(kSystemDataReservedOffset, v.spare.data(), v.spare.size());
    place(kSystemDataPersistentFlagsOffset, v.persistentFlagBits.data(), kBankECount / 8);
    for (int i = 0; i < kUserConfigurationCount; ++i)
        PutLeAt(image, kSystemDataUserConfigurationOffset + 4 * i, static_cast<std::uint32_t>(v.userConfiguration[i]));
    PutLeAt(image, kSystemDataCrcOffset, UpdateCrc32(image.data(), kSystemDataCrcOffset, 0));
    std::copy(v.bankB.begin() + kPersistentByteFirst, v.bankB.end(), image.begin() + kSystemDataPersistentBytesOffset);
    return image;
}

void WriteSystemData() { WriteSystemDataImage(false); }

void WriteSaveFile(int number) {
    if (SavingBlocked()) return;
    if (number >= 1 && GetEngineStateWord(es::kGameMode) != 1) return;
    if (GetGameConfig().Cell(kCellSavePageCount) == 0) GetGameConfig().cells[kCellSavePageCount] = 10;
    WriteSystemDataImage(true);
    if (number < 1) return;

    std::vector<std::uint8_t> header(kSaveHeaderSize, 0);
    int position = 2;
    for (const std::string& s : HeaderStrings()) {
        const int written = PutSaveHeaderString(s, header, position);
        // The fixed strings take a few kilobytes; one that does not fit is
        // stored empty rather than cut.
        position += written ? written : PutSaveHeaderString("", header, position);
    }
    const BacklogLists& backlog = GetBacklogLists();
    const std::size_t entries = std::min({backlog.text.size(), backlog.scene.size(), backlog.voice.size(), backlog.sprites.size()});
    // The entries, newest first, as many as leave room for their faces,
    // which follow them in the same order.
    const auto faceOf = [&backlog](std::size_t e) { return e < backlog.face.size() ? backlog.face[e] : std::string(); };
    int count = 0;
    int facesSize = 0;
    for (std::size_t e = entries; e-- > 0;) {
        int at = position;
        bool fits = true;
        for (const std::string* s : {&backlog.sprites[e], &backlog.scene[e], &backlog.voice[e], &backlog.text[e]}) {
            const int written = PutSaveHeaderString(*s, header, at);
            if (!written) { fits = false; break; }
            at += written;
        }
        const int faceSize = static_cast<int>(faceOf(e).size()) + 1;
        if (!fits || at + facesSize + faceSize >= kSaveHeaderSize) break;
        position = at;
        facesSize += faceSize;
        ++count;
    }
    // What a refused entry wrote past the last kept one is zeroed again.
    std::fill(header.begin() + position, header.end(), std::uint8_t{0});
    for (int n = 0; n < count; ++n)
        position += PutSaveHeaderString(faceOf(entries - 1 - static_cast<std::size_t>(n)), header, position);
    header[0] = static_cast<std::uint8_t>(count);
    header[1] = static_cast<std::uint8_t>(count >> 8);

    FillResumeData(GetScriptVariables());
    const std::vector<std::uint8_t> thumbnail = MakeThumbnail(SaveThumbnailWidth(), SaveThumbnailHeight());
    const std::vector<std::uint8_t> blocks = SerializeSaveVariableBlocks(GetScriptVariables());
    const std::string target = g_stagingPath.empty() ? SaveFilePath(number) : g_stagingPath;
    if (!kit::WriteFileAtomic(target, {{header.data(), header.size()},
                                                     {thumbnail.data(), thumbnail.size()},
                                                     {blocks.data(), blocks.size()}})) {
        kit::LogToStderr("The save file could not be written; the earlier save is kept.");
        return;
    }
    RememberLatestSave(number);
}

void LoadSaveFile(int number) {
    if (number < 1) {
        ReadSystemData();
        return;
    }
    // The gallery closes whatever the file turns out to be.
    if (GetModeWords().sceneMode == kSceneGallery) CloseGallery();
    const std::string path = SaveFilePath(number);
    if (!kit::FileExists(path)) return;
    LoadedSave save;
    if (!ReadSaveFile(path, save)) {
        // The running game goes on untouched; the file stays for the player.
        kit::LogToStderr("The save file is damaged and was not loaded.");
        ReportScriptMessage(kPlainMessage, "save file damaged: not loaded");
        OpenConfirmPanel(RefusedLoadText(), kPanelCannotSave);
        return;
    }
    // The script the game resumes in is loaded first: a script that no
    // longer loads leaves the main slot and the running game as they were.
    if (LoadScriptIntoSlot(save.strings[1], kMainSlot) != 0) {
        kit::LogToStderr("The save file names a script that does not load; it was not loaded.");
        OpenConfirmPanel(RefusedLoadText(), kPanelCannotSave);
        return;
    }
    RestoreScene(save);
}

bool CheckSaveFileBytes(std::span<const std::uint8_t> file) {
    LoadedSave save;
    return ParseSaveFile(file, save);
}

namespace {
// The size is looked at first: a file of another size is not read at all.
bool ReadableSaveAt(const std::string& path) {
    std::vector<std::uint8_t> file;
    return kit::GetFileSizeByPath(path) == SaveFileSize() && kit::ReadWholeFile(path, file) && CheckSaveFileBytes(file);
}
}  // namespace

bool SaveFileReadable(int number) { return ReadableSaveAt(SaveFilePath(number)); }

// The confirmation texts of the game's tables have none for these. The
// slot's mark parts at "\N" into two lines, as a save's title does.
std::string UnreadableSaveSlotText() { return kit::Sj("読み込めない\\Nセーブデータ"); }
std::string RefusedLoadText() { return kit::Sj("セーブデータが壊れているため\nロードできません。"); }

bool RotateSaveFiles(int first, int count) {
    int k = first;
    while (k < first + count - 1 && kit::FileExists(SaveFilePath(k))) ++k;
    // All of them exist: the oldest goes only by being replaced in the
    // rename below, so it is never lost before the others have moved.
    for (int j = k; j > first; --j) {
        if (!kit::RenameFile(SaveFilePath(j - 1), SaveFilePath(j))) return false;
    }
    return true;
}

namespace {
std::string StagedSavePath(int first) { return SaveFilePath(first) + ".new"; }  // see IsOwnSaveFolderFile

// Moves the page's saves one down and the staged save into the first file,
// the page held to its own files: a page of fewer than ten slots rotates
// only those, so the saves never run on into the next page's files. Run
// again after a stop part way, it finishes the same work: the rotation goes
// on from the gap the stop left.
bool PlaceStagedSave(int first, const std::string& staged) {
    return RotateSaveFiles(first, std::min(kRotationFileCount, SlotsPerPage())) &&
           kit::RenameFile(staged, SaveFilePath(first));
}

// Writes the newest save at the first file of a rotating page.
bool WriteRotatingSave(int page1) {
    CaptureScreenToSoftImage();
    const int first = FirstFileOfPage(page1);
    // The new save exists before the oldest one is replaced.
    const std::string staged = StagedSavePath(first);
    kit::DeleteFileByPath(staged);
    g_stagingPath = staged;
    WriteSaveFile(first);
    g_stagingPath.clear();
    return kit::FileExists(staged) && PlaceStagedSave(first, staged);
}
}  // namespace

void FinishStagedSaves() {
    kit::RemoveAtomicWriteLeftovers(g_saveDirectory, IsOwnSaveFolderFile);
    for (const int page : {CellOf(kCellAutoSavePage), CellOf(kCellQuickSavePage)}) {
        if (page < 1) continue;
        const int first = FirstFileOfPage(page);
        const std::string staged = StagedSavePath(first);
        if (!kit::FileExists(staged)) continue;
        if (!ReadableSaveAt(staged)) {
            kit::LogToStderr("An unfinished save could not be read and was removed.");
            kit::DeleteFileByPath(staged);
            continue;
        }
        if (!PlaceStagedSave(first, staged)) kit::LogToStderr("An unfinished save could not be put in its place.");
    }
}

void WriteAutoSave() {
    const ModeWords& modes = GetModeWords();
    const int page = CellOf(kCellAutoSavePage);
    if (GetEngineStateWord(es::kGameMode) != 1 || GetEngineStateWord(es::kSaveLockLevel) >= 1 || page == 0 ||
        modes.loadedFromSave[0] || modes.loadedFromSave[1] || modes.manpuWaitMode != 0)
        return;
    WriteRotatingSave(page);
}

int WriteQuickSave() {
    const int page = CellOf(kCellQuickSavePage);
    if (GetEngineStateWord(es::kSaveLockLevel) != 0 || GetSaveLoadScreen().savingNotAllowed != 0 || page == 0 ||
        GetEngineStateWord(es::kGameMode) != 1 || SavingBlocked())
        return 1;
    return WriteRotatingSave(page) ? 0 : 1;
}

void LoadQuickSave() {
    const int page = CellOf(kCellQuickSavePage);
    if (page != 0) LoadSaveFile(FirstFileOfPage(page));
}

int LoadSaveSlotPreview(int number, std::vector<std::uint32_t>& preview) {
    if (number == 0) return 0;
    const std::size_t pixels = static_cast<std::size_t>(SaveThumbnailWidth()) * SaveThumbnailHeight();
    preview.assign(pixels, 0);
    // Only the thumbnail is read: the screen shows a page of them at once.
    const std::string path = SaveFilePath(number);
    if (kit::GetFileSizeByPath(path) != SaveFileSize()) return 0;
    const int handle = kit::OpenRawFile(path);
    if (handle == -1) return 0;
    std::vector<std::uint8_t> bytes(pixels * 4);
    const std::int64_t got = kit::ReadRawFileAt(handle, kSaveHeaderSize, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    kit::CloseRawFile(handle);
    if (got != static_cast<std::int64_t>(bytes.size())) return 0;
    const std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < pixels; ++i, p += 4) preview[i] = 0xFF000000u | (GetLe(p, 4) & 0xFFFFFFu);
    return 1;
}

void RegisterSaveFiles() {
    SaveEntries& save = GetSaveEntries();
    save.writeSystemData = WriteSystemData;
    save.writeAutoSave = WriteAutoSave;
    save.writeQuickSave = WriteQuickSave;
    save.loadQuickSave = LoadQuickSave;
}

}  // namespace tsuzuri
