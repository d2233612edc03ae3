/*
 * Runs the settings screen: each numbered entry of the game's region rectangles is a button,
 * slider or toggle that reads or writes one user configuration word. OpenConfigScreen loads the
 * page sheets, knob, sample and popup pictures into g_screen and keeps a copy of the words. While
 * the screen is open, UpdateConfigScreenHover finds the entry under the mouse,
 * HandleConfigScreenClick passes it to ClickEntry, and DrawConfigScreen paints each word's state
 * from the lit sheet. CloseConfigScreen either puts the copied words back (cancel) or writes the
 * screen mode and movie type to the registry. In both cases it then stores the named choices and
 * writes save file 0. The kSliderWords and kChoiceWords tables are shared by the click, drag and
 * range-clamping code, so an entry added to one path must match the others.
 */
#include "screens/config_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/screen_entries.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "data/picture_lookup.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/interface_parts.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/screen_steps.h"
#include "presentation/soft_image_helpers.h"
#include "presentation/sound_channels.h"
#include "presentation/transitions.h"
#include "screens/confirm_panel.h"
#include "screens/font_chooser.h"
#include "screens/save_files.h"
#include "screens/system_definitions.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"
#include "script/variable_space.h"
#include "screens/save_load_screen.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

// Bits of the flags HandleConfigScreenClick receives: left button and right button.
constexpr int kLeft = 1;
constexpr int kRight = 2;

// Values of ModeWords::systemScreenState: the hidden text window, and this screen being open.
constexpr int kScreenHiddenWindow = 1;
constexpr int kScreenConfig = 4;
constexpr int kMenuNormal = 0;
constexpr int kMenuRestricted = 3;
constexpr int kVoicePage = 1;
// Steps after a screen mode change during which hover and clicks are ignored; StepConfigScreen
// counts clickLock down.
constexpr int kScreenModeLockFrames = 10;
// How far an arrow part moves a 0 to 255 slider per click.
constexpr int kArrowStep = 16;

// System sounds.
constexpr int kSoundConfirm = 1;
// System sound numbers passed to PlaySystemSe.
constexpr int kSoundCancel = 2;
constexpr int kSoundDecide = 3;
constexpr int kSoundOpen = 5;

// Kinds of the settings entries.
constexpr int kKindNone = 0;
// Entries of either arrow kind are sliders with minus and plus parts; ArrowPart places those parts
// only for kKindArrowsA.
constexpr int kKindArrowsA = 2;
constexpr int kKindArrowsB = 3;

// Settings entries with a meaning of their own.
constexpr int kEntryTextSample = 82;
// Entry 83 shows the tint toggle; 83 plus the tint word (0 or 1) is the button lit.
constexpr int kEntryTintToggle = 83;
constexpr int kEntryCancel = 65;
constexpr int kEntryPageSwitch = 89;
// Entries from kEntryFirstVoice to kEntryLastVoicePage appear only on the voice page when entry 89
// (the page switch) is defined, and on the first page otherwise.
constexpr int kEntryFirstVoice = 100;
constexpr int kEntryLastVoicePage = 227;
// Voice mute entries come in pairs: voice i owns 164 + 2i (even) and 164 + 2i + 1 (odd).
constexpr int kEntryVoiceMute = 164;
// Sound slot mute entries pair up the same way from 250 to 269.
constexpr int kEntrySlotMute = 250;

// UserConfiguration words.
enum Word : int {
    // Indexes into the user configuration words; groups such as the voice volumes start at their
    // value and run on, one word per voice or slot.
    kWordVoiceVolumes = 10,
    kWordVoiceMutes = 45,
    kWordTintBlue = 46,
    kWordTintGreen = 47,
    kWordTintRed = 48,
    kWordTintOn = 49,
    kWordMovieType = 52,
    kWordAllSoundOff = 53,
    kWordReadTextColour = 54,
    kWordSkipAfterChoice = 55,
    kWordWheelBacklog = 56,
    kWordSoundWhenInactive = 57,
    kWordTextSpeed = 58,
    kWordVoiceFolder1Off = 59,
    kWordCursorToChoice = 60,
    kWordInstantText = 61,
    kWordFastEffects = 62,
    kWordVoiceContinues = 63,
    kWordLowMemoryCache = 64,
    kWordSkipStyle = 65,
    kWordRightClickAction = 66,
    kWordWindowAlpha = 67,
    kWordFreeToggle = 68,
    kWordAutoSpeed = 69,
    kWordCharacterVoiceOff = 70,
    kWordSlotVolumes = 71,
    kWordSlotMutes = 81,
    kWordFreeChoice = 82,
    kWordNamedChoices = 86,
    // Five volume words, 90 to 94, set by sliders 23 to 27.
    kWordVolumes = 90,
    kWordMutes = 95,
};

// The sliders opening gives arrow parts when the arrow layout has a width.
constexpr int kArrowSliders[] = {23, 24, 25, 26, 27, 29, 71, 81, 238, 239};

// The word each slider sets and what must follow a change of it.
enum class After { kNothing, kVolumes, kWindowPicture, kVoiceVolume };
// Slider entries first to last drive the words word to word + (last - first); `after` names what
// SetSliderWord must run once the word changes.
struct SliderWord {
    int first;
    int last;
    int word;
    After after;
};
// Example: slider 25 falls in 23 to 27, so it sets word 90 + 2 = 92 and then re-applies the
// volumes. Slider 245 sets slot volume word 71 + 5 = 76.
constexpr SliderWord kSliderWords[] = {
    {23, 27, kWordVolumes, After::kVolumes},
    {29, 29, kWordWindowAlpha, After::kNothing},
    {71, 71, kWordAutoSpeed, After::kNothing},
    {81, 81, kWordTextSpeed, After::kNothing},
    {84, 84, kWordTintRed, After::kWindowPicture},
    {85, 85, kWordTintGreen, After::kWindowPicture},
    {86, 86, kWordTintBlue, After::kWindowPicture},
    {100, 131, kWordVoiceVolumes, After::kVoiceVolume},
    {238, 238, 43, After::kNothing},
    {239, 239, 44, After::kNothing},
    {240, 249, kWordSlotVolumes, After::kVolumes},
};

// All the screen's state: pictures, page, hover (entry + 1, 0 none), arrow part, drag flag, click
// lock and the copy of the words.
ConfigScreen g_screen;

