// The sound commands and SYNC; the text and window records join this table
// when the message window is built.
#include "presentation/text_commands.h"

#include <array>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/clock.h"
#include "presentation/message_window.h"
#include "presentation/sound_channels.h"
#include "presentation/voice_timeline.h"
#include "script/interpreter_commands.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr int kSeOffAll = 255;  // what SEOFF without an argument stores

bool Skipping() { return GetSkipState().skipMode != 0; }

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
    if (IsOff(name)) name.clear();
    GetSceneNames().bgVoice = name;
    PlayBackgroundVoice(name);
    return CommandExit::kCommon;
}

CommandExit HandleMusic(CommandStep& step) {
    const int n = ReadWordOperand(step);
    if (n < 0) StartBgmFadeOut(-n);
    else PlayBgmNumber(n);
    return CommandExit::kCommon;
}

CommandExit HandleSync(CommandStep& step) {
    VoiceEvent event;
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
    CommandRow{20, HandleVoice},          CommandRow{21, HandleSe},
    CommandRow{22, HandleLoopSe},         CommandRow{23, HandleLoopSeOff},
    CommandRow{25, HandleMusic},          CommandRow{90, HandleMultiSe},
    CommandRow{97, HandleLoopSeFadeOut},  CommandRow{100, HandleLoopSeFadeIn},
    CommandRow{101, HandleLoopSeCrossfade}, CommandRow{106, HandleBackgroundVoice},
    CommandRow{116, HandleSync},
};

}  // namespace

void RegisterTextCommands() { RegisterCommandRows(kTextCommands); }

}  // namespace tsuzuri
