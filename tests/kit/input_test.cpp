#include "kit/input.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/headless.h"
#include "kit/present.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "kit/window_menu.h"
#include "support/headless_kit.h"

using namespace kit;

namespace {

class Input : public testing_support::HeadlessKitTest<> {};

}  // namespace

TEST_F(Input, MousePositionTakesOutScaleLetterboxAndMenuStrip) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int windowX, windowY;
        int x, y;
    } cases[] = {
        {"plain window", [] {}, 10, 20, 10, 20},
        {"window at scale 2", [] { SetWindowDisplayScale(2.0, -1.0); }, 21, 41, 10, 20},
        {"window at scale 1.5, last pixel", [] { SetWindowDisplayScale(1.5, -1.0); }, 959, 719, 639, 479},
        {"menu strip above the picture", [] { AddWindowMenuItem("", Sj("設定")); }, 10, 22 + 20, 10, 20},
        {"on the menu strip reads negative", [] { AddWindowMenuItem("", Sj("設定")); }, 10, 5, 10, -17},
        // 640x480 on 1920x1080: 2.25 times, 240 points of bar left and right.
        {"full screen letterbox", [] { ChangeWindowMode(0); }, 240 + 23, 45, 10, 20},
        {"full screen, left bar", [] { ChangeWindowMode(0); }, 100, 45, -63, 20},
        // The player made the window 1000 x 480: 1.0 scale, 180 points of bar each side.
        {"player's window with bars", [] { HeadlessPushResize(1000, 480); PumpWindowMessages(); }, 190, 30, 10, 30},
    };
    for (const Case& c : cases) {
        HeadlessReset();
        SetDisplayResolution(640, 480, 32, 60);
        ASSERT_EQ(InitializeKit(), 0);
        c.setUp();
        HeadlessPushMouseMove(c.windowX, c.windowY);
        PumpWindowMessages();
        int x = 0, y = 0;
        GetMousePosition(&x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        // The way back lands on the same pixel.
        int wx = 0, wy = 0;
        HeadlessBackBufferToWindow(c.x, c.y, &wx, &wy);
        HeadlessPushMouseMove(wx, wy);
        PumpWindowMessages();
        GetMousePosition(&x, &y);
        EXPECT_EQ(x, c.x) << c.what << " (round trip)";
        EXPECT_EQ(y, c.y) << c.what << " (round trip)";
    }
}

TEST_F(Input, ButtonBitsKeepEveryClick) {
    struct Step {
        int button;
        bool down;
        bool pump;      // pump after this event
        int bitsRead;   // read after pumping; -1: not read
    } steps[] = {
        {1, true, true, 1},
        {2, true, true, 3},
        {1, false, true, 2},
        {2, false, true, 0},
        // Pressed and released between two reads: seen once, then gone.
        {4, true, false, -1},
        {4, false, true, 4},
        {0, false, true, 0},
    };
    for (const Step& s : steps) {
        if (s.button) {
            HeadlessPushMouseButton(5, 5, s.button, s.down);
        }
        if (s.pump) PumpWindowMessages();
        if (s.bitsRead >= 0) {
            EXPECT_EQ(GetMouseButtonBits(), s.bitsRead);
        }
    }
}

TEST_F(Input, WheelNotchesAreWholeSignedAndConsumed) {
    HeadlessPushWheel(1.0);
    HeadlessPushWheel(2.0);
    PumpWindowMessages();
    EXPECT_EQ(TakeMouseWheelNotches(0), 3);  // peeking leaves them
    EXPECT_EQ(TakeMouseWheelNotches(1), 3);
    EXPECT_EQ(TakeMouseWheelNotches(1), 0);
    HeadlessPushWheel(-1.0);
    PumpWindowMessages();
    EXPECT_EQ(TakeMouseWheelNotches(1), -1);  // toward the player
    // A smooth wheel's fractions add up to whole notches.
    HeadlessPushWheel(0.5);
    PumpWindowMessages();
    EXPECT_EQ(TakeMouseWheelNotches(1), 0);
    HeadlessPushWheel(0.5);
    PumpWindowMessages();
    EXPECT_EQ(TakeMouseWheelNotches(1), 1);
}

