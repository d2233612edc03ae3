// The screen composer on the headless back buffer: its fixed order, the
// shake, the click-wait icon, the letterbox bars, the transition wait, the
// screen capture, and frames that are not composed again when nothing
// changed. The game area (64 x 48) sits at (8, 6) of an 80 x 60 display.
#include "presentation/composer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/entries/screen_entries.h"
#include "core/entries/system_menu_entries.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/scene_names.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "core/skip_state.h"
#include "kit/back_buffer.h"
#include "kit/draw.h"
#include "kit/headless.h"
#include "kit/soft_image.h"
#include "presentation/background_layer.h"
#include "presentation/interface_parts.h"
#include "presentation/screen_steps.h"
#include "presentation/transitions.h"
#include "support/entry_defaults.h"
#include "support/frame_compare.h"
#include "support/headless_kit.h"

using namespace tsuzuri;

namespace {

// The display leaves bars of (80 - 64) / 2 = 8 pixels at each side and (60 - 48) / 2 = 6 at top
// and bottom, which is where the game area's offset comes from.
constexpr int kBufferW = 80, kBufferH = 60;
constexpr int kGameW = 64, kGameH = 48;
constexpr int kLx = 8, kLy = 6;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kBgColour = 0xFFF08000u;  // "SF80"

// Names of the registered screen steps in the order the composer ran them; SetUp clears it for
// each test.
std::vector<std::string> g_calls;

class Composer : public testing_support::HeadlessKitTest<kBufferW, kBufferH> {
protected:
    // Every global the composer reads is put back to its default, so no test sees what an earlier
    // one left behind.
    void SetUp() override {
        HeadlessKitTest::SetUp();
        testing_support::RestoreEntryDefaults();
        GetScriptVariables() = ScriptVariables{};
        GetModeWords() = ModeWords{};
        GetSkipState() = SkipState{};
        GetSceneNames() = SceneNames{};
        GetGameConfig() = GameConfig{};
        GetShakeState() = ShakeState{};
        EngineRuntime& rt = GetEngineRuntime();
        // The runtime is reset first and the game size and letterbox offset set after it; reset
        // afterwards, those fields would be lost.
        rt = EngineRuntime{};
        rt.gameWidth = kGameW;
        rt.gameHeight = kGameH;
        rt.letterboxX = kLx;
        rt.letterboxY = kLy;
        GetModeWords().sceneMode = kSceneScript;
        GetClickWaitIconState() = ClickWaitIconState{};
        SetScriptMessagesQuiet(true);
        // Each test starts from a scene whose whole game area is kBgColour.
        SetBackground("SF80", -1);
        g_calls.clear();
    }
    void TearDown() override {
        // A transition a test left running is cut first, so the next test's first frame does not
        // blend with this test's picture.
        CutTransitionShort();
        SetBackground("S000", -1);
        GetShakeState() = ShakeState{};
        GetModeWords() = ModeWords{};
        GetEngineRuntime() = EngineRuntime{};
        testing_support::RestoreEntryDefaults();
        SetScriptMessagesQuiet(false);
        HeadlessKitTest::TearDown();
    }
};

// The game area by `at`, the bars and everything outside black.
template <typename At>
std::vector<std::uint32_t> Expected(At at) {
    // Everything starts black and the game area is written over it; game pixel (0, 0) lands at
    // index 6 x 80 + 8 = 488.
    std::vector<std::uint32_t> pixels(kBufferW * kBufferH, kBlack);
    for (int y = 0; y < kGameH; ++y)
        for (int x = 0; x < kGameW; ++x) pixels[(kLy + y) * kBufferW + kLx + x] = at(x, y);
    return pixels;
}

TEST_F(Composer, SceneInsideTheBarsOfAWideDisplay) {
    ComposeFrame();
    EXPECT_TRUE(testing_support::BackBufferEquals("scene", Expected([](int, int) { return kBgColour; })));
    // Shaken sideways, the background leaves black behind and what spills
    // over the game area's edge is covered by the bars.
    GetShakeState() = ShakeState{.type = 1, .amplitude = 10, .stepsLeft = 8, .initialSteps = 8};
    // The first step of a type 1 shake with amplitude 10 moves the scene by +10, so game columns 0
    // to 9 are left black.
    ComposeFrame();
    EXPECT_TRUE(testing_support::BackBufferEquals(
        "shaken", Expected([](int x, int) { return x < 10 ? kBlack : kBgColour; })));
    // In scene mode 8 only the bars are drawn.
    GetShakeState() = ShakeState{};
    // Scene mode 8 keeps the game area black although a background is set.
    GetModeWords().sceneMode = 8;
    ComposeFrame();
    EXPECT_TRUE(testing_support::BackBufferEquals("bars only", Expected([](int, int) { return kBlack; })));
}

TEST_F(Composer, ShakeOffsets) {
    // Type 1, amplitude 10, 8 steps: each step lasts three drawn frames.
    GetShakeState() = ShakeState{.type = 1, .amplitude = 10, .stepsLeft = 8, .initialSteps = 8};
    // Set so the test can see the shake clear the busy flag when its last step ends.
    GetModeWords().effectBusy = kEffectBlocking;
    // The amplitude falls and the sign alternates at each step: 10, -8, 7, -6, 5, -3, 2, -1, each
    // held for three calls.
    const std::vector<int> expected = {10, 10, 10, -8, -8, -8, 7, 7, 7, -6, -6, -6,
                                       5,  5,  5,  -3, -3, -3, 2, 2, 2, -1, -1, -1};
    std::vector<int> offsets;
    for (int i = 0; i < 24; ++i) offsets.push_back(UpdateShake().x);
    EXPECT_EQ(offsets, expected);
    EXPECT_EQ(GetShakeState().type, 0);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);
    // Once the shake has ended, a further call gives no offset.
    EXPECT_EQ(UpdateShake().x, 0);

