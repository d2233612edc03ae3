// The text lines, speaker lines and click waits, the text-window commands,
// the sound commands and SYNC.
#include "presentation/text_commands.h"

#include <array>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/entries/staff_roll_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "kit/clock.h"
#include "kit/sjis.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/voice_timeline.h"
#include "script/interpreter_commands.h"
#include "script/variable_space.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Only channel 255 also fades out the one-shot sound effects in HandleLoopSeOff; every other value
// stops just that loop channel.
constexpr int kSeOffAll = 255;  // what SEOFF without an argument stores

// CLICK and "=" both hand this fixed length to ComputeAutoWait instead of the length the text has
// built up.
constexpr int kKeepMessageAutoLength = 20;  // what the waits that keep the message count

// Any nonzero skip mode counts, whichever kind of skipping it is.
bool Skipping() { return GetSkipState().skipMode != 0; }

// Sets the mode word runOnCount to 1 before the common exit; the comment line and a text line met
// while skipping both leave through here.
CommandExit RunOn() {
    GetModeWords().runOnCount = 1;
    return CommandExit::kCommon;
}

// ---- Text and speaker lines ----

CommandExit HandleTextLine(CommandStep& step) {
    // Read unsigned: a script may hold more than 32767 strings.
    const int index = ReadUnsignedWordOperand(step);
    // Name placeholders are expanded before either branch, so staff-roll lines get the expanded
    // names too.
    std::string text = ExpandNamePlaceholders(SlotString(GetScriptSlot(step.slot), index));
    // In the staff-roll scene mode the line goes to the staff-roll list and the message window is
    // left untouched; the handler yields after storing the program counter.
    if (GetModeWords().sceneMode == kSceneStaffRoll) {
        StoreProgramCounter(step);
        GetStaffRollEntries().addStaffRollLine(text);
        return CommandExit::kYield;
    }
    MessageState& m = GetMessageState();
    m.pendingText = std::move(text);
    StoreProgramCounter(step);
    SetEngineStateWord(es::kProgramCounter, step.end);
    // MarkCurrentLineRead's colour becomes both the message colour and the line colour; the cast
    // to uint32 keeps its bits as they are.
    m.colour = static_cast<std::uint32_t>(MarkCurrentLineRead(step.slot));
    m.lineColour = m.colour;
    // Read after marking: an unread line stops skipping.
    const bool skipping = Skipping();
    // The message starts either way; only the exit differs, running on while skipping.
    StartMessage();
    return skipping ? RunOn() : CommandExit::kCommon;
}

CommandExit HandleCommentLine(CommandStep& step) {
    // The operand must still be read so that the step moves past it.
    ReadStringIndexOperand(step);  // a define line's text; nothing here uses it
    return RunOn();
}

// No operand is read; outside the staff roll an empty line does nothing, and inside it adds a
// blank staff-roll line.
CommandExit HandleEmptyLine(CommandStep&) {
    if (GetModeWords().sceneMode == kSceneStaffRoll) GetStaffRollEntries().addStaffRollLine("");
    return CommandExit::kCommon;
}

CommandExit HandleUnrecognisedLine(CommandStep& step) {
    // The string index is read and dropped only to move the step past the record.
    ReadStringIndexOperand(step);
    return CommandExit::kCommon;
}

void ShowSpeaker(const CommandStep& step, const std::string& name) {
    // Marking the line read gives the colour the speaker name is drawn in; the same name also
    // becomes the backlog speaker.
    const std::int32_t colour = MarkCurrentLineRead(step.slot);
    SetSpeakerName(name, colour);
    GetBacklogSpeaker() = name;
}

CommandExit HandleSpeakerByNumber(CommandStep& step) {
    const int n = ReadByteOperand(step);
    // Only four player names exist; a damaged record names another.
    if (n >= kPlayerNameCount) {
        ReportScriptMessage(kScriptError, kit::Sj("話者の番号が範囲外なので無視した: ") + std::to_string(n));
        return CommandExit::kCommon;
    }
    // The index is checked above, so it is a valid index into the player names.
    ShowSpeaker(step, GetConfigurationState().playerNames[static_cast<std::size_t>(n)]);
    return CommandExit::kCommon;
}

CommandExit HandleSpeakerByName(CommandStep& step) {
    const int index = ReadStringIndexOperand(step);
    // Index -1 names no one: an empty name goes to ShowSpeaker, which sets an empty speaker and an
    // empty backlog speaker.
    const std::string name =
        index == -1 ? std::string() : ExpandNamePlaceholders(SlotString(GetScriptSlot(step.slot), index));
    ShowSpeaker(step, name);
    return CommandExit::kCommon;
}

// ---- Waits ----