TEST_F(Input, KeysAreReadByScanCode) {
    struct Case {
        int usage;
        int scanCode;
    } cases[] = {
        {41, 0x01},   // Esc
        {40, 0x1C},   // Enter
        {88, 0x9C},   // keypad Enter
        {224, 0x1D},  // left Ctrl
        {228, 0x9D},  // right Ctrl
        {225, 0x2A},  // left Shift
        {229, 0x36},  // right Shift
        {44, 0x39},   // Space
        {42, 0x0E},   // Backspace
        {82, 0xC8},   // Up
        {81, 0xD0},   // Down
        {75, 0xC9},   // Page Up
        {78, 0xD1},   // Page Down
        {26, 0x11},   // W
        {21, 0x13},   // R
        {4, 0x1E},    // A
        {22, 0x1F},   // S
        {15, 0x26},   // L
        {30, 0x02},   // 1
        {0, 0},       // no key
        {1000, 0},    // outside every table
    };
    for (const Case& c : cases) EXPECT_EQ(ScanCodeFromHidUsage(c.usage), c.scanCode) << c.usage;

    HeadlessPushKey(0x2A, true);
    HeadlessPushKey(0x1D, true);
    PumpWindowMessages();
    std::uint8_t keys[256];
    ASSERT_EQ(GetAllKeyStates(keys), 0);
    EXPECT_EQ(keys[0x2A], 1);
    EXPECT_EQ(keys[0x1D], 1);
    EXPECT_EQ(keys[0x36], 0);
    EXPECT_EQ(IsKeyDown(0x2A), 1);
    HeadlessPushKey(0x2A, false);
    PumpWindowMessages();
    EXPECT_EQ(IsKeyDown(0x2A), 0);
    EXPECT_EQ(IsKeyDown(0x1D), 1);
    // Keys released while another window had the focus do not stay held.
    HeadlessPushFocus(false);
    PumpWindowMessages();
    EXPECT_EQ(IsKeyDown(0x1D), 0);
    EXPECT_EQ(IsKeyDown(-1), 0);
    EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(Input, AKeyTappedBetweenTwoReadsReadsHeldOnce) {
    struct Step {
        int code;
        bool down;
        bool pump;       // pump after this event
        int heldRead;    // keys[0x1F] read after pumping; -1: not read
    } steps[] = {
        // Pressed and released between two reads: seen once, then gone.
        {0x1F, true, false, -1},
        {0x1F, false, true, 1},
        {0, false, true, 0},
        // Held across reads: held at each.
        {0x1F, true, true, 1},
        {0, false, true, 1},
        {0x1F, false, true, 0},
    };
    std::uint8_t keys[256];
    for (const Step& s : steps) {
        if (s.code) HeadlessPushKey(s.code, s.down);
        if (s.pump) PumpWindowMessages();
        if (s.heldRead >= 0) {
            EXPECT_EQ(IsAnyInputPending(), s.heldRead == 1);
            ASSERT_EQ(GetAllKeyStates(keys), 0);
            EXPECT_EQ(keys[0x1F], s.heldRead);
        }
    }
    // The key that answers a wait is used up there.
    HeadlessPushKey(0x39, true);
    HeadlessPushKey(0x39, false);
    EXPECT_EQ(WaitForAnyKey(), 0);
    ASSERT_EQ(GetAllKeyStates(keys), 0);
    EXPECT_EQ(keys[0x39], 0);
    // A focus loss forgets a tap not read yet.
    HeadlessPushKey(0x1C, true);
    HeadlessPushKey(0x1C, false);
    HeadlessPushFocus(false);
    PumpWindowMessages();
    EXPECT_EQ(IsKeyDown(0x1C), 0);
}

TEST_F(Input, DroppedFilesArriveAsShiftJisNewestFirst) {
    HeadlessPushFileDrop("/home/player/シナリオ/first.txt");
    HeadlessPushFileDrop("/tmp/\xF0\x9F\x98\x80.txt");  // no code page 932 name: refused
    HeadlessPushFileDrop("/home/player/second.txt");
    PumpWindowMessages();
    ASSERT_EQ(GetDroppedFileCount(), 2);
    std::string path;
    ASSERT_EQ(PopDroppedFilePath(path), 0);
    EXPECT_EQ(path, "/home/player/second.txt");
    ASSERT_EQ(PopDroppedFilePath(path), 0);
    EXPECT_EQ(path, Sj("/home/player/シナリオ/first.txt"));
    EXPECT_EQ(PopDroppedFilePath(path), -1);
    HeadlessPushFileDrop("/a");
    HeadlessPushFileDrop("/b");
    PumpWindowMessages();
    ClearDroppedFiles();
    EXPECT_EQ(GetDroppedFileCount(), 0);
}

TEST_F(Input, SetMousePositionMovesThePointerOverThatPixel) {
    SetWindowDisplayScale(2.0, -1.0);
    SetMousePosition(100, 50);
    int x = 0, y = 0;
    GetMousePosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

TEST_F(Input, WaitForAnyKeyEndsOnAKeyOrWhenTheWindowCloses) {
    // A key pressed while another window has the focus is not seen.
    HeadlessPushFocus(false);
    HeadlessPushKey(0x39, true);
    HeadlessPushKey(0x39, false);
    HeadlessPushFrameBreak();
    HeadlessPushFocus(true);
    HeadlessPushFrameBreak();
    HeadlessPushKey(0x1C, true);
    HeadlessPushFrameBreak();
    HeadlessPushMouseMove(2, 2);
    EXPECT_EQ(WaitForAnyKey(), 0);
    EXPECT_EQ(HeadlessPendingEventCount(), 1u);  // it ended at Enter
    EXPECT_EQ(IsKeyDown(0x39), 0);
    PumpWindowMessages();

    HeadlessPushMouseButton(1, 1, 1, true);
    HeadlessPushKey(0x39, true);
    HeadlessPushKey(0x39, false);
    EXPECT_EQ(WaitForAnyKey(), 0);
    EXPECT_EQ(HeadlessPendingEventCount(), 0u);  // the key's release came with it
    // A click ends it as a key does.
    HeadlessPushMouseButton(1, 1, 1, true);
    EXPECT_EQ(WaitForAnyKey(), 0);
    // Nothing left to come headless: it does not hang.
    EXPECT_EQ(WaitForAnyKey(), -1);
    HeadlessPushMouseMove(3, 3);
    HeadlessPushClose();
    EXPECT_EQ(WaitForAnyKey(), -1);
    EXPECT_EQ(PumpWindowMessages(), -1);
}

TEST_F(Input, TakingInPendingInputLeavesTheOtherEventsForThePump) {
    AddWindowMenuItem("", Sj("設定"));
    HeadlessPushMouseButton(10, 22 + 20, 1, true);
    HeadlessPushWheel(2.0);
    HeadlessPushKey(0x39, true);
    HeadlessPushMenuPick(Sj("設定"));
    ASSERT_EQ(TakeInPendingInput(), 0);
    EXPECT_EQ(GetMouseButtonBits(), 1);
    EXPECT_EQ(TakeMouseWheelNotches(1), 2);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 0);  // waits for the pump
    EXPECT_EQ(IsKeyDown(0x39), 1);
    ASSERT_EQ(PumpWindowMessages(), 0);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 1);
    EXPECT_EQ(GetMouseButtonBits(), 1);  // nothing taken twice or lost
    // A close reaches both.
    HeadlessPushClose();
    EXPECT_EQ(TakeInPendingInput(), -1);
    EXPECT_EQ(PumpWindowMessages(), -1);
}