// The settings a row of buttons chooses: the button shown is the row's
// first plus the word, from 0 to `last`.
struct ChoiceWord {
    // The first word of a group of rows.
    int first;
    int end;  // the row's words, first to end
    std::int32_t last;
};
// BringSettingsIntoRange clamps every word from first to end into 0 to last. Example: words 54 to
// 57 each become 0 or 1, and the four named choice words 86 to 89 become 0 to 3.
constexpr ChoiceWord kChoiceWords[] = {
    {kWordTintOn, kWordTintOn, 1},
    {kWordMovieType, kWordMovieType, 3},
    {kWordReadTextColour, kWordSoundWhenInactive, 1},
    {kWordCursorToChoice, kWordLowMemoryCache, 1},
    {kWordSkipStyle, kWordSkipStyle, 2},
    {kWordRightClickAction, kWordRightClickAction, 4},
    {kWordFreeChoice, kWordFreeChoice, 1},
    {kWordNamedChoices, kWordNamedChoices + 3, 3},
};

// Short accessors for the user configuration words, which sit in the script variables.
std::int32_t W(int word) { return GetUserConfigurationWord(word); }
void SetW(int word, std::int32_t value) { SetUserConfigurationWord(word, value); }
// Reads one bit of a word, treating the word as unsigned so bit 31 shifts cleanly.
bool Bit(int word, int bit) { return (static_cast<std::uint32_t>(W(word)) >> bit & 1u) != 0; }
// Sets or clears one bit and writes the whole word back, leaving the other bits as they were.
void SetBit(int word, int bit, bool on) {
    const std::uint32_t mask = 1u << bit;
    const std::uint32_t value = static_cast<std::uint32_t>(W(word));
    SetW(word, static_cast<std::int32_t>(on ? value | mask : value & ~mask));
}

// A pointer to entry n of the game configuration, or null when n is out of range. HoveredEntry's
// -1 (nothing hovered) therefore gives null.
const RegionRect* Entry(int n) {
    if (n < 0 || n >= kRegionRectCount) return nullptr;
    return &GetGameConfig().regionRects[static_cast<std::size_t>(n)];
}
// Defined means present and of a kind other than kKindNone; undefined entries are neither drawn
// nor hit-tested.
bool Defined(int n) { return Entry(n) != nullptr && Entry(n)->kind != kKindNone; }
// A nonzero cell selects the slot sound layout: per-slot volumes and mute bits in place of the
// four mute words.
bool SlotMode() { return GetGameConfig().Cell(kCellSoundSlotMode) != 0; }
bool HasVoicePage() { return Defined(kEntryPageSwitch); }
bool OnVoicePage() { return g_screen.page == kVoicePage; }
// hover holds entry + 1 so that 0 can mean none; this returns -1 in that case.
int HoveredEntry() { return g_screen.hover - 1; }

// Half-open test: x2 and y2 lie outside the rectangle.
bool Inside(int x, int y, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return x >= x1 && x < x2 && y >= y1 && y < y2;
}
bool InsideEntry(const RegionRect& r, int x, int y) { return Inside(x, y, r.x1, r.y1, r.x2, r.y2); }

struct PartRect {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The minus (1) or plus (2) part of a slider's arrows. Nothing in a game's
// configuration gives the second layout values, so its parts are empty.
PartRect ArrowPart(const RegionRect& r, int part) {
    // All six values are zero, so kKindArrowsB parts have no size and can never be hit.
    static constexpr std::array<std::int32_t, 6> kSecondLayout{};
    const auto& a = r.kind == kKindArrowsA ? GetGameConfig().arrowParts : kSecondLayout;
    // Layout values: [0],[1] offset the minus part from the entry's top left, [2],[3] offset the
    // plus part, and [4],[5] give both parts' size. Example: x1 = 100 with [2] = 200 and [4] = 16
    // puts the plus part at x 300 to 316.
    const std::int64_t x = std::int64_t{r.x1} + (part == 1 ? a[0] : a[2]);
    const std::int64_t y = std::int64_t{r.y1} + (part == 1 ? a[1] : a[3]);
    return {x, y, x + a[4], y + a[5]};
}
bool HasArrows(const RegionRect& r) { return r.kind == kKindArrowsA || r.kind == kKindArrowsB; }

// ---- pictures ----

void FreePicture(ConfigScreenPicture& picture) {
    // Both handles go and the picture returns to its default state, so a later load or remake
    // starts from nothing.
    kit::DeleteGraphHandle(picture.graph);
    kit::DeleteSoftImageHandle(picture.image);
    picture = ConfigScreenPicture{};
}

// Frees any earlier picture first, then keeps only the decoded image; its graph is made later by
// CreateConfigScreenGraphs.
void LoadPicture(ConfigScreenPicture& picture, std::string_view name) {
    FreePicture(picture);
    picture.image = LoadInterfaceImage(name);
}

// Sheets 1, 2 and 4 of a page: full-screen pictures, decoded together so
// the page shows sooner.
void LoadPageSheets(int page) {
    // The voice page has its own three sheets; any other page uses the settings sheets.
    const bool voice = page == kVoicePage;
    const std::array<ConfigScreenPicture*, 3> sheets = {&g_screen.base, &g_screen.lit, &g_screen.highlight};
    for (ConfigScreenPicture* sheet : sheets) FreePicture(*sheet);
    const std::vector<int> images = voice ? LoadArchiveImages({"sys_pv1", "sys_pv2", "sys_pv4"})
                                          : LoadArchiveImages({"sys_cfg1", "sys_cfg2", "sys_cfg4"});
    // The order of the names gives the slots: sheet 1 is the base, sheet 2 the lit states, sheet 4
    // the hover highlight.
    for (std::size_t i = 0; i < sheets.size(); ++i) sheets[i]->image = images[i];
}

// Frees every picture the screen loaded, the popups included.
void FreeAllPictures() {
    for (ConfigScreenPicture* p : {&g_screen.base, &g_screen.lit, &g_screen.knob, &g_screen.highlight, &g_screen.sample})
        FreePicture(*p);
    for (ConfigScreenPicture& p : g_screen.popups) FreePicture(p);
}

// Switching pages reloads only the three sheets, then rebuilds the graphs so the new sheets can be
// drawn.
void ShowPage(int page) {
    g_screen.page = page;
    LoadPageSheets(page);
    CreateConfigScreenGraphs();
}

// ---- drawing ----

int GameX(std::int64_t x) { return static_cast<int>(std::clamp<std::int64_t>(x + GetEngineRuntime().letterboxX, INT32_MIN / 2, INT32_MAX / 2)); }
int GameY(std::int64_t y) { return static_cast<int>(std::clamp<std::int64_t>(y + GetEngineRuntime().letterboxY, INT32_MIN / 2, INT32_MAX / 2)); }

// The part (x1, y1)-(x2, y2) of a sheet drawn where it lies on the screen.
void DrawSheetPart(int graph, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    // Copies the part of the sheet that matches its screen position, so each sheet has to be laid
    // out like the screen. Nothing is drawn without a graph or when the rectangle is empty.
    if (graph == -1 || x2 <= x1 || y2 <= y1) return;
    const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX / 2)); };
    kit::DrawGraphRect(GameX(x1), GameY(y1), held(x1), held(y1), held(x2 - x1), held(y2 - y1), graph, 1);
}

