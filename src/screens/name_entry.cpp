/*
 * Lets the player edit one of the four player names. HandleSetName stores which name in module
 * state and opens the name-change confirm panel; each frame StepNameEntry makes the panel's text
 * input when it has none, ends the entry on Enter or Escape, and draws the input and IME mode.
 * AcceptPlayerName takes a name only when every character is double-byte and puts it in the
 * configuration, and SavePlayerNames refreshes the names-changed flag and writes the names to the
 * registry.
 */
#include "screens/name_entry.h"

#include <string>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/sjis.h"
#include "kit/text_input.h"
#include "presentation/sound_channels.h"
#include "screens/confirm_panel.h"
#include "screens/system_definitions.h"

namespace tsuzuri {

namespace {

constexpr int kSoundCancel = 2;

// Only SetNameEntryIndex changes it, after checking the range, so it stays within 0 to 3.
int g_nameEntryIndex = 0;

bool IsNameIndex(int index) { return index >= 0 && index < kPlayerNameCount; }

}  // namespace

bool SetNameEntryIndex(int index) {
    if (!IsNameIndex(index)) {
        ReportScriptMessage(kScriptError,
                            kit::Sj("名前入力の番号は0から3まで: ") + std::to_string(index));
        return false;
    }
    g_nameEntryIndex = index;
    return true;
}

int GetNameEntryIndex() { return g_nameEntryIndex; }

bool IsDoubleByteName(std::string_view name) {
    // Each character must begin with a lead byte and be two bytes long; the empty name runs no
    // step and passes.
    for (std::size_t i = 0; i < name.size(); i = kit::NextSjisChar(name, i)) {
        if (!kit::IsSjisLeadByte(static_cast<std::uint8_t>(name[i])) || kit::SjisCharLength(name, i) != 2)
            return false;
    }
    return true;
}

void StartNameEntry() {
    ConfirmPanel& panel = GetConfirmPanel();
    panel.textInput = kit::CreateTextInput(kNameEntryMaxBytes, 1);
    kit::ActivateTextInput(panel.textInput);
}

void StepNameEntry(int panelX, int panelY, int panelHeight) {
    ConfirmPanel& panel = GetConfirmPanel();
    // A refused name took the input with it: the player starts afresh.
    if (kit::GetTextInputState(panel.textInput) == -1) StartNameEntry();
    switch (kit::GetTextInputState(panel.textInput)) {
    case kit::kTextInputFinished:
        AcceptPlayerName();
        return;
    case kit::kTextInputCancelled:
        // As a right click: the edited name stays as it was.
        PlaySystemSe(kSoundCancel);
        CloseConfirmPanel();
        return;
    default:
        break;
    }
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawTextInput(rt.letterboxX + panelX + 80, rt.letterboxY + panelY + 3 * panelHeight / 4 - 20,
                       panel.textInput);
    kit::DrawImeModeLabel(rt.letterboxX + panelX + 30, rt.letterboxY + panelY + panelHeight - 30);
}

void AcceptPlayerName() {
    ConfirmPanel& panel = GetConfirmPanel();
    const int index = g_nameEntryIndex;
    std::string name;
    kit::GetTextInputString(panel.textInput, name);
    // Nothing typed means the edited name's default, and that default faces the same double-byte
    // test.
    if (name.empty() && IsNameIndex(index)) name = GetGameConfig().defaultPlayerNames[static_cast<std::size_t>(index)];
    if (!IsDoubleByteName(name)) {
        // Every text input goes and the handle becomes -1, which the next StepNameEntry answers by
        // making a fresh input; the panel stays open.
        kit::DeleteAllTextInputs();
        panel.textInput = -1;
        return;
    }
    if (IsNameIndex(index)) GetConfigurationState().playerNames[static_cast<std::size_t>(index)] = name;
    SavePlayerNames();
    CloseConfirmPanel();
}

void SavePlayerNames() {
    const auto& names = GetConfigurationState().playerNames;
    const int differ = PlayerNamesDiffer(names, GetGameConfig().defaultPlayerNames) ? 1 : 0;
    SetEngineStateWord(engine_state::kNamesChanged, differ);
    GetEngineRuntime().namesDiffer = differ;
    if (!IsNameIndex(g_nameEntryIndex)) return;
    // Written from the edited name on: editing the second name (index 1) writes NAME2 to NAME4 and
    // leaves NAME1 alone.
    for (int i = g_nameEntryIndex; i < kPlayerNameCount; ++i) {
        const std::string key = "NAME" + std::to_string(i + 1);
        if (!WriteGameRegistryText(key, names[static_cast<std::size_t>(i)]))
            ReportScriptMessage(kScriptError, key + kit::Sj(" をレジストリに書けない"));
    }
}

CommandExit HandleSetName(CommandStep& step) {
    const int index = ReadStringIndexOperand(step);
    const int entry = ReadByteOperand(step);
    // A string index of -1 means the script gave no text, so the name-change confirmation text is
    // used.
    const std::string text = index == -1 ? GetConfirmText(kConfirmTextChangeName)
                                         : std::string(SlotString(GetScriptSlot(step.slot), index));
    // A refused index reports and opens no panel, but the command still yields.
    if (SetNameEntryIndex(entry)) OpenConfirmPanel(text, kPanelChangeName);
    return CommandExit::kYield;
}

}  // namespace tsuzuri
