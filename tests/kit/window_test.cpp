/*
 * Checks the kit's window layer against the headless backend. It applies settings, pumps queued
 * events and presents frames, then reads back the backend's recorded HeadlessWindowState: open
 * state, size, title, full-screen flag, strip height, and counts of uploads, presents and paints.
 * HeadlessFailCalls makes a chosen backend call fail a set number of times, to show that a refused
 * or failing call leaves the previous mode as it was. The presenting tests rely on the virtual
 * clock that HeadlessReset turns on, which each present moves to the next refresh tick.
 */
#include "kit/window.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/headless.h"
#include "kit/input.h"
#include "kit/present.h"
#include "kit/window_menu.h"
#include "kit/sjis.h"
#include "support/temp_folder.h"

using namespace kit;

namespace {

// Resetting on both ends means neither an earlier test's window, queued events and failure counts,
// nor this test's, reach the next test. It also turns the virtual clock back on.
class Window : public ::testing::Test {
protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }
};

// A global, so the test that registers CountRestore sets it to zero first.
int g_restoreCalls = 0;
void CountRestore() { ++g_restoreCalls; }

}  // namespace

// Before InitializeKit the settings are only stored, and the window is not open. At start the 640
// x 480 resolution times scale 1.5 gives the expected 960 x 720 window.
TEST_F(Window, SettingsMadeBeforeTheKitStartsShapeTheWindow) {
    SetMainWindowTitle(Sj("綴りテスト"));
    SetDisplayResolution(640, 480, 32, 60);
    SetWindowDisplayScale(1.5, -1.0);
    SetWindowResizable(0, 1);
    ShowMouseCursor(0);
    EXPECT_FALSE(GetHeadlessWindowState().open);
    ASSERT_EQ(InitializeKit(), 0);
    HeadlessWindowState s = GetHeadlessWindowState();
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.titleUtf8, "綴りテスト");
    EXPECT_EQ(s.width, 960);
    EXPECT_EQ(s.height, 720);
    EXPECT_FALSE(s.resizable);
    EXPECT_FALSE(s.cursorShown);
    // After the start the same calls act at once.
    SetDisplayResolution(800, 600, 32, 60);
    // Once started, the window follows at once (800 x 1.5 = 1200), while the back buffer takes the
    // unscaled 800.
    EXPECT_EQ(GetHeadlessWindowState().width, 1200);
    EXPECT_EQ(GetBackBuffer().width, 800);
    ShutDownKit();
    EXPECT_FALSE(GetHeadlessWindowState().open);
}