// Draws entry n's rectangle from the given sheet; undefined entries draw nothing.
void DrawEntryFrom(int graph, int n) {
    const RegionRect* r = Entry(n);
    if (r == nullptr || r->kind == kKindNone) return;
    DrawSheetPart(graph, r->x1, r->y1, r->x2, r->y2);
}

// Restores full-strength alpha blending after any translucent draw.
void Opaque() { kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255); }

// Each voice's volume slider, plus its mute state. When a pair is defined, the even entry lights
// while unmuted and the odd one while muted; a lone even entry lights only while muted.
void DrawVoiceControls() {
    for (int i = 0; i < kVoiceFilterCount; ++i) {
        if (Defined(kEntryFirstVoice + i)) DrawConfigSlider(kEntryFirstVoice + i, W(kWordVoiceVolumes + i));
        const int even = kEntryVoiceMute + 2 * i;
        const bool muted = Bit(kWordVoiceMutes, i);
        if (Defined(even + 1) && Defined(even)) DrawConfigButtonOn(even + (muted ? 1 : 0));
        else if (Defined(even) && muted) DrawConfigButtonOn(even);
    }
}

// Without slot mode, entries 19 to 22 light when their mute word equals the configured lit value.
// In slot mode, a muted slot lights its even entry and an unmuted one lights its odd entry.
void DrawSoundToggles() {
    const GameConfig& config = GetGameConfig();
    if (!SlotMode()) {
        for (int i = 0; i < 4; ++i)
            if (W(kWordMutes + i) == config.toggleLitValue) DrawConfigButtonOn(19 + i);
        return;
    }
    for (int i = 0; i < kSoundSlotCount; ++i) {
        const int even = kEntrySlotMute + 2 * i;
        if (Bit(kWordSlotMutes, i)) {
            if (Defined(even)) DrawConfigButtonOn(even);
        } else if (Defined(even + 1)) {
            DrawConfigButtonOn(even + 1);
        }
    }
}

// In slot mode a toggle is on when its bit equals filterReverse: with reverse set, a set bit means
// on. Otherwise a toggle is on when its word is 0. The hover is drawn only over toggles that are
// on.
void DrawCharacterVoiceToggles() {
    const bool reverse = GetSystemLayout().filterReverse != 0;
    for (int i = 0; i < kCharacterVoicePrefixCount; ++i) {
        const bool on = SlotMode() ? Bit(kWordCharacterVoiceOff, i) == reverse : W(kWordCharacterVoiceOff + i) == 0;
        if (!on) continue;
        DrawConfigButtonOn(32 + i);
        if (HoveredEntry() == 32 + i) DrawConfigButtonHover(32 + i);
    }
}

// Each row of buttons lights its first entry plus the word's value. Example: 3 + instant text (0
// or 1) lights entry 3 or 4, and 5 + fast effects lights 5 or 6. These match the ranges ClickEntry
// decodes.
void DrawFirstPage() {
    DrawConfigButtonOn(GetConfigurationState().screenMode);
    DrawConfigButtonOn(3 + W(kWordInstantText));
    DrawConfigButtonOn(5 + W(kWordFastEffects));
    DrawConfigButtonOn(7 + W(kWordVoiceContinues));
    DrawConfigButtonOn(9 + W(kWordLowMemoryCache));
    DrawConfigButtonOn(11 + W(kWordSkipStyle));
    DrawConfigButtonOn(14 + W(kWordRightClickAction));
    DrawConfigButtonOn(228 + W(kWordCursorToChoice));
    DrawConfigButtonOn(231 + W(kWordFreeChoice));
    DrawConfigButtonOn(233 + W(kWordMovieType));
    if (Defined(238)) DrawConfigSlider(238, W(43));
    if (Defined(239)) DrawConfigSlider(239, W(44));
    DrawSoundToggles();
    if (W(kWordFreeToggle) != 0) DrawConfigButtonOn(31);
    DrawCharacterVoiceToggles();
    if (W(kWordVoiceFolder1Off) == 0) {
        DrawConfigButtonOn(72);
        if (HoveredEntry() == 72) DrawConfigButtonHover(72);
    }
    // Four named choice rows of four buttons each, starting at 48, 52, 56 and 60.
    for (int k = 0; k < 4; ++k) DrawConfigButtonOn(48 + 4 * k + W(kWordNamedChoices + k));
    DrawConfigButtonOn(73 + W(kWordReadTextColour));
    DrawConfigButtonOn(75 + W(kWordSkipAfterChoice));
    DrawConfigButtonOn(77 + W(kWordWheelBacklog));
    DrawConfigButtonOn(79 + W(kWordSoundWhenInactive));
    if (W(kWordAllSoundOff) == GetGameConfig().toggleLitValue) DrawConfigButtonOn(230);
    for (int i = 0; i < 5; ++i) DrawConfigSlider(23 + i, W(kWordVolumes + i));
    if (!HasVoicePage()) DrawVoiceControls();
    DrawConfigSlider(29, W(kWordWindowAlpha));
    // When a button row is defined (95 for auto speed, 90 for text speed), the word picks a
    // button; otherwise it is shown as a slider.
    if (Defined(95)) DrawConfigButtonOn(95 + W(kWordAutoSpeed));
    else DrawConfigSlider(71, W(kWordAutoSpeed));
    if (Defined(90)) DrawConfigButtonOn(90 + W(kWordTextSpeed));
    else DrawConfigSlider(81, W(kWordTextSpeed));
    DrawConfigButtonOn(kEntryTintToggle + W(kWordTintOn));
    if (Defined(kEntryTintToggle)) {
        DrawConfigSlider(84, W(kWordTintRed));
        DrawConfigSlider(85, W(kWordTintGreen));
        DrawConfigSlider(86, W(kWordTintBlue));
    }
    if (Defined(kEntryTextSample) || GetSystemLayout().sampleWindowType != 0) DrawConfigTextSample();
    // An entry with a popup picture from 1 to kConfigPopupCount shows popups[picture - 1] at its
    // top left plus its popup offset. Such entries get no highlight in DrawConfigScreen.
    const RegionRect* hovered = Entry(HoveredEntry());
    if (hovered != nullptr && hovered->popupPicture >= 1 && hovered->popupPicture <= kConfigPopupCount) {
        Opaque();
        const int graph = g_screen.popups[static_cast<std::size_t>(hovered->popupPicture - 1)].graph;
        if (graph != -1)
            kit::DrawGraphAt(GameX(std::int64_t{hovered->x1} + hovered->popupX),
                             GameY(std::int64_t{hovered->y1} + hovered->popupY), graph, 1);
    }
}