    // Type 2 moves vertically; type 4 moves the background alone.
    GetShakeState() = ShakeState{.type = 2, .amplitude = 6, .stepsLeft = 3, .initialSteps = 3};
    const ShakeOffsets vertical = UpdateShake();
    EXPECT_EQ(vertical.x, 0);
    EXPECT_EQ(vertical.y, -6);
    GetShakeState() = ShakeState{.type = 4, .amplitude = 5, .stepsLeft = 3, .initialSteps = 3};
    // Type 4 leaves the scene's x and y at 0 and moves only the background, somewhere in -5 to 4.
    const ShakeOffsets background = UpdateShake();
    EXPECT_EQ(background.x, 0);
    EXPECT_EQ(background.y, 0);
    EXPECT_GE(background.backgroundX, -5);
    EXPECT_LT(background.backgroundX, 5);
}

TEST_F(Composer, ClickWaitFrames) {
    struct Case {
        const char* what;
        int frames, pingPong, step;
        std::vector<int> shown;  // the frame of each call
    };
    const Case cases[] = {
        {"ping-pong over four frames", 4, 1, 1, {1, 2, 3, 2, 1, 0, 1, 2}},
        {"straight over three", 3, 0, 1, {1, 2, 0, 1, 2, 0}},
        {"two calls a frame", 4, 1, 2, {0, 1, 1, 2, 2, 3, 3, 2, 2, 1}},
        {"a single frame with ping-pong stays at 0", 1, 1, 1, {0, 0, 0, 0}},
        {"two frames with ping-pong", 2, 1, 1, {1, 0, 1, 0}},
        {"no frame count given", 0, 0, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetGameConfig().cells[kCellClickWaitFrames] = c.frames;
        GetGameConfig().cells[kCellClickWaitPingPong] = c.pingPong;
        GetGameConfig().cells[kCellClickWaitStep] = c.step;
        // The icon is shown only in this wait state; without it every call returns -1.
        GetModeWords().scriptWaitState = kWaitClickClears;
        // Reset for each case, so every sequence starts from the icon's first frame.
        GetClickWaitIconState() = ClickWaitIconState{};
        std::vector<int> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) shown.push_back(DrawClickWaitIcon());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Composer, ClickWaitIconOnlyWhileTheScriptWaitsForAClick) {
    GetGameConfig().cells[kCellClickWaitFrames] = 4;
    GetGameConfig().cells[kCellClickWaitStep] = 1;
    // -1 means no icon is drawn; a message still being revealed or skip mode hides it as well.
    EXPECT_EQ(DrawClickWaitIcon(), -1);  // no wait
    GetModeWords().scriptWaitState = kWaitClickClears;
    EXPECT_NE(DrawClickWaitIcon(), -1);
    GetModeWords().messageRevealState = 1;
    EXPECT_EQ(DrawClickWaitIcon(), -1);
    GetModeWords().messageRevealState = 0;
    GetSkipState().skipMode = 1;
    EXPECT_EQ(DrawClickWaitIcon(), -1);
}

TEST_F(Composer, FixedOrderOfScreens) {
    // Only the second member of each step is null; the gallery step should run only in gallery
    // mode.
    RegisterScreenSteps(ScreenSlot::kTextBacklog, {[] { g_calls.push_back("backlog"); }, nullptr});
    RegisterScreenSteps(ScreenSlot::kConfirmPanel, {[] { g_calls.push_back("panel"); }, nullptr});
    RegisterScreenSteps(ScreenSlot::kSystemMenu, {[] { g_calls.push_back("menu"); }, nullptr});
    RegisterScreenSteps(ScreenSlot::kGallery, {[] { g_calls.push_back("gallery"); }, nullptr});
    ModeWords& modes = GetModeWords();
    // Three system screens are open at once; the expected list pins the order in which the
    // composer calls their steps.
    modes.systemScreenState = 2;
    modes.confirmPanelKind = 1;
    modes.systemMenuMode = 1;
    ComposeFrame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"backlog", "panel", "menu"}));
    // The scene still shows under the text backlog; the top bar stays
    // uncovered while the system menu is open.
    EXPECT_TRUE(testing_support::BackBufferEquals("backlog", Expected([](int, int) { return kBgColour; })));

    // A mode screen replaces the scene layers.
    g_calls.clear();
    // With the modes reset, no system screen is open any more, so only the gallery step may run.
    modes = ModeWords{};
    modes.sceneMode = kSceneGallery;
    ComposeFrame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"gallery"}));
    EXPECT_TRUE(testing_support::BackBufferEquals("gallery", Expected([](int, int) { return kBlack; })));
}