CommandExit HandleClickWaitClears(CommandStep&) {
    MessageState& m = GetMessageState();
    // The auto wait is worked out from the built-up length only when the auto-wait option cell is
    // set, but the length is reset to 0 either way.
    if (GetGameConfig().Cell(kCellAutoWaitOption) != 0) ComputeAutoWait(m.accumulatedAutoLength);
    m.accumulatedAutoLength = 0;
    GetModeWords().scriptWaitState = kWaitClickClears;
    return CommandExit::kYield;
}

CommandExit HandleClickWaitKeeps(CommandStep&) {
    GetModeWords().scriptWaitState = kWaitClickKeeps;
    // Unlike CLICK, the built-up length is dropped here, so the next clearing wait counts only
    // text shown after this one.
    ComputeAutoWait(kKeepMessageAutoLength);
    GetMessageState().accumulatedAutoLength = 0;
    return CommandExit::kYield;
}

// CLICK leaves the accumulated length for the next clearing wait.
CommandExit HandleClick(CommandStep&) {
    GetModeWords().scriptWaitState = kWaitClickKeeps;
    ComputeAutoWait(kKeepMessageAutoLength);
    return CommandExit::kYield;
}

CommandExit HandleClearMessage(CommandStep&) {
    ClearMessage();
    return CommandExit::kYield;
}

// ---- Text window ----

CommandExit HandleWindowOpen(CommandStep& step) {
    // The word operand is passed on as read, with no range check.
    OpenTextWindow(ReadWordOperand(step));
    return CommandExit::kYield;
}

CommandExit HandleWindowClose(CommandStep& step) {
    CloseTextWindow(ReadWordOperand(step));
    return CommandExit::kYield;
}