// ---- changes ----

void ReloadWindowPicture() { LoadTextWindowImage(1); }

// The tint words (blue, green, red, on) as they stand.
std::array<std::int32_t, 4> TintWords() {
    // Taken before and after a change so the window picture is reloaded only when a tint word
    // actually differs.
    return {W(kWordTintBlue), W(kWordTintGreen), W(kWordTintRed), W(kWordTintOn)};
}

// Voice entry i and every hidden entry that shares its controls.
void SetVoiceVolume(int i, int value) {
    // Voice 0 sets only its own word. Any other voice also passes its value to every voice j whose
    // follow value is i. Example: with follow[5] == 2, setting voice 2 to 200 also sets word 15 to
    // 200.
    SetW(kWordVoiceVolumes + i, value);
    if (i == 0) return;  // a follow value of 0 means none
    const auto& follow = GetSystemLayout().fltFollow;
    for (int j = 0; j < kVoiceFilterCount; ++j)
        if (follow[static_cast<std::size_t>(j)] == i) SetW(kWordVoiceVolumes + j, value);
}

// The same follow rule as SetVoiceVolume, applied to the mute bits.
void SetVoiceMute(int i, bool muted) {
    SetBit(kWordVoiceMutes, i, muted);
    if (i == 0) return;
    const auto& follow = GetSystemLayout().fltFollow;
    for (int j = 0; j < kVoiceFilterCount; ++j)
        if (follow[static_cast<std::size_t>(j)] == i) SetBit(kWordVoiceMutes, j, muted);
}

// Sets the word slider n drives; false when n is no slider.
bool SetSliderWord(int n, int value) {
    // The first range holding n decides which word is set and what follows the change.
    for (const SliderWord& s : kSliderWords) {
        if (n < s.first || n > s.last) continue;
        switch (s.after) {
            case After::kVoiceVolume:
                SetVoiceVolume(n - s.first, value);
                ApplyVolumes();
                break;
            case After::kVolumes:
                SetW(s.word + n - s.first, value);
                ApplyVolumes();
                break;
            case After::kWindowPicture:
                SetW(s.word, value);
                ReloadWindowPicture();
                break;
            case After::kNothing:
                SetW(s.word + n - s.first, value);
                break;
        }
        return true;
    }
    return false;
}

// The current value of slider n's word, 0 when n is no slider; arrow clicks step from this value.
std::int32_t SliderWordValue(int n) {
    for (const SliderWord& s : kSliderWords)
        if (n >= s.first && n <= s.last) return W(s.word + n - s.first);
    return 0;
}

// Appends "_TEST" to the name; an empty name plays nothing.
void PlayTestVoice(const std::string& name) {
    if (!name.empty()) PlayVoice(name + "_TEST");
}

// The test index picks both the channel and the name from the layout's test buttons. Test 3 plays
// the confirm sound and ignores the name; indexes above 4 do nothing.
void RunSoundTest(int test) {
    const std::string& name = GetSystemLayout().testButtons[static_cast<std::size_t>(test)].name;
    switch (test) {
        case 0: PlayVoice(name); break;
        case 1: PlaySe(name); break;
        case 2: PlayLoopSe(name, 0); break;
        case 3: PlaySystemSe(kSoundConfirm); break;
        case 4: PlayBackgroundVoice(name); break;
        default: break;
    }
}

// Closes the settings and keeps the changes (cancel 0) before the save or load screen opens.
void CloseThenOpenSaveLoad(int isSave) {
    CloseConfigScreen(0);
    OpenSaveLoadScreen(isSave, 0);
}

// Confirm sound for entries 0 to 86 and 164 to 269, except entry 28 (it plays a test voice), 64
// and 65 (closing plays its own decide or cancel sound).
bool ClickSoundFor(int n) {
    return (n >= 0 && n <= 86 && n != 28 && n != 64 && n != kEntryCancel) || (n >= 164 && n <= 269);
}