TEST_F(Composer, TheWindowFadeMovesOncePerFrameExceptUnderTheTextBacklog) {
    GetTextWindowFade() = TextWindowFade{};
    SetEngineStateWord(engine_state::kTextWindowShown, 0);
    OpenTextWindow(600);
    // While the text backlog is shown, the fade that was opened does not move: after this frame
    // ten frames are still left.
    GetModeWords().systemScreenState = 2;
    ComposeFrame();
    EXPECT_EQ(GetTextWindowFade().framesLeft, 10);
    GetModeWords().systemScreenState = 0;
    // Nine frames leave one step, so the window is still fading and not yet marked as shown; the
    // tenth frame ends the fade.
    for (int frame = 0; frame < 9; ++frame) ComposeFrame();
    EXPECT_TRUE(IsTextWindowFading());
    EXPECT_EQ(GetEngineStateWord(engine_state::kTextWindowShown), 0);
    ComposeFrame();
    EXPECT_FALSE(IsTextWindowFading());
    EXPECT_EQ(GetEngineStateWord(engine_state::kTextWindowShown), 1);
}

TEST_F(Composer, TransitionOverTheScene) {
    ComposeFrame();
    // The new background is set after the transition starts, so the old picture fades out over it.
    StartTransition(1);
    SetBackground("S000", -1);
    ComposeFrame();  // the old orange at level 223 over the new black
    // Per channel it is (old x 223 + 127) / 255: red 240 gives 210 (0xD2), green 128 gives 112
    // (0x70), blue stays 0.
    const std::uint32_t mixed = kBlack | ((0xF0u * 223 + 127) / 255) << 16 | ((0x80u * 223 + 127) / 255) << 8;
    EXPECT_TRUE(testing_support::BackBufferEquals("fade", Expected([&](int, int) { return mixed; })));
}

