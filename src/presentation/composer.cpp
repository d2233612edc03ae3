#include "presentation/composer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/crt_random.h"
#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "core/title_hooks.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/soft_image.h"
#include "presentation/click_maps.h"
#include "presentation/graphics_restore.h"
#include "presentation/interface_parts.h"
#include "presentation/manpu.h"
#include "presentation/message_window.h"
#include "presentation/movies.h"
#include "presentation/screen_steps.h"
#include "presentation/sprites.h"
#include "presentation/text_choices.h"
#include "presentation/transitions.h"

namespace tsuzuri {

namespace {

namespace es = engine_state;

ShakeState g_shake;
ClickWaitIconState g_clickWait;
int g_captureImage = -1;

// What the last composed frame was drawn from, and the back buffer's change
// count right after it.
std::uint64_t g_lastSignature = 0;
std::uint64_t g_lastChangeCount = 0;
bool g_haveLastFrame = false;
// The click-wait frame in the last composed frame (-1 none): the icon alone
// moving on asks for a new frame only when its frame index changes.
int g_lastIconShown = -1;
bool g_leftLastFrame = false;

constexpr int kSystemScreenBacklog = 2;
constexpr int kSystemScreenSceneBacklog = 3;
constexpr int kSystemScreenPanic = 7;
constexpr int kSceneBarsOnly = 8;

class Fnv {
public:
    void Add(const void* data, std::size_t size) {
        // Eight bytes a step: each step is one-to-one, so inputs of one
        // length that differ in a single word never hash alike.
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            hash_ = (hash_ ^ word) * kPrime;
        }
        for (; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * kPrime;
    }
    void Add(int value) { Add(&value, sizeof value); }
    std::uint64_t Value() const { return hash_; }

private:
    static constexpr std::uint64_t kPrime = 0x100000001B3ull;
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Everything the scene layers are drawn from; graph handles are never
// reused, so a new picture is a new handle.
std::uint64_t SceneSignature() {
    Fnv h;
    const ModeWords& modes = GetModeWords();
    h.Add(&modes, sizeof modes);
    const SkipState& skip = GetSkipState();
    h.Add(&skip, sizeof skip);
    const ScriptVariables& vars = GetScriptVariables();
    h.Add(vars.engineState.data(), sizeof vars.engineState);
    h.Add(vars.userConfiguration.data(), sizeof vars.userConfiguration);
    const EngineRuntime& rt = GetEngineRuntime();
    for (const int v : {rt.letterboxX, rt.letterboxY, rt.gameWidth, rt.gameHeight, rt.displayWidth,
                        rt.displayHeight, rt.movieEnded})
        h.Add(v);
    const BackgroundLayer& bg = GetBackgroundLayer();
    for (const int v : {bg.graph, bg.largeGraph, bg.sequenceGraph, bg.sequenceFrame, GetOverlayGraph()}) h.Add(v);
    h.Add(bg.partCount);
    for (const int part : bg.parts) h.Add(part);
    for (const auto& entry : GetBgPartCache())
        for (const int v : {entry.graph, entry.x, entry.y}) h.Add(v);
    const auto& slots = GetSpriteSlots();
    h.Add(slots.data(), sizeof slots);
    for (const auto& entry : GetSpriteImageCache()) h.Add(entry.graph);
    for (const auto& entry : GetSpritePartCache()) h.Add(entry.graph);
    for (int slot = 0; slot < kObjectSlotCount; ++slot) h.Add(GetObjectGraph(slot));
    const FaceImage& face = GetFaceImage();
    for (const int v : {face.bodyGraph, face.partGraph, face.shown, face.x, face.y, face.partX, face.partY}) h.Add(v);
    // Manga symbols: a halted one stays drawn as it was, and one that is
    // cleared or started anew changes the picture.
    for (const ManpuSlot& slot : GetManpuSlots()) {
        for (const int v : {slot.state, slot.frame, slot.x, slot.y, slot.anchorX, slot.anchorY, slot.layer, slot.f})
            h.Add(v);
        for (const ManpuFrame& frame : slot.frames) h.Add(frame.graph);
    }
    // The message window: its pictures, its fade, the glyphs of the page.
    const InterfacePictures& pictures = GetInterfacePictures();
    for (const int v : {pictures.windowGraph, pictures.window2Graph, pictures.windowFaceGraph, pictures.nameBoxGraph,
                        pictures.namePlateGraph, pictures.clickWaitGraph, GetTextWindowFade().level})
        h.Add(v);
    const MessageState& message = GetMessageState();
    for (const int v : {message.overflow, message.firstDrawn, message.glyphCount}) h.Add(v);
    // Entries hold whole numbers only, so their bytes are their fields.
    static_assert(std::has_unique_object_representations_v<GlyphEntry>);
    const int first = std::clamp(message.firstDrawn, 0, kGlyphEntryCount);
    const int last = std::clamp(message.glyphCount, first, kGlyphEntryCount);
    if (last > first)
        h.Add(&message.glyphs[static_cast<std::size_t>(first)], static_cast<std::size_t>(last - first) * sizeof(GlyphEntry));
    // The quick buttons: the hovered one, each one's state, picture and zoom.
    const QuickButtonRow& row = GetQuickButtons();
    h.Add(row.hovered);
    for (const QuickButton& b : row.buttons) {
        for (const int v : {b.state, b.zoom}) h.Add(v);
        for (const int graph : b.graphs) h.Add(graph);
    }
    for (const int graph : row.popupGraphs) h.Add(graph);
    // The click-wait icon is not here: its counter moves every frame, and
    // ComposeFrame redraws only when the frame it shows changes.
    h.Add(g_shake.type);
    h.Add(GetScreenTransition().number);
    h.Add(GetGraphicsProbe());
    h.Add(GetClickWaitStrip().graph);
    return h.Value();
}

// A hovered button grows to the zoom maximum and the others shrink to
// none, a step every drawn frame.
bool QuickButtonZoomMoving() {
    const int zoomMax = GetGameConfig().quickButtonZoomMax;
    // The buttons are drawn, and their zoom stepped, only with the window.
    if (zoomMax <= 0 || GetEngineStateWord(es::kTextWindowShown) == 0) return false;
    const QuickButtonRow& row = GetQuickButtons();
    for (int n = 1; n <= kQuickButtonCount; ++n) {
        const QuickButton& b = row.buttons[static_cast<std::size_t>(n - 1)];
        if (b.state < 0) continue;
        if (b.zoom != (row.hovered == n ? zoomMax : 0)) return true;
    }
    return false;
}

bool ClickWaitIconWanted() {
    const ModeWords& modes = GetModeWords();
    return modes.systemScreenState == 0 && modes.sceneMode == kSceneScript &&
           modes.scriptWaitState == kWaitClickClears && GetSkipState().skipMode == 0 &&
           modes.messageRevealState == 0;
}

bool ClickWaitIconAnimates() { return ClickWaitIconWanted() && GetClickWaitStrip().graph != -1; }

// Something moves on its own: the frame must be drawn even when nothing
// else changed. Screens and modes not drawn from the scene's state are
// always drawn. The click-wait icon is left to ComposeFrame, which draws
// only when its frame changes.
bool SomethingAnimates() {
    const ModeWords& modes = GetModeWords();
    if (modes.sceneMode != kSceneStopped && modes.sceneMode != kSceneScript) return true;
    if (modes.systemScreenState != 0 || modes.confirmPanelKind != 0 || modes.systemMenuMode != 0) return true;
    return !SceneHoldsStill();
}

void DrawSceneLayers(const ShakeOffsets& shake) {
    DrawBackgroundLayer(shake);
    DrawObjectLayer(1, shake);
    DrawManpuLayer(0);
    DrawSprites(shake);
    DrawManpuLayer(1);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    DrawOverlayAtLayer(0, shake);
    DrawObjectLayer(2, shake);
}

// The message window and what sits on it; false when the scene backlog
// leaves the rest of the frame to the bars.
bool DrawMessageLayers(const ShakeOffsets& shake) {
    const ModeWords& modes = GetModeWords();
    if (modes.systemScreenState == kSystemScreenBacklog) return true;
    StepTextWindowFade();
    if (DrawMessageWindow()) {
        DrawQuickButtons();
        DrawTitleHook();
    }
    // The scene backlog shows a past scene: the live map stays out of it.
    if (modes.sceneMode == kSceneClickMap && ClickMapHasNoBase() &&
        modes.systemScreenState != kSystemScreenSceneBacklog) {
        DrawClickMap();
        return true;
    }
    DrawClickWaitIcon();
    DrawObjectLayer(3, shake);
    DrawOverlayAtLayer(2, shake);
    if (modes.systemScreenState == kSystemScreenSceneBacklog) return false;
    if (modes.sceneMode == kSceneChoices) DrawChoiceMenu();
    return true;
}

void DrawSystemScreens() {
    const ModeWords& modes = GetModeWords();
    switch (modes.systemScreenState) {
    case 2: DrawScreen(ScreenSlot::kTextBacklog); break;
    case 4: DrawScreen(ScreenSlot::kConfigScreen); break;
    case 5: DrawScreen(ScreenSlot::kSaveLoadScreen); break;
    case 6: DrawTitleHookScreen(); break;
    default: break;
    }
    if (modes.confirmPanelKind != 0) DrawScreen(ScreenSlot::kConfirmPanel);
    if (modes.systemMenuMode != 0) DrawScreen(ScreenSlot::kSystemMenu);
}

// The mode screen of the scene mode, when the mode has one of its own.
bool DrawModeScreen() {
    switch (GetModeWords().sceneMode) {
    case kSceneClickMap:
        // Under the scene backlog the past scene is drawn instead.
        if (ClickMapHasNoBase() || GetModeWords().systemScreenState == kSystemScreenSceneBacklog) return false;
        DrawClickMap();
        return true;
    case kSceneBattle: DrawScreen(ScreenSlot::kBattleGame); return true;
    case kSceneGallery: DrawScreen(ScreenSlot::kGallery); return true;
    case kSceneStaffRoll: DrawScreen(ScreenSlot::kStaffRoll); return true;
    case kSceneScenarioTree: DrawScreen(ScreenSlot::kSeltree); return true;
    case kSceneTitleHook: DrawTitleHookScene(); return true;
    default: return false;
    }
}

void DrawLetterboxBars() {
    const EngineRuntime& rt = GetEngineRuntime();
    const kit::BackBufferView screen = kit::GetBackBuffer();
    const int dw = screen.width;
    const int dh = screen.height;
    const int lx = rt.letterboxX;
    const int ly = rt.letterboxY;
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    if (lx != 0) {
        kit::DrawRectBox(0, 0, lx, dh, 0, 1);
        kit::DrawRectBox(dw - lx, 0, dw, dh, 0, 1);
    }
    if (ly != 0) {
        if (GetModeWords().systemMenuMode == 0) kit::DrawRectBox(0, 0, dw, ly, 0, 1);
        kit::DrawRectBox(0, dh - ly, dw, dh, 0, 1);
    }
}

void ComposeLayers() {
    EngineRuntime& rt = GetEngineRuntime();
    const ModeWords& modes = GetModeWords();
    kit::ClearDrawTarget();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 0);
    if (kit::DrawGraphAt(0, 0, GetGraphicsProbe(), 0) == -1) GetDriverEntries().setScreenMode(0);
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::SetDrawBrightness(255, 255, 255);