// Sliders come first: if n is a slider, its new value, from the mouse or the arrow part, is stored
// and nothing else runs. All other entries are decoded by range below.
void ClickEntry(int n) {
    const int value = GetConfigSliderValue(n, SliderWordValue(n));
    if (SetSliderWord(n, value)) return;
    const auto pick = [](int word, int v) { SetW(word, v); };
    const auto toggle = [](int word) { SetW(word, W(word) != 0 ? 0 : 1); };
    // Entries 0 to 2 pick the screen mode. Hover and clicks then pause for kScreenModeLockFrames
    // steps.
    if (n >= 0 && n <= 2) {
        GetDriverEntries().setScreenMode(n);
        g_screen.clickLock = kScreenModeLockFrames;
    } else if (n >= 3 && n <= 10) {
        // Entries 3 to 10 are four on/off pairs over words 61 to 64. Example: n = 6 gives word 61
        // + 1 = 62 and value 1.
        pick(kWordInstantText + (n - 3) / 2, (n - 3) % 2);
    } else if (n >= 11 && n <= 13) {
        pick(kWordSkipStyle, n - 11);
    } else if (n >= 14 && n <= 18) {
        pick(kWordRightClickAction, n - 14);
    } else if (n >= 19 && n <= 22) {
        toggle(kWordMutes + n - 19);
        ApplySoundMuteSettings();
    } else if (n == 28) {
        // With no first voice filter name, a fixed test voice is played instead.
        const std::string& first = GetVoiceFilterNames()[0];
        if (first.empty()) PlayVoice("CV_TEST");
        else PlayTestVoice(first);
    } else if (n == 30) {
        OpenFontChooser();
        g_screen.hover = 0;  // the chooser takes the mouse; nothing behind it is lit
    } else if (n == 31) {
        toggle(kWordFreeToggle);
    } else if (n >= 32 && n <= 47) {
        if (SlotMode()) SetBit(kWordCharacterVoiceOff, n - 32, !Bit(kWordCharacterVoiceOff, n - 32));
        else toggle(kWordCharacterVoiceOff + n - 32);
    } else if (n >= 48 && n <= 63) {
        pick(kWordNamedChoices + (n - 48) / 4, (n - 48) % 4);
    } else if (n == 64 || n == kEntryCancel) {
        // Entry 64 closes and keeps the changes; entry 65 closes and cancels them.
        CloseConfigScreen(n == kEntryCancel ? 1 : 0);
    } else if (n == 66) {
        ResetUserConfiguration();
    } else if (n == 67 || n == 68) {
        // The screen closes and keeps the changes before the confirm panel opens.
        CloseConfigScreen(0);
        if (n == 67) OpenConfirmPanel(GetConfirmText(kConfirmTextTitle), 3);
        else OpenConfirmPanel(GetConfirmText(kConfirmTextExit), 2);
    } else if (n == 69 || n == 70) {
        CloseThenOpenSaveLoad(n == 69 ? 1 : 0);
    } else if (n == 72) {
        toggle(kWordVoiceFolder1Off);
    } else if (n >= 73 && n <= 80) {
        pick(kWordReadTextColour + (n - 73) / 2, (n - 73) % 2);
    } else if (n == kEntryTintToggle) {
        toggle(kWordTintOn);
        ReloadWindowPicture();
    } else if (n == 87) {
        PlaySe("SE_TEST");
    } else if (n == 88) {
        PlayLoopSe("LPSE_TEST", 0);
    } else if (n == kEntryPageSwitch) {
        // Toggles between the first page and the voice page.
        ShowPage(OnVoicePage() ? 0 : kVoicePage);
    } else if (n >= 90 && n <= 94) {
        pick(kWordTextSpeed, n - 90);
    } else if (n >= 95 && n <= 99) {
        pick(kWordAutoSpeed, n - 95);
    } else if (n >= 132 && n <= 163) {
        // Entry 132 + i plays filter i's test voice.
        PlayTestVoice(GetVoiceFilterNames()[static_cast<std::size_t>(n - 132)]);
    } else if (n >= kEntryVoiceMute && n <= 227) {
        // A lone even entry toggles voice i's mute. In a pair, the even entry unmutes and the odd
        // one mutes. Example: n = 167 gives i = 1 and even = 166, so voice 1 and its followers are
        // muted.
        const int i = (n - kEntryVoiceMute) / 2;
        const int even = kEntryVoiceMute + 2 * i;
        if (!Defined(even + 1)) SetVoiceMute(i, !Bit(kWordVoiceMutes, i));
        else SetVoiceMute(i, n != even);
    } else if (n >= 228 && n <= 229) {
        pick(kWordCursorToChoice, n - 228);
    } else if (n == 230) {
        toggle(kWordAllSoundOff);
        ApplySoundMuteSettings();
    } else if (n >= 231 && n <= 232) {
        pick(kWordFreeChoice, n - 231);
    } else if (n >= 233 && n <= 236) {
        pick(kWordMovieType, n - 233);
    } else if (n == 237) {
        // Entry 237 sets the window alpha word straight to 0.
        pick(kWordWindowAlpha, 0);
    } else if (n >= kEntrySlotMute && n <= 269) {
        const int i = (n - kEntrySlotMute) / 2;
        const int even = kEntrySlotMute + 2 * i;
        // A lone even entry toggles the slot's bit. In a pair, the even entry mutes and the odd
        // one unmutes, which matches DrawSoundToggles.
        if (!Defined(even + 1)) SetBit(kWordSlotMutes, i, !Bit(kWordSlotMutes, i));
        else SetBit(kWordSlotMutes, i, n == even);
        ApplySoundMuteSettings();
    } else if (n >= 270 && n <= 274) {
        RunSoundTest(n - 270);
    } else if (n == 275) {
        // Entry 275 sets four words to 1 and the text speed word to 255 in one click.
        for (int word : {kWordTintOn, kWordFastEffects, kWordSkipAfterChoice, kWordSkipStyle}) SetW(word, 1);
        SetW(kWordTextSpeed, 255);
    } else if (n >= 280 && n <= 289) {
        // Entries 280 to 289 raise slot volume n - 280 by kArrowStep, stopping at 255; entries 290
        // to 299 lower it, stopping at 0.
        SetW(kWordSlotVolumes + n - 280, std::min(W(kWordSlotVolumes + n - 280) + kArrowStep, 255));
        ApplyVolumes();
    } else if (n >= 290 && n <= 299) {
        SetW(kWordSlotVolumes + n - 290, std::max(W(kWordSlotVolumes + n - 290) - kArrowStep, 0));
        ApplyVolumes();
    }
}

}  // namespace

ConfigScreen& GetConfigScreen() { return g_screen; }

// Clamps every word a slider drives into 0 to 255 and every choice word into 0 to its last value,
// in place. It returns how many words changed. Example: a volume word of 300 becomes 255 and adds
// 1.
int BringSettingsIntoRange(std::span<std::int32_t, kUserConfigurationWordCount> words) {
    int changed = 0;
    for (const SliderWord& s : kSliderWords) {
        for (int w = s.word; w <= s.word + s.last - s.first; ++w) {
            const std::int32_t value = std::clamp(words[w], 0, 255);
            changed += value != words[w];
            words[w] = value;
        }
    }
    for (const ChoiceWord& c : kChoiceWords) {
        for (int w = c.first; w <= c.end; ++w) {
            const std::int32_t value = std::clamp(words[w], 0, c.last);
            changed += value != words[w];
            words[w] = value;
        }
    }
    return changed;
}

