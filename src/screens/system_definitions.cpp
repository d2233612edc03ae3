#include "screens/system_definitions.h"

namespace tsuzuri {

ConfirmTexts& GetConfirmTexts() {
    static ConfirmTexts texts;
    return texts;
}

ConfirmPanelLayout& GetConfirmPanelLayout() {
    static ConfirmPanelLayout layout;
    return layout;
}

SystemLayout& GetSystemLayout() {
    static SystemLayout layout;
    return layout;
}

std::array<std::string, kVoiceFilterCount>& GetVoiceFilterNames() {
    static std::array<std::string, kVoiceFilterCount> names;
    return names;
}

const std::string& GetConfirmText(ConfirmTextKey key) {
    static const std::string none;
    if (key < 0 || key >= kConfirmTextCount) return none;
    return GetConfirmTexts().texts[key];
}

void LoadSystemDefinitions() {}

}  // namespace tsuzuri