    if (DrawFullScreenMedia()) return;
    if (modes.systemScreenState == kSystemScreenPanic) {
        DrawPanicPicture();
        return;
    }
    if (modes.sceneMode == kSceneBarsOnly) return;
    if (!DrawModeScreen()) {
        const ShakeOffsets shake = UpdateShake();
        DrawSceneLayers(shake);
        if (!DrawMessageLayers(shake)) return;
    }
    DrawSystemScreens();
    StepTransition();
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    if (rt.movieEnded != 0) {
        rt.movieEnded = 0;
        FinishEndedMovie();
    }
}

}  // namespace

ShakeState& GetShakeState() { return g_shake; }
ClickWaitIconState& GetClickWaitIconState() { return g_clickWait; }

void ComposeFrame() {
    EngineRuntime& rt = GetEngineRuntime();
    const bool animates = SomethingAnimates();
    if (!animates && g_haveLastFrame && kit::GetBackBufferChangeCount() == g_lastChangeCount &&
        SceneSignature() == g_lastSignature) {
        // A text line waiting for its click: the icon's counter moves every
        // frame, its picture only every few; the frames between stay as
        // they were.
        const ClickWaitIconState before = g_clickWait;
        if (!ClickWaitIconAnimates() || StepClickWaitIcon() == g_lastIconShown) {
            rt.catchUpSteps = 0;
            g_leftLastFrame = true;
            return;
        }
        g_clickWait = before;  // stepped again as the icon is drawn
    }
    g_leftLastFrame = false;
    g_lastIconShown = -1;
    // Kept as a list and drawn only where it differs from the last frame:
    // the icon's next picture, a hovered button, costs its own area.
    kit::BeginDrawList();
    ComposeLayers();
    DrawLetterboxBars();
    kit::EndDrawList();
    rt.catchUpSteps = 0;
    // A frame that animated is drawn once more after it stops, so that its
    // last state never stays on the screen by a stale signature.
    g_haveLastFrame = !animates;
    // Only a frame that did not animate is compared with the next one.
    if (!animates) g_lastSignature = SceneSignature();
    g_lastChangeCount = kit::GetBackBufferChangeCount();
}

bool LastComposeLeftFrame() { return g_leftLastFrame; }

bool SceneHoldsStill() {
    const ModeWords& modes = GetModeWords();
    if (modes.messageRevealState != 0 || modes.effectBusy != kEffectNone) return false;
    if (GetScreenTransition().number != 0 || g_shake.type != 0) return false;
    if (IsMovieOpen() || IsPictureSequenceRunning()) return false;
    if (GetEngineStateWord(bg_view::kFramesLeft) != 0) return false;
    if (GetEngineStateWord(bg_view::kMode) == kBgViewSequence) return false;
    if (IsBlockingMoveRunning()) return false;
    for (const ManpuSlot& slot : GetManpuSlots())
        if (slot.state == 1) return false;  // a running manga symbol
    return !IsTextWindowFading() && !QuickButtonZoomMoving();
}

int ClickWaitIconFramesUnchanged(int limit) {
    if (!ClickWaitIconAnimates()) return limit;
    const ClickWaitIconState before = g_clickWait;
    int frames = 0;
    while (frames < limit && StepClickWaitIcon() == g_lastIconShown) ++frames;
    g_clickWait = before;
    return frames;
}

ShakeOffsets UpdateShake() {
    ShakeOffsets offsets;
    ShakeState& s = g_shake;
    const int a = std::max(s.amplitude, 1);
    const int n = std::max(s.initialSteps, 1);
    switch (s.type) {
    case 1:
        offsets.x = a * s.stepsLeft / n * ((s.stepsLeft & 1) != 0 ? -1 : 1);
        break;
    case 2:
        offsets.y = a * s.stepsLeft / n * ((s.stepsLeft & 1) != 0 ? -1 : 1);
        break;
    case 3: {
        const int r1 = CrtRandom();
        const int r2 = CrtRandom();
        offsets.x = (r1 % (2 * a) - a) * s.stepsLeft / n;
        offsets.y = (r2 % (2 * a) - a) * s.stepsLeft / n;
        break;
    }
    case 4: {
        const int r1 = CrtRandom();
        const int r2 = CrtRandom();
        offsets.backgroundX = r1 % (2 * a) - a;
        offsets.backgroundY = r2 % (2 * a) - a;
        break;
    }
    default:
        break;
    }
    if (s.type != 0 && s.stepsLeft != 0) {
        if (++s.subCounter >= 3) {
            s.subCounter = 0;
            if (--s.stepsLeft <= 0) {
                s.stepsLeft = 0;
                s.type = 0;
                GetModeWords().effectBusy = kEffectNone;
            }
        }
    }
    return offsets;
}

int StepClickWaitIcon() {
    if (!ClickWaitIconWanted()) return -1;
    const GameConfig& config = GetGameConfig();
    const int frames = std::max(config.Cell(kCellClickWaitFrames), 1);
    const bool pingPong = config.Cell(kCellClickWaitPingPong) != 0;
    if (++g_clickWait.counter >= config.Cell(kCellClickWaitStep)) {
        ++g_clickWait.index;
        g_clickWait.counter = 0;
    }
    // One strip frame, or two, still wraps: the index never runs past its
    // cycle and the frame shown is never below 0.
    const int cycle = pingPong ? std::max(2 * frames - 2, 1) : frames;
    if (g_clickWait.index >= cycle || g_clickWait.index < 0) g_clickWait.index = 0;
    return g_clickWait.index < frames ? g_clickWait.index : 2 * frames - g_clickWait.index - 2;
}

int DrawClickWaitIcon() {
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    const int shown = StepClickWaitIcon();
    if (shown < 0) return -1;
    g_lastIconShown = shown;
    const GameConfig& config = GetGameConfig();
    const int mode = GetTextWindowMode();
    int px = 0, py = 0;
    if (mode == 0) {
        px = config.Cell(kCellClickWaitX);
        py = config.Cell(kCellClickWaitY);
    } else if (mode == 1 || mode == 2) {
        px = GetEngineStateWord(es::kClickWaitIconX);
        py = GetEngineStateWord(es::kClickWaitIconY);
    } else {
        return -1;
    }
    const ClickWaitStrip strip = GetClickWaitStrip();
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DrawGraphRect(rt.letterboxX + GetEngineStateWord(es::kTextWindowX) + px,
                       rt.letterboxY + GetEngineStateWord(es::kTextWindowY) + py, shown * strip.frameWidth, 0,
                       strip.frameWidth, strip.frameHeight, strip.graph, 1);
    return shown;
}

int CaptureScreenToSoftImage() {
    const EngineRuntime& rt = GetEngineRuntime();
    kit::DeleteSoftImageHandle(g_captureImage);
    g_captureImage = kit::CreateArgbSoftImage(rt.gameWidth, rt.gameHeight);
    return kit::CopyScreenAreaToSoftImage(rt.letterboxX, rt.letterboxY, rt.gameWidth, rt.gameHeight, g_captureImage);
}

int GetScreenCaptureImage() { return g_captureImage; }

}  // namespace tsuzuri