// Does nothing while a picture sequence runs. A hidden text window is shown again first, and the
// window menu is restricted while the screen is open.
void OpenConfigScreen(int withoutTransition) {
    if (IsPictureSequenceRunning()) return;
    ModeWords& modes = GetModeWords();
    if (modes.systemScreenState == kScreenHiddenWindow) {
        OpenTextWindow(0);
        modes.systemScreenState = 0;
    }
    UpdateWindowMenuEnable(kMenuRestricted);
    FinishGlyphRevealIfShowing();
    if (withoutTransition == 0) StartTransition(1);
    PlaySystemSe(kSoundOpen);

    FreeAllPictures();
    CloseFontChooser(1);
    g_screen.page = 0;
    LoadPageSheets(0);
    LoadPicture(g_screen.knob, "sys_cfg3");
    LoadPicture(g_screen.sample, "sys_cfg_sample");
    for (int i = 0; i < kConfigPopupCount; ++i)
        LoadPicture(g_screen.popups[static_cast<std::size_t>(i)], "CFG_OM" + std::to_string(i + 1));
    int height = 0;
    g_screen.knobWidth = 0;
    // The knob width sets the slider tracks; it stays 0 when there is no knob picture.
    if (g_screen.knob.image != -1) kit::GetSoftImageDimensions(g_screen.knob.image, &g_screen.knobWidth, &height);
    CreateConfigScreenGraphs();

    const GameConfig& config = GetGameConfig();
    // Each nonzero variable number copies that variable's value into its named choice word. This
    // happens before the backup, so a cancel brings back these values too.
    for (int k = 0; k < kChoiceVariableCount; ++k) {
        const int number = config.choiceVariableNumbers[static_cast<std::size_t>(k)];
        if (number != 0) SetW(kWordNamedChoices + k, ReadVariableOrLiteral(number));
    }
    // The copy CloseConfigScreen puts back on cancel, together with the screen mode.
    g_screen.backupWords = GetScriptVariables().userConfiguration;
    g_screen.backupScreenMode = GetConfigurationState().screenMode;
    // With an arrow layout width set, every defined slider in kArrowSliders becomes kKindArrowsA.
    // The change is written into the game configuration itself, so it outlasts the screen.
    if (config.arrowParts[4] != 0) {
        for (int n : kArrowSliders) {
            RegionRect& r = GetGameConfig().regionRects[static_cast<std::size_t>(n)];
            if (r.kind != kKindNone) r.kind = kKindArrowsA;
        }
    }
    g_screen.dragging = false;
    g_screen.hover = 0;
    g_screen.arrowPart = 0;
    g_screen.clickLock = 0;
    modes.systemScreenState = kScreenConfig;
}

// The sound-when-inactive word is written to the registry whether or not the screen is cancelled.
void CloseConfigScreen(int cancel) {
    CloseFontChooser(1);
    FreeAllPictures();
    GetModeWords().systemScreenState = 0;
    UpdateWindowMenuEnable(kMenuNormal);
    g_screen.dragging = false;
    g_screen.hover = 0;
    g_screen.page = 0;
    WriteGameRegistryInt("SOUND_GLOBAL", W(kWordSoundWhenInactive));
    if (cancel != 0) {
        PlaySystemSe(kSoundCancel);
        // The tint is taken before the restore so the window picture is reloaded only if
        // cancelling changes it.
        const auto tint = TintWords();
        GetScriptVariables().userConfiguration = g_screen.backupWords;
        GetDriverEntries().setScreenMode(g_screen.backupScreenMode);
        // Everything the words drive goes back with them.
        ApplyVolumes();
        ApplySoundMuteSettings();
        if (TintWords() != tint) ReloadWindowPicture();
    } else {
        PlaySystemSe(kSoundDecide);
        WriteGameRegistryInt("CFG_SCR", GetConfigurationState().screenMode);
        WriteGameRegistryInt("MOVIE_TYPE", W(kWordMovieType));
    }
    // Runs after the cancel branch, so a cancel writes the backed-up choice values back to the
    // variables.
    const GameConfig& config = GetGameConfig();
    for (int k = 0; k < kChoiceVariableCount; ++k) {
        const int number = config.choiceVariableNumbers[static_cast<std::size_t>(k)];
        if (number != 0) WriteVariable(number, W(kWordNamedChoices + k));
    }
    const SceneNames& names = GetSceneNames();
    // Restarts the scene's background voice and its channel 0 loop sound, and stops any test voice
    // or one-shot sound, before save file 0 is written.
    PlayBackgroundVoice(names.bgVoice);
    if (!names.loopSeChannel0.empty()) PlayLoopSe(names.loopSeChannel0, 0);
    UpdateRevealSpeed();
    StopVoice();
    StopSeOneShot();
    WriteSaveFile(0);
}

// A button's lit state is its own rectangle copied from the lit sheet.
void DrawConfigButtonOn(int n) { DrawEntryFrom(g_screen.lit.graph, n); }

// Entries with a popup picture show the popup in place of a lit hover.
void DrawConfigButtonHover(int n) {
    const RegionRect* r = Entry(n);
    if (r == nullptr || r->popupPicture != 0) return;
    DrawConfigButtonOn(n);
}

// The value is clamped to 0 to 255. A positive volumeKnob style fills a bar whose width is rounded
// down to a multiple of the style, and is at least 1 pixel for any value above 0. Example: width
// 200, value 128, style 8 gives 128 * 200 / 256 = 100, then 100 / 8 = 12, so 96 pixels.
void DrawConfigSlider(int n, int value) {
    const RegionRect* r = Entry(n);
    if (r == nullptr || r->kind == kKindNone) return;
    const std::int64_t v = std::clamp(value, 0, 255);
    const std::int64_t width = std::int64_t{r->x2} - r->x1;
    const int style = GetSystemLayout().volumeKnob;
    Opaque();
    if (style > 0) {
        std::int64_t bar = style * (v * width / 256 / style);
        if (v > 0) bar = std::max<std::int64_t>(bar, 1);
        DrawSheetPart(g_screen.lit.graph, r->x1, r->y1, r->x1 + bar, r->y2);
    } else if (g_screen.knob.graph != -1) {
        const std::int64_t track = std::max<std::int64_t>(width - g_screen.knobWidth, 0);
        kit::DrawGraphAt(GameX(r->x1 + v * track / 256), GameY(r->y1), g_screen.knob.graph, 1);
    }
    // The arrow part under the mouse is lit only on the hovered slider.
    if (HoveredEntry() == n && HasArrows(*r) && g_screen.arrowPart != 0) {
        const PartRect p = ArrowPart(*r, g_screen.arrowPart);
        DrawSheetPart(g_screen.lit.graph, p.x1, p.y1, p.x2, p.y2);
    }
}