TEST_F(Composer, AnUnchangedFrameIsNotComposedAgain) {
    ComposeFrame();
    // The change count serves as the signature of the back buffer; if it does not move, nothing
    // was drawn.
    const std::uint64_t count = kit::GetBackBufferChangeCount();
    ComposeFrame();
    EXPECT_EQ(kit::GetBackBufferChangeCount(), count);
    // A new background is drawn,
    SetBackground("S0F0", -1);
    ComposeFrame();
    EXPECT_NE(kit::GetBackBufferChangeCount(), count);
    EXPECT_TRUE(testing_support::BackBufferEquals("new", Expected([](int, int) { return 0xFF00F000u; })));
    // and so is a frame someone else drew over.
    kit::ClearDrawTarget();
    ComposeFrame();
    EXPECT_TRUE(testing_support::BackBufferEquals("again", Expected([](int, int) { return 0xFF00F000u; })));
    // A running transition draws every frame until it ends.
    StartTransition(1);
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t before = kit::GetBackBufferChangeCount();
        ComposeFrame();
        EXPECT_NE(kit::GetBackBufferChangeCount(), before);
    }
    EXPECT_EQ(GetScreenTransition().number, 0);
}

TEST_F(Composer, TheFrameAfterAShakeShowsTheSceneAtRest) {
    // The shake's last step moves the scene back by one pixel; the frame
    // after it must not keep that picture by a signature taken before the
    // shake began.
    const struct {
        const char* name;
        int type;
        std::uint32_t (*lastShaken)(int x, int y);
    } cases[] = {
        {"sideways", 1, [](int x, int) { return x == kGameW - 1 ? kBlack : kBgColour; }},
        {"up and down", 2, [](int, int y) { return y == kGameH - 1 ? kBlack : kBgColour; }},
    };
    // Both cases expect the same picture at rest, so it is built once.
    const auto atRest = Expected([](int, int) { return kBgColour; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeFrame();
        ASSERT_TRUE(testing_support::BackBufferEquals("before", atRest));
        GetShakeState() = ShakeState{.type = c.type, .amplitude = 10, .stepsLeft = 8, .initialSteps = 8};
        // The 100-frame bound stops the loop if the shake never ends; the assertion below then
        // fails.
        for (int frame = 0; frame < 100 && GetShakeState().type != 0; ++frame) ComposeFrame();
        ASSERT_EQ(GetShakeState().type, 0);
        // The last step is -1, so the scene sits one pixel off and leaves a black column or row at
        // the far edge.
        ASSERT_TRUE(testing_support::BackBufferEquals("last shaken", Expected(c.lastShaken)));
        ComposeFrame();
        EXPECT_TRUE(testing_support::BackBufferEquals("after", atRest));
    }
}

TEST_F(Composer, CaptureHoldsTheGameArea) {
    ComposeFrame();
    // 0 means the capture succeeded; the image is only the game area, without the bars.
    ASSERT_EQ(CaptureScreenToSoftImage(), 0);
    const int image = GetScreenCaptureImage();
    int w = 0, h = 0;
    ASSERT_EQ(kit::GetSoftImageDimensions(image, &w, &h), 0);
    EXPECT_EQ(w, kGameW);
    EXPECT_EQ(h, kGameH);
    // The first and the last pixel both hold the background, so the capture took neither bar.
    EXPECT_EQ(kit::GetSoftImageRow(image, 0)[0], kBgColour);
    EXPECT_EQ(kit::GetSoftImageRow(image, kGameH - 1)[kGameW - 1], kBgColour);
}

TEST_F(Composer, WaitTransitionEndRunsModalFrames) {
    // Static, because the capture-less lambda below cannot reach a local; it is reset here since
    // it outlives the test.
    static int frames;
    frames = 0;
    // Each modal frame composes, and composing is what moves the transition, so the wait can end.
    GetDriverEntries().runModalFrameWithInput = [] {
        ++frames;
        ComposeFrame();
        return 0;
    };
    ComposeFrame();
    StartTransition(1);
    WaitTransitionEnd();
    // Eight frames, the same length as transition 1 in the test of unchanged frames.
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(GetModeWords().effectBusy, kEffectNone);

    // A closed window ends the wait.
    frames = 0;
    StartTransition(3);
    // A close queued before the wait makes it return before any modal frame runs, which leaves the
    // transition running; TearDown cuts it.
    kit::HeadlessPushClose();
    WaitTransitionEnd();
    EXPECT_EQ(frames, 0);
    EXPECT_NE(GetScreenTransition().number, 0);
}

}  // namespace
