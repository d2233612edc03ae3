// The settings screen: the player settings (the 100 words of bank G) shown
// as lit buttons and sliders over full-screen sheets, each settings entry's
// meaning fixed by its number. A second page holds the per-character voice
// volumes, tests and mutes when the system definitions give it a switch.
// Every change takes effect at once; closing keeps or cancels the lot and
// writes the system data file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/game_config.h"

namespace tsuzuri {

struct ConfigScreenPicture {
    int image = -1;
    int graph = -1;
};

inline constexpr int kConfigPopupCount = 10;  // "CFG_OM1" to "CFG_OM10"

struct ConfigScreen {
    int hover = 0;      // hover id: entry + 1, 0 none
    int arrowPart = 0;  // 0 none, 1 minus, 2 plus
    bool dragging = false;
    int clickLock = 0;  // frames during which hover and clicks are ignored
    int page = 0;       // 1 the voice page
    std::array<std::int32_t, kUserConfigurationWordCount> backupWords{};
    int backupScreenMode = 0;
    ConfigScreenPicture base;       // sheet 1: "sys_cfg1" or "sys_pv1"
    ConfigScreenPicture lit;        // sheet 2: lit and highlighted parts
    ConfigScreenPicture knob;       // sheet 3: "sys_cfg3"
    ConfigScreenPicture highlight;  // sheet 4, optional
    ConfigScreenPicture sample;     // "sys_cfg_sample", optional
    std::array<ConfigScreenPicture, kConfigPopupCount> popups;
    int knobWidth = 0;
};

ConfigScreen& GetConfigScreen();

// withoutTransition 1 skips the screen transition (window menu, quick
// button).
void OpenConfigScreen(int withoutTransition);
// cancel 1 puts back every word, the screen mode and the mutes.
void CloseConfigScreen(int cancel);
void DrawConfigScreen();
void DrawConfigButtonOn(int n);
void DrawConfigButtonHover(int n);
void DrawConfigSlider(int n, int value);
void DrawConfigTextSample();
void UpdateConfigScreenHover();
void HandleConfigScreenClick(int flags);
void ReleaseConfigScreenButton();
void StepConfigScreen();
void CreateConfigScreenGraphs();
// The value 0-255 that entry n takes from the hovered arrow part or the
// mouse x; value is the word's current value.
int GetConfigSliderValue(int n, int value);
void ResetUserConfiguration();
// Brings every setting a slider sets into the slider's 0 to 255, and every
// setting a row of buttons chooses among them into the row: the system data
// file is anyone's file, the sliders' words scale the volumes, the window
// alpha and the text speeds, and a row's word picks its button. Returns how
// many words changed.
int BringSettingsIntoRange(std::span<std::int32_t, kUserConfigurationWordCount> words);

// RevealSpeed from the player's text-speed settings.
void UpdateRevealSpeed();

// Fills the openers' row and registers the draw and re-create steps.
void RegisterConfigScreen();

}  // namespace tsuzuri