// Type 1 draws the sample's lit rectangle at the window alpha. Type 0 draws the sample picture, or
// the background from the text window's position, and then the window picture at that alpha. Any
// other type draws nothing.
void DrawConfigTextSample() {
    const RegionRect* r = Entry(kEntryTextSample);
    const int type = GetSystemLayout().sampleWindowType;
    const int alpha = std::clamp(W(kWordWindowAlpha), 0, 255);
    if (type == 1) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
        DrawSheetPart(g_screen.lit.graph, r->x1, r->y1, r->x2, r->y2);
        Opaque();
        return;
    }
    if (type != 0) return;
    const std::int64_t w = std::int64_t{r->x2} - r->x1;
    const std::int64_t h = std::int64_t{r->y2} - r->y1;
    if (w <= 0 || h <= 0) return;
    const int width = static_cast<int>(std::min<std::int64_t>(w, INT32_MAX / 2));
    const int height = static_cast<int>(std::min<std::int64_t>(h, INT32_MAX / 2));
    Opaque();
    if (g_screen.sample.graph != -1) {
        kit::DrawGraphRect(GameX(r->x1), GameY(r->y1), 0, 0, width, height, g_screen.sample.graph, 1);
    } else {
        const int background = GetBackgroundLayer().graph;
        if (background != -1)
            kit::DrawGraphRect(GameX(r->x1), GameY(r->y1), GetEngineStateWord(es::kTextWindowX),
                               GetEngineStateWord(es::kTextWindowY), width, height, background, 1);
    }
    const int window = GetInterfacePictures().windowGraph;
    if (window != -1) {
        kit::SetBlendModeAndLevel(kit::BlendModeAlpha, alpha);
        kit::DrawGraphRect(GameX(r->x1), GameY(r->y1), 0, 0, width, height, window, 1);
    }
    Opaque();
}

// The base graph is remade if it was lost, then the hover highlight goes over it.
void DrawConfigScreen() {
    Opaque();
    if (g_screen.base.graph == -1) RemakeGraph(g_screen.base.image, g_screen.base.graph);
    if (g_screen.base.graph != -1) kit::DrawGraphAt(GameX(0), GameY(0), g_screen.base.graph, 1);
    const int hovered = HoveredEntry();
    const RegionRect* h = Entry(hovered);
    if (h != nullptr && h->kind != kKindNone && h->popupPicture == 0) {
        // Without a highlight sheet, the lit sheet is drawn at half strength (alpha 128) as the
        // highlight.
        if (g_screen.highlight.graph != -1) {
            DrawEntryFrom(g_screen.highlight.graph, hovered);
        } else {
            kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 128);
            DrawEntryFrom(g_screen.lit.graph, hovered);
            Opaque();
        }
    }
    if (OnVoicePage()) {
        DrawVoiceControls();
    } else {
        DrawFirstPage();
    }
    // The font chooser stands over the settings, which stay as they are.
    if (GetFontChooser().open) DrawFontChooser();
}

// Nothing is hit-tested during the click lock, and an open font chooser takes the mouse.
void UpdateConfigScreenHover() {
    if (g_screen.clickLock > 0) return;
    if (GetFontChooser().open) {
        UpdateFontChooserHover();
        return;
    }
    const EngineRuntime& rt = GetEngineRuntime();
    const int x = rt.mouseX;
    const int y = rt.mouseY;
    const bool voicePage = HasVoicePage();
    g_screen.hover = 0;
    g_screen.arrowPart = 0;
    int start = 0;
    // On the voice page only the page switch and entries from kEntryFirstVoice on are tested, with
    // the page switch checked first.
    if (OnVoicePage()) {
        if (InsideEntry(*Entry(kEntryPageSwitch), x, y)) g_screen.hover = kEntryPageSwitch + 1;
        start = kEntryFirstVoice;
    }
    // The first entry hit wins. Arrow parts are tested only when the mouse is outside the slider's
    // own rectangle.
    for (int n = start; n < kRegionRectCount && g_screen.hover == 0; ++n) {
        const RegionRect& r = *Entry(n);
        if (r.kind == kKindNone) continue;
        // When a voice page exists, entries 100 to 227 count only on it, and all other entries
        // only on the first page.
        if (voicePage && (n >= kEntryFirstVoice && n <= kEntryLastVoicePage) != OnVoicePage()) continue;
        if (InsideEntry(r, x, y)) {
            g_screen.hover = n + 1;
        } else if (HasArrows(r)) {
            for (int part = 1; part <= 2 && g_screen.hover == 0; ++part) {
                const PartRect p = ArrowPart(r, part);
                if (Inside(x, y, p.x1, p.y1, p.x2, p.y2)) {
                    g_screen.hover = n + 1;
                    g_screen.arrowPart = part;
                }
            }
        }
    }
    // A held button on an arrow part steps once, at the click; moving the
    // mouse over the part must not step again.
    if (g_screen.dragging && g_screen.hover != 0 && g_screen.arrowPart == 0) {
        const int n = HoveredEntry();
        const bool slider = std::any_of(std::begin(kSliderWords), std::end(kSliderWords),
                                        [n](const SliderWord& s) { return n >= s.first && n <= s.last; });
        if (slider) {
            SetSliderWord(n, GetConfigSliderValue(n, SliderWordValue(n)));
            UpdateRevealSpeed();
        }
    }
}