// 800 * 1040 / 664 is about 1253.01, not a whole window width, so the scale read back must be the
// stored value, not one worked out again from the rounded window size.
TEST_F(Window, DisplayScaleReadsBackExactlyUntilThePlayerResizes) {
    SetDisplayResolution(800, 600, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    const double odd = 1040.0 / 664.0;
    SetWindowDisplayScale(odd, -1.0);
    EXPECT_EQ(GetWindowDisplayScale(), odd);
    // The kit's own resize does not count as the player's.
    HeadlessPushResize(GetHeadlessWindowState().width, GetHeadlessWindowState().height);
    PumpWindowMessages();
    EXPECT_EQ(GetWindowDisplayScale(), odd);
    // The player drags the window to 1200 x 900: the picture is 1.5 times as large.
    HeadlessPushResize(1200, 900);
    PumpWindowMessages();
    // 1200 / 800 and 900 / 600 both give 1.5.
    EXPECT_DOUBLE_EQ(GetWindowDisplayScale(), 1.5);
    // A wrong aspect keeps the smaller scale and letterboxes the rest.
    HeadlessPushResize(1600, 900);
    PumpWindowMessages();
    // 1600 / 800 = 2 but 900 / 600 = 1.5: the smaller, 1.5, is kept.
    EXPECT_DOUBLE_EQ(GetWindowDisplayScale(), 1.5);
    // A zero scale and a huge one are both refused, and the scale worked out from the player's
    // resize stays.
    EXPECT_EQ(SetWindowDisplayScale(0.0, -1.0), -1);
    EXPECT_EQ(SetWindowDisplayScale(1e9, -1.0), -1);
    EXPECT_DOUBLE_EQ(GetWindowDisplayScale(), 1.5);
}

TEST_F(Window, ScreenModesCoverTheDesktopAndComeBack) {
    SetDisplayResolution(640, 480, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    // One menu item is enough to add the strip's height to the framed window.
    AddWindowMenuItem("", Sj("セーブ"));
    EXPECT_EQ(GetHeadlessWindowState().height, 480 + GetWindowMenuStripHeight());
    ASSERT_EQ(ChangeWindowMode(0), 0);
    HeadlessWindowState s = GetHeadlessWindowState();
    EXPECT_TRUE(s.fullScreen);
    // Full screen takes the 1920 x 1080 desktop of the default headless display.
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.stripHeight, 0);  // no menu strip outside the framed window
    ASSERT_EQ(ChangeWindowMode(1), 0);
    ASSERT_EQ(SetWindowStyleType(2), 0);
    s = GetHeadlessWindowState();
    EXPECT_FALSE(s.fullScreen);
    EXPECT_EQ(s.style, 2);
    // Style 2 also spans the desktop width and has no strip; style 0 then brings back 640 x 480
    // plus the strip.
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.stripHeight, 0);
    ASSERT_EQ(SetWindowStyleType(0), 0);
    s = GetHeadlessWindowState();
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480 + GetWindowMenuStripHeight());
}