TEST_F(Input, AClickThatComesWhileThePresentWaitsIsSeenByTheNextFrame) {
    // The present's wait comes after the frame's pump: a click from that
    // wait used to reach the engine only with the next frame's pump, after
    // that frame had run without it.
    for (const bool realWindow : {true, false}) {
        SCOPED_TRACE(realWindow ? "a real window's input" : "a scripted queue");
        HeadlessReset();
        ASSERT_EQ(InitializeKit(), 0);
        HeadlessDisplay display;
        display.modes = {{640, 480, 32}};
        display.inputWhilePresentWaits = realWindow;
        HeadlessSetDisplay(display);
        AddWindowMenuItem("", Sj("設定"));
        ASSERT_EQ(PumpWindowMessages(), 0);
        HeadlessPushFrameBreak();
        HeadlessPushMouseButton(10, 22 + 40, 1, true);  // below the menu strip, while the present waits
        HeadlessPushMenuPick(Sj("設定"));
        ASSERT_EQ(PumpWindowMessages(), 0);  // this frame's pump, before the click
        EXPECT_EQ(GetMouseButtonBits(), 0);
        ASSERT_EQ(PresentBackBuffer(), 0);
        EXPECT_EQ(GetMouseButtonBits(), realWindow ? 1 : 0);
        // A menu pick still waits for the pump, and nothing is taken twice.
        EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 0);
        ASSERT_EQ(PumpWindowMessages(), 0);
        EXPECT_EQ(GetMouseButtonBits(), 1);
        EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 1);
    }
}