// Returns the new 0 to 255 value for slider n. A hovered arrow part steps from `value` by
// kArrowStep; otherwise the value comes from the mouse x along the track.
int GetConfigSliderValue(int n, int value) {
    const RegionRect* r = Entry(n);
    if (r == nullptr || r->kind == kKindNone) return 0;
    if (HasArrows(*r) && HoveredEntry() == n && g_screen.arrowPart != 0)
        return g_screen.arrowPart == 1 ? std::max(value - kArrowStep, 0) : std::min(value + kArrowStep, 255);
    // The knob width is left out of the track for bar sliders (a nonzero volumeKnob).
    const std::int64_t k = GetSystemLayout().volumeKnob != 0 ? 0 : g_screen.knobWidth;
    const std::int64_t x = GetEngineRuntime().mouseX;
    const std::int64_t x1 = r->x1;
    const std::int64_t x2 = r->x2;
    // Example: x1 = 100, x2 = 300, knob 20 gives track 180. A mouse at 105 gives 0, at 290 gives
    // 255, and at 200 gives (200 - 100 - 10) * 255 / 180 = 127.
    if (x < x1 + k / 2) return 0;
    if (x >= x2 - k / 2) return 255;
    const std::int64_t track = x2 - x1 - k;
    // A track no wider than the knob has no position in between.
    if (track <= 0) return std::clamp(value, 0, 255);
    return static_cast<int>(std::clamp<std::int64_t>((x - x1 - k / 2) * 255 / track, 0, 255));
}

void HandleConfigScreenClick(int flags) {
    if (g_screen.clickLock > 0) return;
    if (GetFontChooser().open) {
        HandleFontChooserClick(flags);
        return;
    }
    // A right click on the voice page goes back to the first page. On the first page it closes the
    // screen, cancelling only when entry 65 is defined and keeping the changes otherwise.
    if ((flags & kRight) != 0) {
        if (OnVoicePage()) {
            PlaySystemSe(kSoundCancel);
            ShowPage(0);
        } else {
            CloseConfigScreen(Defined(kEntryCancel) ? 1 : 0);
        }
        return;
    }
    if ((flags & kLeft) == 0 || g_screen.hover == 0) return;
    const int n = HoveredEntry();
    // Marks a drag so the hover can keep moving a slider while the button is held.
    g_screen.dragging = true;
    if (ClickSoundFor(n)) PlaySystemSe(kSoundConfirm);
    ClickEntry(n);
    // ClickEntry may have closed the screen; the reveal speed is updated here only if it is still
    // open.
    if (GetModeWords().systemScreenState == kScreenConfig) UpdateRevealSpeed();
}

// Ends the drag that HandleConfigScreenClick began.
void ReleaseConfigScreenButton() { g_screen.dragging = false; }

// Counts the click lock down once per step.
void StepConfigScreen() {
    if (g_screen.clickLock > 0) --g_screen.clickLock;
}

// Rebuilds the graph of every loaded picture from its image, for example after the graphs are
// lost.
void CreateConfigScreenGraphs() {
    for (ConfigScreenPicture* p : {&g_screen.base, &g_screen.lit, &g_screen.knob, &g_screen.highlight, &g_screen.sample})
        RemakeGraph(p->image, p->graph);
    for (ConfigScreenPicture& p : g_screen.popups) RemakeGraph(p.image, p.graph);
    // An open chooser keeps its page: only its graph was lost.
    CreateFontChooserGraph();
}

// Fills the defaults, then sets the volumes from the configuration cells and zeroes the toggle and
// mute words.
void ResetUserConfiguration() {
    const GameConfig& config = GetGameConfig();
    const auto tint = TintWords();
    auto& words = GetScriptVariables().userConfiguration;
    FillUserConfigurationDefaults(config, words);
    for (int i = 0; i < 5; ++i) SetW(kWordVolumes + i, config.Cell(kCellDefaultVolumes + i));
    for (int i = 0; i < kVoiceFilterCount; ++i)
        SetW(kWordVoiceVolumes + i, config.Cell(kCellDefaultVoiceVolumes + i));
    for (int word : {kWordInstantText, kWordFastEffects, kWordLowMemoryCache, kWordFreeToggle, kWordAllSoundOff,
                     kWordVoiceMutes})
        SetW(word, 0);
    for (int i = 0; i < 4; ++i) {
        SetW(kWordMutes + i, 0);
        SetW(kWordNamedChoices + i, 0);
    }
    // Slot mode clears the character voice and slot mute bit words and takes the slot volumes from
    // the layout. Otherwise it zeroes words 70 to 85, which covers the slot volume and free choice
    // words as well.
    if (SlotMode()) {
        SetW(kWordCharacterVoiceOff, 0);
        SetW(kWordSlotMutes, 0);
        const auto& defaults = GetSystemLayout().slotDefaults;
        for (int i = 0; i < kSoundSlotCount; ++i) SetW(kWordSlotVolumes + i, defaults[static_cast<std::size_t>(i)]);
    } else {
        for (int word = kWordCharacterVoiceOff; word <= 85; ++word) SetW(word, 0);
    }
    ApplyVolumes();
    ResumeBgmAndLoopSe();
    // The tint and text speed show at once, as after any other change.
    if (TintWords() != tint) ReloadWindowPicture();
    UpdateRevealSpeed();
}

// Without a text speed slider (entry 81), the instant text word picks between instant and default
// speed. With the slider, the speed is looked up in the layout's table by the text speed word.
void UpdateRevealSpeed() {
    constexpr int kRevealInstant = 255;
    constexpr int kRevealDefault = 180;
    constexpr int kTextSpeedSlider = 81;
    if (!Defined(kTextSpeedSlider)) {
        GetRevealSpeed() = W(kWordInstantText) != 0 ? kRevealInstant : kRevealDefault;
        return;
    }
    const SystemLayout& layout = GetSystemLayout();
    SpeedTable table;
    table.count = layout.textSpeedCount;
    table.values = layout.textSpeedValues;
    GetRevealSpeed() = SpeedFromTable(table, W(kWordTextSpeed));
}

namespace {

// CONFIG: the script waits at the next record while the player sets things.
CommandExit HandleConfig(CommandStep& step) {
    // The program counter is stored before the screen opens, then the interpreter yields, so the
    // script waits while the screen is open.
    StoreProgramCounter(step);
    OpenConfigScreen(0);
    return CommandExit::kYield;
}

}  // namespace

// Hooks the screen's draw and graph rebuild into its slot, maps command 54 to CONFIG, and gives
// the quick buttons the opener.
void RegisterConfigScreen() {
    RegisterScreenSteps(ScreenSlot::kConfigScreen, {DrawConfigScreen, CreateConfigScreenGraphs});
    static constexpr std::array kCommands = {
        CommandRow{54, HandleConfig},
    };
    RegisterCommandRows(kCommands);
    // The quick buttons open it from below.
    GetScreenEntries().openConfigScreen = OpenConfigScreen;
}

}  // namespace tsuzuri
