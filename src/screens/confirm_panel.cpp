#include "screens/confirm_panel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/screen_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/input.h"
#include "kit/soft_image.h"
#include "kit/text_input.h"
#include "presentation/background_layer.h"
#include "presentation/font_atlas.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "script/fixed_scripts.h"
#include "script/interpreter.h"
#include "script/interpreter_commands.h"
#include "screens/message_box.h"
#include "screens/name_entry.h"
#include "screens/save_load_screen.h"
#include "screens/system_definitions.h"
#include "screens/save_files.h"
#include "screens/gallery.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr int kCursorToChoiceWord = 60;  // UserConfiguration: the mouse jumps to the first button

// System sounds.
constexpr int kSoundConfirm = 1;
constexpr int kSoundCancel = 2;
constexpr int kSoundCursor = 4;
constexpr int kSoundOpen = 5;

constexpr int kOpeningFrames = 7;
constexpr int kBlinkFrames = 20;
constexpr int kBlinkHideBit = 4;
constexpr int kTitleTransition = 133;
// Between message lines: one and a half times the font size, at least 32.
// Lines exactly 32 apart leave no gap between the glyphs of a 24-pixel font
// and run the lines of a larger one into each other.
constexpr int kLineSpacing = 32;
int LineSpacing() {
    const int size = GetConfigurationState().fontSettings.size;
    return std::max(kLineSpacing, size * 3 / 2);
}
// Window-menu restriction while a panel is open.
constexpr int kMenuRestrictedByPanel = 3;

ConfirmPanel g_panel;

bool ShowsYesAndNo(int kind) {
    return (kind >= kPanelExit && kind <= kPanelDeleteSave) ||
           (kind >= kPanelLoadSave && kind <= kPanelOverwriteCopy);
}

// The notice fades by itself and has no button to press.
bool ShowsButton2(int kind) { return kind != kPanelQuickSaved; }

void FreePicture(PanelPicture& picture) {
    if (picture.graph != -1) kit::DeleteGraphHandle(picture.graph);
    if (picture.image != -1) kit::DeleteSoftImageHandle(picture.image);
    picture = PanelPicture{};
}

// Every picture of the panel, in one list for loading, re-making and freeing.
std::array<PanelPicture*, 9> AllPictures() {
    ConfirmPanel& p = g_panel;
    return {&p.dimmer, &p.panel, &p.ok[0], &p.ok[1], &p.yes[0], &p.yes[1], &p.no[0], &p.no[1], &p.message};
}

void FreePictures() {
    for (PanelPicture* picture : AllPictures()) FreePicture(*picture);
    g_panel.pictureMessage = false;
}

void ImageSize(int image, int& width, int& height) {
    width = 0;
    height = 0;
    if (image != -1) kit::GetSoftImageDimensions(image, &width, &height);
}

// The lines drawn with the message font into a transparent picture of the
// panel's size, centred by their bytes; or, when the last line is ">name",
// that picture.
void MakeMessage(std::string_view text) {
    ConfirmPanel& p = g_panel;
    const std::vector<std::string> lines = SplitMessageLines(text, static_cast<int>(text.size()) + 1);
    const std::string& last = lines.back();
    if (!last.empty() && last[0] == '>') {
        p.pictureMessage = true;
        p.message.image = LoadInterfaceImage(std::string_view(last).substr(1));
        return;
    }
    p.message.image = kit::CreateArgbSoftImage(p.width, p.height);
    if (p.message.image == -1) return;  // no panel picture, no room for text
    kit::FillSoftImageColor(p.message.image, 0);
    const GameConfig& config = GetGameConfig();
    const int pitch = config.Cell(kCellGlyphPitch);
    const int top = config.Cell(kCellConfirmTextTop) != 0 ? config.Cell(kCellConfirmTextTop) : p.height / 4;
    const int count = static_cast<int>(lines.size());
    const int spacing = LineSpacing();
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const int bytes = static_cast<int>(line.size());
        DrawTextToSoftImage(line, (p.width - bytes * pitch / 2) / 2, top + spacing * i - spacing / 2 * (count - 1),
                            p.message.image, pitch);
    }
}

