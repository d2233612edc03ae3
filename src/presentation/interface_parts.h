// Interface parts: the pictures that frame the message (text window and its
// variants, name plate and name box, click-wait strip, backlog parts,
// choice-button frames, the 3 x 3 window parts), the text-window modes and
// their layouts, the window's fade, the row of sixteen quick buttons with
// their hover zoom and their actions, and the panic picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tsuzuri {

inline constexpr int kQuickButtonCount = 16;

// `QuickButtonAction`: the numbers shared by the quick buttons, the keys and
// the system menu.
enum QuickButtonAction : int {
    kQuickSkip = 1,
    kQuickHideWindow = 2,
    kQuickBacklog = 3,
    kQuickAuto = 4,
    kQuickSave = 5,
    kQuickLoad = 6,
    kQuickSaveScreen = 7,
    kQuickLoadScreen = 8,
    kQuickSettings = 9,
    kQuickVoiceReplay = 10,
    kQuickExit = 11,
    kQuickTitleHookA = 12,
    kQuickTitleHookB = 13,
    kQuickExit2 = 14,
    kQuickExit3 = 15,
    kQuickPanic = 16,
};

// `QuickButton`. State -1 absent, 0 normal, 1 hovered, 2 pressed or active.
struct QuickButton {
    int state = -1;
    std::array<int, 3> images{-1, -1, -1};  // A normal, B hover, C pressed
    std::array<int, 3> graphs{-1, -1, -1};
    int width = 0;   // of picture A
    int height = 0;
    int zoom = 0;    // 0 to the zoom maximum
};

struct QuickButtonRow {
    std::array<QuickButton, kQuickButtonCount> buttons{};  // button n at index n - 1
    int hovered = 0;                                       // 1-16, 0 none
    // Style 1's pop-ups: SYS_QB_ON, and SYS_QB_ON2 for button 2.
    std::array<int, 2> popupImages{-1, -1};
    std::array<int, 2> popupGraphs{-1, -1};
};

QuickButtonRow& GetQuickButtons();

// The quick buttons' style (1: the row of pop-up pictures) and the offset of
// their hover pictures; the system definitions' reader fills it at start-up.
struct QuickButtonStyle {
    int type = 0;
    int popupDx = 0;
    int popupDy = 0;
};
QuickButtonStyle& GetQuickButtonStyle();

// A speed table of the settings screen: `count` buttons (0: no table), each
// storing its index 0 to count - 1, and the speed of each.
struct SpeedTable {
    int count = 0;
    std::array<std::int32_t, 5> values{};
};
// The auto-mode speeds; filled at start-up by the system definitions' reader.
SpeedTable& GetAutoSpeedTable();
// The speed a stored setting stands for: with a table the entry it indexes
// (the nearest one when it is outside), without one the setting itself.
std::int32_t SpeedFromTable(const SpeedTable& table, std::int32_t stored);

// The interface pictures: soft images (-1 when missing) and their graphs.
struct InterfacePictures {
    int windowParts = -1;  // "win_parts", or the grey stand-in
    int clickWait = -1;    // "sys_clickw" strip
    int clickWaitGraph = -1;
    int clickWaitFrameWidth = 0;
    int namePlate = -1;    // "sys_np"
    int namePlateGraph = -1;
    // "sys_bl_bar", "sys_bl_cur", "sys_bl_up1", "sys_bl_up2", "sys_bl_down1",
    // "sys_bl_down2", "sys_bl_vr1", "sys_bl_vr2", "sys_bl_end1",
    // "sys_bl_end2", "sys_bl_line".
    std::array<int, 11> backlogParts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int choiceFrame = -1;       // "sys_sel", or built from the parts at 500 x 40
    int choiceHoverFrame = -1;  // "sys_sel2"
    int window = -1;            // the picture of the current mode: "sys_tw" or the custom one
    int windowGraph = -1;
    int window2 = -1;           // "sys_tw2"
    int window2Graph = -1;
    int windowFace = -1;        // "sys_tw_face"
    int windowFaceGraph = -1;
    int nameBox = -1;           // transparent, of the name-plate size; the speaker name goes here
    int nameBoxGraph = -1;
    int windowWidth = 0;        // the window size of the current mode
    int windowHeight = 0;
    int backlogPitchX = 0;      // the text backlog's copy of the pitches
    int backlogLinePitch = 0;
    std::string customWindowLoaded;  // name of the custom picture now in `window`
};

InterfacePictures& GetInterfacePictures();

// The picture name the window-change command stores for mode 2.
std::string& GetCustomTextWindowName();

// `TextWindowFade`: level 0 to 0xFFFF.
struct TextWindowFade {
    int level = 0;
    int step = 0;
    int framesLeft = 0;
    int target = 0;
};

TextWindowFade& GetTextWindowFade();
bool IsTextWindowFading();
// One composed frame of the fade; a finished fade to 0xFFFF sets
// `TextWindowShown`.
void StepTextWindowFade();
// The blend levels of the window picture and of the glyphs this frame.
struct TextWindowLevels {
    int window = 0;
    int text = 0;
};
TextWindowLevels GetTextWindowLevels();

// How pictures are loaded by name: the interface sheet loader, or a test's.
using InterfaceImageLoader = int (*)(std::string_view name);
void SetInterfaceImageLoader(InterfaceImageLoader loader);

void LoadSystemImages();
void SetTextWindowMode(int mode);
void LoadTextWindowImage(int recreateGraph);
// A new ARGB soft image of the size, framed from the window parts; -1 for a
// size of 0 or less.
int BuildNineSliceImage(int width, int height);
void OpenTextWindow(int ms);
void CloseTextWindow(int ms);
void NotifyTextWindowChanged();

void DrawQuickButtons(int dy = 0);
void UpdateQuickButtonHover();
// True when a quick button took the click.
bool ClickQuickButton(int flags);
void ReleaseQuickButton();
void ExecuteQuickButton(int action);

// The panic picture (`PanicPictureGraph`), graph only.
int GetPanicPictureGraph();
void DrawPanicPicture();
void DeletePanicPicture();

// The "sys_tw2" and "sys_tw_face" window variants that have soft images.
void CreateTextWindowVariantGraphs();
// The state images of the present quick buttons, and "SYS_QB_ON" and
// "SYS_QB_ON2" in quick-button style 1.
void CreateQuickButtonGraphs();
// The click-wait strip "sys_clickw".
void CreateClickWaitGraph();

// `TextWindowMode`.
int GetTextWindowMode();
// The click-wait strip and the size of one of its frames.
struct ClickWaitStrip {
    int graph = -1;
    int frameWidth = 0;
    int frameHeight = 0;
};
ClickWaitStrip GetClickWaitStrip();

}  // namespace tsuzuri