CommandExit HandleWindowShown(CommandStep& step) {
    // The byte goes straight into the engine-state word with no check.
    SetEngineStateWord(es::kTextWindowShown, ReadByteOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleWindowMode(CommandStep& step) {
    SetTextWindowMode(ReadByteOperand(step));
    return CommandExit::kCommon;
}

// The custom window: its picture and where everything sits on it; the grid
// of characters and lines and the pitches stay those of the current mode.
CommandExit HandleChangeWindow(CommandStep& step) {
    const std::string name = ReadStringOperand(step);
    // The ten words are read in record order and matched by position to kWords below, so the two
    // lists must keep the same order.
    std::array<int, 10> a{};
    for (int& value : a) value = ReadWordOperand(step);
    GetCustomTextWindowName() = name;
    constexpr std::array kWords = {es::kTextWindowX,     es::kTextWindowY,      es::kTextOffsetX,
                                   es::kTextOffsetY,     es::kTextAreaWidth,    es::kTextAreaHeight,
                                   es::kNamePlateOffsetX, es::kNamePlateOffsetY, es::kClickWaitIconX,
                                   es::kClickWaitIconY};
    for (std::size_t i = 0; i < a.size(); ++i) SetEngineStateWord(kWords[i], a[i]);
    // Mode 2 is set only after the name and all ten words are stored.
    SetTextWindowMode(2);
    return CommandExit::kCommon;
}

// ---- Sound ----

// "OFF" in any letter case (plain ASCII, so no Shift-JIS byte can match).
bool IsOff(std::string_view name) {
    if (name.size() != 3) return false;
    constexpr std::string_view kOff = "OFF";
    for (std::size_t i = 0; i < 3; ++i)
        if ((name[i] & ~0x20) != kOff[i]) return false;
    return true;
}

CommandExit HandleVoice(CommandStep& step) {
    const std::string name = ReadStringOperand(step);
    if (!Skipping()) {
        // The start time is taken before PlayVoice, so SYNC event times are counted from the
        // moment the voice was asked for.
        GetVoiceTimeline().voiceStart = kit::GetNowMs();
        PlayVoice(name);  // clears the timeline
    } else {
        // No voice plays, so the last voice's events are all due: they fire
        // before the table is cleared, and this voice's events fire as soon
        // as they are written, so a skipped scene ends as it would have.
        RunVoiceTimeline();
        ClearVoiceTimeline();
        GetVoiceTimeline().dueAtOnce = true;
    }
    // The last voice name is kept even when skipping; the backlog gets it only while the game-mode
    // word is nonzero.
    GetSceneNames().lastVoice = name;
    if (GetEngineStateWord(es::kGameMode) != 0) SetBacklogVoice(name);
    return CommandExit::kCommon;
}

CommandExit HandleSe(CommandStep& step) {
    PlaySe(ReadStringOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleMultiSe(CommandStep& step) {
    PlayMultiSe(ReadStringOperand(step));
    return CommandExit::kCommon;
}

CommandExit HandleLoopSe(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    const int channel = ReadByteOperand(step);
    // Operands come name first, then channel; the name "0" is turned into the empty name.
    if (name == "0") name.clear();  // the empty name stops the channel
    PlayLoopSe(name, channel);
    return CommandExit::kCommon;
}

CommandExit HandleLoopSeOff(CommandStep& step) {
    const int channel = ReadByteOperand(step);
    StopLoopSe(channel);
    if (channel == kSeOffAll) FadeStopSeOneShot();
    return CommandExit::kCommon;
}

CommandExit HandleLoopSeFadeIn(CommandStep& step) {
    const std::string name = ReadStringOperand(step);
    // The record holds time before channel, but FadeInLoopSe takes the channel first.
    const int time = ReadWordOperand(step);
    const int channel = ReadByteOperand(step);
    FadeInLoopSe(name, channel, time);
    return CommandExit::kCommon;
}

CommandExit HandleLoopSeFadeOut(CommandStep& step) {
    const int time = ReadWordOperand(step);
    const int channel = ReadByteOperand(step);
    FadeOutLoopSe(channel, time);
    return CommandExit::kCommon;
}

CommandExit HandleLoopSeCrossfade(CommandStep& step) {
    const std::string name = ReadStringOperand(step);
    const int time = ReadWordOperand(step);
    CrossfadeLoopSe(name, time);
    return CommandExit::kCommon;
}

CommandExit HandleBackgroundVoice(CommandStep& step) {
    std::string name = ReadStringOperand(step);
    // The cleared name is both stored as the scene's background voice and played, so the kept name
    // and the playing state agree.
    if (IsOff(name)) name.clear();
    GetSceneNames().bgVoice = name;
    PlayBackgroundVoice(name);
    return CommandExit::kCommon;
}

CommandExit HandleMusic(CommandStep& step) {
    const int n = ReadWordOperand(step);
    // A negative number is a fade-out time: -500 fades the music over 500.
    if (n < 0) {
        StartBgmFadeOut(-n);
        return CommandExit::kCommon;
    }
    // Reporting comes before playing, so a missing piece is reported and still passed to
    // PlayBgmNumber.
    ReportMusicIfMissing(n);
    PlayBgmNumber(n);
    return CommandExit::kCommon;
}

CommandExit HandleSync(CommandStep& step) {
    VoiceEvent event;
    // The operands after the kind depend on the kind, and each case must read exactly its own so
    // that the step lands on the next record: a sprite event takes a name and two words, a
    // background or manpu event a name and one word, and a sound or face event a name only.
    event.time = ReadUnsignedWordOperand(step);
    event.kind = ReadByteOperand(step);
    switch (event.kind) {
    case kVoiceEventSprite:
        event.name = ReadStringOperand(step);
        event.number1 = ReadWordOperand(step);
        event.number2 = ReadWordOperand(step);
        break;
    case kVoiceEventBackground:
    case kVoiceEventManpu:
        event.name = ReadStringOperand(step);
        event.number1 = ReadWordOperand(step);
        break;
    case kVoiceEventSound:
    case kVoiceEventFace:
        event.name = ReadStringOperand(step);
        break;
    default:  // none and W carry nothing more
        break;
    }
    AddVoiceEvent(event);  // a seventeenth event is dropped
    return CommandExit::kCommon;
}

// XFADE (24) is compiled and passed over.
constexpr std::array kTextCommands = {
    CommandRow{1, HandleTextLine},        CommandRow{2, HandleCommentLine},
    CommandRow{3, HandleEmptyLine},       CommandRow{4, HandleClickWaitClears},
    CommandRow{5, HandleClickWaitKeeps},  CommandRow{12, HandleSpeakerByNumber},
    CommandRow{13, HandleSpeakerByName},  CommandRow{14, HandleUnrecognisedLine},
    CommandRow{36, HandleWindowOpen},     CommandRow{37, HandleWindowClose},
    CommandRow{69, HandleWindowShown},    CommandRow{83, HandleClick},
    CommandRow{84, HandleClearMessage},   CommandRow{91, HandleChangeWindow},
    CommandRow{92, HandleWindowMode},
    CommandRow{20, HandleVoice},          CommandRow{21, HandleSe},
    CommandRow{22, HandleLoopSe},         CommandRow{23, HandleLoopSeOff},
    CommandRow{25, HandleMusic},          CommandRow{90, HandleMultiSe},
    CommandRow{97, HandleLoopSeFadeOut},  CommandRow{100, HandleLoopSeFadeIn},
    CommandRow{101, HandleLoopSeCrossfade}, CommandRow{106, HandleBackgroundVoice},
    CommandRow{116, HandleSync},
};

}  // namespace

// Each row pairs a record number with its handler, and the whole table is handed to the
// interpreter in one call.
void RegisterTextCommands() { RegisterCommandRows(kTextCommands); }

}  // namespace tsuzuri