void PlaceButtons(int kind) {
    ConfirmPanel& p = g_panel;
    const EngineRuntime& rt = GetEngineRuntime();
    const GameConfig& config = GetGameConfig();
    p.x = (rt.gameWidth - p.width) / 2;
    p.y = (rt.gameHeight - p.height) / 2;
    p.button1X = p.x + p.width / 4 - p.buttonWidth / 2 + config.Cell(kCellPanelButton1X);
    p.button2X = p.x + 3 * p.width / 4 - p.buttonWidth / 2 + config.Cell(kCellPanelButton2X);
    p.button1Y = p.y + p.height - p.buttonHeight - 16 + config.Cell(kCellPanelButton1Y);
    p.button2Y = p.y + p.height - p.buttonHeight - 16 + config.Cell(kCellPanelButton2Y);
    // The single OK button sits between the two places.
    if (kind == kPanelCannotSave) p.button2X = (p.button1X + p.button2X) / 2;
}

bool MouseOn(int x, int y) {
    const EngineRuntime& rt = GetEngineRuntime();
    const ConfirmPanel& p = g_panel;
    return rt.mouseX >= x && rt.mouseX < x + p.buttonWidth && rt.mouseY >= y && rt.mouseY < y + p.buttonHeight;
}

// Kind 3 and, while the title runs its own mode, the whole answer: the title
// script starts over black.
void StartTitleOverBlack() {
    GetDriverEntries().resetToScriptMode();
    SetEngineStateWord(es::kGameMode, 0);
    SetBackground("S000", kTitleTransition);
}

void DrawGraphOnGame(int x, int y, int graph) {
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphAt(rt.letterboxX + x, rt.letterboxY + y, graph, 1);
}

// The quick-save notice places its picture as configured, never centred.
void DrawMessage(bool mayCentre) {
    const ConfirmPanel& p = g_panel;
    if (!p.pictureMessage) {
        DrawGraphOnGame(p.x, p.y, p.message.graph);
        return;
    }
    const ConfirmPanelLayout& layout = GetConfirmPanelLayout();
    int x = p.x + layout.x;
    if (mayCentre && layout.centred != 0) {
        int width = 0, height = 0;
        ImageSize(p.message.image, width, height);
        x -= width / 2;
    }
    DrawGraphOnGame(x, p.y + layout.y, p.message.graph);
}

// Kind 6: 7 frames in, 16 at full strength, 8 out, then closed.
void DrawNotice() {
    ConfirmPanel& p = g_panel;
    const int n = ++p.noticeFrames;
    int alpha = 0;
    if (n <= 7)
        alpha = 32 * n;
    else if (n <= 23)
        alpha = 255;
    else if (n <= 31)
        alpha = 1023 - 32 * n;
    if (alpha == 0) {
        CloseConfirmPanel();
        return;
    }
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
    DrawGraphOnGame(p.x, p.y, p.panel.graph);
    DrawMessage(false);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
}

// The panel unfolds from its middle line over the first frames.
void DrawOpening() {
    ConfirmPanel& p = g_panel;
    const EngineRuntime& rt = GetEngineRuntime();
    const int c = ++p.counter;
    const int middle = p.y + p.height / 2;
    const int fold = c * p.height / 16;
    kit::DrawGraphStretched(rt.letterboxX + p.x, rt.letterboxY + middle - fold, rt.letterboxX + p.x + p.width,
                            rt.letterboxY + middle + fold, p.panel.graph, 1);
    if (c >= kOpeningFrames) p.state = kPanelIdle;
}

void DrawYesAndNo() {
    ConfirmPanel& p = g_panel;
    DrawGraphOnGame(p.button2X, p.button2Y, p.no[p.hover == 2 ? 1 : 0].graph);
    if (p.state == kPanelClosing) {
        if (++p.counter > kBlinkFrames) {
            CloseConfirmPanel();
            return;
        }
        if ((p.counter & kBlinkHideBit) != 0) return;
    }
    // A game without yes pictures shows its OK pictures there.
    const PanelPicture* yes = p.yes[0].image != -1 ? p.yes : p.ok;
    DrawGraphOnGame(p.button1X, p.button1Y, yes[p.hover == 1 ? 1 : 0].graph);
}