TEST_F(Window, RefusedAndFailingCallsLeaveTheModeAsItWas) {
    SetDisplayResolution(640, 480, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    struct Case {
        int width, height, bits;
        int result;
    } cases[] = {{0, 480, 32, -1}, {640, -1, 32, -1}, {20000, 480, 32, -1}, {640, 480, 8, -1}, {1024, 768, 16, 0}};
    for (const Case& c : cases) {
        // Every case starts again from 640 x 480, so the back buffer's width alone shows whether
        // the call took effect.
        SetDisplayResolution(640, 480, 32, 60);
        EXPECT_EQ(SetDisplayResolution(c.width, c.height, c.bits, 60), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(GetBackBuffer().width, c.result == 0 ? c.width : 640);
    }
    // A backend that refuses 32 bits once: the engine's 16-bit retry works.
    SetDisplayResolution(640, 480, 32, 60);
    HeadlessFailCalls(HeadlessCall::SetDisplayResolution, 1, 32);
    EXPECT_EQ(SetDisplayResolution(800, 600, 32, 60), -1);
    // The failed call leaves the back buffer at 640; the retry at 16 bits then gets 800.
    EXPECT_EQ(GetBackBuffer().width, 640);
    EXPECT_EQ(SetDisplayResolution(800, 600, 16, 60), 0);
    EXPECT_EQ(GetBackBuffer().width, 800);
    // Only one call fails: the first switch returns -1 and stays windowed, the second goes full
    // screen.
    HeadlessFailCalls(HeadlessCall::ChangeWindowMode, 1);
    EXPECT_EQ(ChangeWindowMode(0), -1);
    EXPECT_FALSE(GetHeadlessWindowState().fullScreen);
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_TRUE(GetHeadlessWindowState().fullScreen);
}

// After a failed start, the pump and present return -1 instead of acting without a window. The
// failure count was one, so the next start succeeds.
TEST_F(Window, AKitThatCannotStartSaysSo) {
    HeadlessFailCalls(HeadlessCall::InitializeKit, 1);
    EXPECT_EQ(InitializeKit(), -1);
    EXPECT_EQ(PumpWindowMessages(), -1);
    EXPECT_EQ(PresentBackBuffer(), -1);
    EXPECT_EQ(InitializeKit(), 0);
}

// The default headless display has a 1920 x 1080 desktop, a work area 1040 high, 60 Hz and five
// modes. Index 3 is 1280 x 720 at 32 bits, and indexes 5 and -1 are out of range.
TEST_F(Window, DisplayFactsWithSafeDefaults) {
    int w = 0, h = 0, x = -1, y = -1;
    GetDesktopSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    GetDesktopWorkArea(&x, &y, &w, &h);
    EXPECT_EQ(h, 1040);
    EXPECT_EQ(GetDisplayRefreshRate(), 60);
    ASSERT_EQ(GetDisplayModeCount(), 5);
    DisplayModeInfo m{};
    ASSERT_EQ(GetDisplayModeInfo(3, &m), 0);
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 720);
    EXPECT_EQ(m.colorBits, 32);
    EXPECT_EQ(GetDisplayModeInfo(5, &m), -1);
    EXPECT_EQ(GetDisplayModeInfo(-1, &m), -1);

    // A display that reports nothing: a 1920 x 1080 desktop at 60 Hz with one mode.
    HeadlessDisplay none;
    // Zero sizes and a zero rate stand for a display that reports nothing; the getters fall back
    // to the values checked below.
    none.desktopWidth = none.desktopHeight = 0;
    none.workWidth = none.workHeight = 0;
    none.refreshRate = 0;
    HeadlessSetDisplay(none);
    GetDesktopSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    GetDesktopWorkArea(&x, &y, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(GetDisplayRefreshRate(), 60);
    EXPECT_EQ(GetDisplayModeCount(), 1);
}

// Losing focus is reported once the pump has run, and a pump returns 0 while the window is open.
TEST_F(Window, CloseEndsThePumpAndFocusIsReported) {
    SetDisplayResolution(640, 480, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    EXPECT_EQ(IsMainWindowActive(), 1);
    HeadlessPushFocus(false);
    EXPECT_EQ(PumpWindowMessages(), 0);
    EXPECT_EQ(IsMainWindowActive(), 0);
    HeadlessPushFocus(true);
    // The frame break ends the first pump early, so the close queued after it is seen only by the
    // next pump. From then on, every pump returns -1.
    HeadlessPushFrameBreak();
    HeadlessPushClose();
    EXPECT_EQ(PumpWindowMessages(), 0);  // stops at the frame break
    EXPECT_EQ(IsMainWindowActive(), 1);
    EXPECT_EQ(PumpWindowMessages(), -1);
    EXPECT_EQ(PumpWindowMessages(), -1);  // and stays closed
}

TEST_F(Window, GraphicsResetCallsTheRestoreCallbackAndUploadsAgain) {
    SetDisplayResolution(64, 48, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    g_restoreCalls = 0;
    SetGraphicsRestoreCallback(&CountRestore);
    PresentBackBuffer();
    PresentBackBuffer();
    // The second present has nothing new to upload.
    EXPECT_EQ(GetHeadlessWindowState().uploads, 1u);
    HeadlessPushGraphicsReset();
    PumpWindowMessages();
    // The graphics reset calls the callback once, and the next present uploads the unchanged
    // buffer again.
    EXPECT_EQ(g_restoreCalls, 1);
    PresentBackBuffer();
    EXPECT_EQ(GetHeadlessWindowState().uploads, 2u);
    SetGraphicsRestoreCallback(nullptr);
    HeadlessPushGraphicsReset();
    PumpWindowMessages();
    // With the callback cleared to nullptr, a reset calls nothing.
    EXPECT_EQ(g_restoreCalls, 1);
}

TEST_F(Window, PresentSkipsUnchangedFramesAndMovesTheClockOneRefresh) {
    struct Case {
        int rate;
        std::uint32_t steps[4];
    } cases[] = {{60, {17, 33, 50, 67}}, {120, {8, 17, 25, 33}}, {75, {13, 27, 40, 53}}};
    for (const Case& c : cases) {
        HeadlessReset();
        HeadlessDisplay d;
        d.refreshRate = c.rate;
        HeadlessSetDisplay(d);
        SetDisplayResolution(64, 48, 32, 60);
        ASSERT_EQ(InitializeKit(), 0);
        SetVirtualClockMs(1000);
        for (int i = 0; i < 4; ++i) {
            PresentBackBuffer();
            EXPECT_EQ(GetNowMs(), 1000 + c.steps[i]) << c.rate << " Hz, present " << i;
        }
        // Four presents of an unchanged buffer upload it only once.
        EXPECT_EQ(GetHeadlessWindowState().uploads, 1u);
        // A slow frame lands on the next tick after it, not on a missed one.
        SleepMs(20);
        PresentBackBuffer();
        // At 60 Hz, 1067 + 20 = 1087, and the next tick is 1100. At 120 Hz, 1053 lands on 1058 (7
        // x 8.33). At 75 Hz, 1073 lands on 1080 (6 x 13.33).
        EXPECT_EQ(GetNowMs(), 1000 + (c.rate == 60 ? 100u : c.rate == 120 ? 58u : 80u)) << c.rate;
        // Marking the buffer changed makes the sixth present upload and paint: six presents, two
        // uploads, two paints.
        NoteBackBufferChanged();
        PresentBackBuffer();
        EXPECT_EQ(GetHeadlessWindowState().uploads, 2u);
        EXPECT_EQ(GetHeadlessWindowState().presents, 6u);
        EXPECT_EQ(GetHeadlessWindowState().paints, 2u);
    }
}

// Quiet frames are waited through on the present's tick grid: to the tick
// of the frame after them, or to the tick that had come when input arrived,
// the input left for the pump.
TEST_F(Window, WaitForQuietFramesEndsOnTheDueTickOrAtInput) {
    struct Case {
        int frames;
        bool input;
        int came;
        std::uint32_t clock;  // after a present at 1017, the next tick due at 1033
    } cases[] = {{1, false, 1, 1033}, {4, false, 4, 1083}, {4, true, 1, 1017}, {0, false, 0, 1017}};
    for (const Case& c : cases) {
        HeadlessReset();
        HeadlessDisplay display;
        display.refreshRate = 60;
        HeadlessSetDisplay(display);
        SetDisplayResolution(64, 48, 32, 60);
        ASSERT_EQ(InitializeKit(), 0);
        SetVirtualClockMs(1000);
        PresentBackBuffer();
        ASSERT_EQ(GetNowMs(), 1017u);
        // The key press is queued before the wait; afterwards the pump still delivers it, as
        // IsKeyDown shows.
        if (c.input) HeadlessPushKey(0x1C, true);
        EXPECT_EQ(WaitFramesOrInput(c.frames), c.came) << c.frames << (c.input ? " with input" : "");
        EXPECT_EQ(GetNowMs(), c.clock) << c.frames << (c.input ? " with input" : "");
        if (c.input) {
            PumpWindowMessages();
            EXPECT_EQ(IsKeyDown(0x1C), 1);
        }
    }
}

// A person's headless run paces on the real clock; only the harness (through
// HeadlessReset) counts time in frames.
TEST_F(Window, HeadlessOutsideTheHarnessKeepsTheRealClock) {
    // Turns off the virtual clock that the fixture's HeadlessReset turned on, so this run paces on
    // the real clock.
    UseVirtualClock(false);
    SetDisplayResolution(64, 48, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    EXPECT_FALSE(IsVirtualClock());
    const std::uint32_t start = GetNowMs();
    PresentBackBuffer();
    PresentBackBuffer();  // sleeps to the next tick of a 60 Hz display
    // The second present sleeps to the next 60 Hz tick, so at least 10 ms must have passed.
    EXPECT_GE(MsBetween(start, GetNowMs()), 10);
    HeadlessReset();
    EXPECT_TRUE(IsVirtualClock());
}

// The window is painted again exactly when something it shows changed.
TEST_F(Window, PresentPaintsOnlyWhenTheWindowWouldLookDifferent) {
    struct Case {
        const char* what;
        std::function<void()> act;
        bool paints;
        bool uploads;
    };
    // The cases run in order and share the window. Because the menu item added just before it is
    // still there, the pointer at (5, 5) falls on the strip.
    const Case cases[] = {
        {"nothing", [] {}, false, false},
        {"a draw", [] { DrawRectBox(0, 0, 2, 2, 0xFF0000u, 1); }, true, true},
        {"uncovered", [] { HeadlessPushExpose(); }, true, false},
        {"resized", [] { HeadlessPushResize(200, 150); }, true, false},
        {"a menu item added", [] { AddWindowMenuItem("", "File"); }, true, false},
        {"the pointer over the strip", [] { HeadlessPushMouseMove(5, 5); }, true, false},
        {"a graphics reset", [] { HeadlessPushGraphicsReset(); }, true, true},
    };
    SetDisplayResolution(64, 48, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    PresentBackBuffer();
    // A draw uploads and paints. Exposing, resizing, a new menu item and the pointer over the
    // strip only repaint. A graphics reset does both.
    for (const Case& c : cases) {
        PumpWindowMessages();
        PresentBackBuffer();  // settles anything the last case left
        const HeadlessWindowState before = GetHeadlessWindowState();
        c.act();
        PumpWindowMessages();
        PresentBackBuffer();
        const HeadlessWindowState after = GetHeadlessWindowState();
        EXPECT_EQ(after.paints - before.paints, c.paints ? 1u : 0u) << c.what;
        EXPECT_EQ(after.uploads - before.uploads, c.uploads ? 1u : 0u) << c.what;
        // A third present with nothing new must not paint again.
        PresentBackBuffer();
        EXPECT_EQ(GetHeadlessWindowState().paints, after.paints) << c.what << ": painted twice";
    }
}

TEST_F(Window, TheBackBufferIsSavedAsPngForFailureReports) {
    testing_support::TempFolder dir;
    SetDisplayResolution(8, 4, 32, 60);
    // The kit is not started here: the back buffer exists from the resolution setting alone.
    GetBackBuffer().pixels[0] = 0xFFFF0000u;
    ASSERT_TRUE(SaveBackBufferAsPng(dir.file("frame.png")));
    std::string bytes = dir.read("frame.png");
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file begins with one byte and then the letters "PNG", which these offsets check.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // A path into a folder that does not exist makes the save return false.
    EXPECT_FALSE(SaveBackBufferAsPng(dir.file("no/such/folder/frame.png")));
}

TEST_F(Window, AnEngineThatMustNotRunInTheBackgroundWaitsForTheFocus) {
    SetDisplayResolution(64, 48, 32, 60);
    ASSERT_EQ(InitializeKit(), 0);
    // With running while inactive turned off, the pump does not stop at frame breaks while the
    // window lacks focus. It consumes the Space press (0x39) and returns only at the break after
    // the focus comes back. The Enter press after that break is left queued: one pending event.
    SetRunWhileInactive(0);
    HeadlessPushFocus(false);
    HeadlessPushFrameBreak();
    HeadlessPushKey(0x39, true);
    HeadlessPushFrameBreak();
    HeadlessPushFocus(true);
    HeadlessPushFrameBreak();
    HeadlessPushKey(0x1C, true);
    EXPECT_EQ(PumpWindowMessages(), 0);  // returns once the focus is back
    EXPECT_EQ(IsMainWindowActive(), 1);
    EXPECT_EQ(HeadlessPendingEventCount(), 1u);
    SetRunWhileInactive(1);
    // Running while inactive, the pump stops at the first frame break, so the focus return queued
    // after it is not yet seen.
    HeadlessPushFocus(false);
    HeadlessPushFrameBreak();
    HeadlessPushFocus(true);
    PumpWindowMessages();
    EXPECT_EQ(IsMainWindowActive(), 0);  // runs on while inactive
}