// Kind 3 after its yes: once the title's transition has run, the title
// script takes over.
void FinishLeavingToTitle() {
    if (GetModeWords().effectBusy != kEffectNone) return;
    JumpToTitleScript();
    CloseConfirmPanel();
}

void AnswerYes(int kind) {
    ConfirmPanel& p = g_panel;
    p.state = kPanelClosing;
    p.counter = 0;
    switch (kind) {
    case kPanelExit:
        GetDriverEntries().resetToScriptMode();
        GetEngineRuntime().quitRequested = 1;
        PlaySystemSe(kSoundConfirm);
        break;
    case kPanelReturnToTitle:
        StartTitleOverBlack();
        // The frames go on composing while the transition runs; the jump
        // follows when it has ended, so no frame loop nests here.
        p.state = kPanelLeavingToTitle;
        break;
    case kPanelOverwriteSave:
    case kPanelDeleteSave:
    case kPanelLoadSave:
    case kPanelOverwriteCopy:
        PerformConfirmedSaveAction();
        PlaySystemSe(kSoundConfirm);
        break;
    case kPanelEndRecollection:
        ReturnToGallery();
        PlaySystemSe(kSoundConfirm);
        break;
    default:
        break;
    }
}

}  // namespace

ConfirmPanel& GetConfirmPanel() { return g_panel; }

void OpenConfirmPanel(std::string_view message, int kind) {
    if (IsPictureSequenceRunning()) return;
    ModeWords& modes = GetModeWords();
    if (modes.titleModeFlags == 2 && kind == kPanelReturnToTitle) {
        StartTitleOverBlack();
        JumpToTitleScript();
        return;
    }
    if (modes.titleModeFlags == 2 && kind == kPanelEndRecollection) {
        ReturnToGallery();
        return;
    }
    // A panel still open gives way to the new one.
    if (modes.confirmPanelKind != kPanelNone) {
        FreePictures();
        if (g_panel.textInput != -1) kit::DeleteTextInput(g_panel.textInput);
    }

    PlaySystemSe(kSoundOpen);
    UpdateWindowMenuEnable(kMenuRestrictedByPanel);
    ConfirmPanel& p = g_panel;
    p = ConfirmPanel{};
    FinishGlyphReveal();
    GetSkipState().skipMode = 0;
    SetEngineStateWord(es::kSkipMirror, 0);

    // Decoded together; the dimmer is optional (a game may have none).
    const std::array<PanelPicture*, 8> pictures = {&p.dimmer, &p.panel, &p.ok[0], &p.ok[1],
                                                   &p.yes[0], &p.yes[1], &p.no[0], &p.no[1]};
    const std::vector<int> images = LoadArchiveImages({"sys_panel_back", "sys_panel", "sys_panel_o1", "sys_panel_o2",
                                                       "sys_panel_y1", "sys_panel_y2", "sys_panel_n1", "sys_panel_n2"});
    for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i]->image = images[i];
    ImageSize(p.panel.image, p.width, p.height);
    ImageSize(p.no[0].image, p.buttonWidth, p.buttonHeight);
    p.text = std::string(message);
    MakeMessage(message);
    PlaceButtons(kind);

    if (GetUserConfigurationWord(kCursorToChoiceWord) != 0) {
        const EngineRuntime& rt = GetEngineRuntime();
        kit::SetMousePosition(rt.letterboxX + p.button1X + 1, rt.letterboxY + p.button1Y + 1);
    }
    CreateConfirmPanelGraphs();
    modes.confirmPanelKind = kind;
    p.hover = 0;
    if (kind == kPanelChangeName) {
        StartNameEntry();
    } else if (kind == kPanelQuickSaved) {
        p.noticeFrames = 0;
    } else {
        p.state = kPanelOpening;
        p.counter = 0;
    }
}

void DrawConfirmPanel() {
    ConfirmPanel& p = g_panel;
    const int kind = GetModeWords().confirmPanelKind;
    if (kind == kPanelNone) return;
    if (kind == kPanelQuickSaved) {
        DrawNotice();
        return;
    }
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    if (p.dimmer.graph != -1) DrawGraphOnGame(0, 0, p.dimmer.graph);
    if (p.state == kPanelOpening) {
        DrawOpening();
        return;
    }
    DrawGraphOnGame(p.x, p.y, p.panel.graph);
    DrawMessage(true);
    if (ShowsYesAndNo(kind)) {
        DrawYesAndNo();
    } else {
        DrawGraphOnGame(p.button2X, p.button2Y, p.ok[p.hover == 2 ? 1 : 0].graph);
        if (kind == kPanelChangeName) StepNameEntry(p.x, p.y, p.height);
    }
    if (p.state == kPanelLeavingToTitle) FinishLeavingToTitle();
}

bool ConfirmPanelHoldsStill() {
    const int kind = GetModeWords().confirmPanelKind;
    return kind == kPanelNone || (kind != kPanelQuickSaved && g_panel.state == kPanelIdle);
}

void UpdateConfirmPanelHover() {
    ConfirmPanel& p = g_panel;
    if (p.state != kPanelIdle) return;
    const int kind = GetModeWords().confirmPanelKind;
    int hover = 0;
    if (ShowsYesAndNo(kind) && MouseOn(p.button1X, p.button1Y))
        hover = 1;
    else if (ShowsButton2(kind) && MouseOn(p.button2X, p.button2Y))
        hover = 2;
    if (hover != 0 && hover != p.hover) PlaySystemSe(kSoundCursor);
    p.hover = hover;
}

void HandleConfirmPanelClick(int flags) {
    ConfirmPanel& p = g_panel;
    const int kind = GetModeWords().confirmPanelKind;
    if (kind == kPanelNone || p.state == kPanelClosing || p.state == kPanelLeavingToTitle) return;
    if (p.state == kPanelOpening) p.state = kPanelIdle;
    // The notice has no buttons: any click ends it early.
    if ((flags & 2) != 0 || kind == kPanelQuickSaved) {
        PlaySystemSe(kSoundCancel);
        CloseConfirmPanel();
        return;
    }
    if ((flags & 1) == 0) return;
    if (MouseOn(p.button2X, p.button2Y)) {
        if (kind == kPanelChangeName) {
            AcceptPlayerName();
            return;
        }
        PlaySystemSe(kSoundCancel);
        CloseConfirmPanel();
        return;
    }
    // Only a panel that shows the yes button takes a click there; the others
    // would wait for a blink that is never drawn.
    if (ShowsYesAndNo(kind) && MouseOn(p.button1X, p.button1Y)) {
        p.hover = 1;
        AnswerYes(kind);
    }
}

void CloseConfirmPanel() {
    ConfirmPanel& p = g_panel;
    ModeWords& modes = GetModeWords();
    FreePictures();
    if (p.textInput != -1) kit::DeleteTextInput(p.textInput);
    p.textInput = -1;
    p.state = kPanelIdle;
    p.hover = 0;
    if (modes.systemScreenState == 0) UpdateWindowMenuEnable(0);
    modes.confirmPanelKind = kPanelNone;
}

void CreateConfirmPanelGraphs() {
    for (PanelPicture* picture : AllPictures()) RemakeGraph(picture->image, picture->graph);
}

CommandExit HandleExitGame(CommandStep&) {
    WriteSaveFile(0);
    OpenConfirmPanel(GetConfirmText(kConfirmTextExit), kPanelExit);
    return CommandExit::kYield;
}

void RegisterConfirmPanel() {
    RegisterScreenSteps(ScreenSlot::kConfirmPanel, {DrawConfirmPanel, CreateConfirmPanelGraphs});
    static constexpr std::array kCommands = {
        CommandRow{50, HandleExitGame},
        CommandRow{53, HandleSetName},
    };
    RegisterCommandRows(kCommands);
    GetScreenEntries().openConfirmPanel = OpenConfirmPanel;
}

}  // namespace tsuzuri
