#include "kit/window_menu.h"

#include <gtest/gtest.h>

#include "kit/headless.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/window.h"
#include "support/headless_kit.h"

using namespace kit;

namespace {

class WindowMenu : public testing_support::HeadlessKitTest<> {
protected:
    // Presses and releases the left button over the item, as the player would.
    void Click(const std::string& sjisName) {
        WindowMenuBox box{};
        ASSERT_EQ(GetWindowMenuItemBox(sjisName, &box), 0) << Cp932ToUtf8Lossy(sjisName);
        HeadlessPushMouseButton(box.x + box.width / 2, box.y + box.height / 2, 1, true);
        HeadlessPushMouseButton(box.x + box.width / 2, box.y + box.height / 2, 1, false);
        PumpWindowMessages();
    }

    // The engine's window menu: top-level items and one nested item.
    void BuildEngineMenu() {
        for (const char* name : {"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化"})
            ASSERT_EQ(AddWindowMenuItem("", Sj(name)), 0);
        ASSERT_EQ(AddWindowMenuItem(Sj("終了"), Sj("回想終了")), 0);
    }
};

}  // namespace

TEST_F(WindowMenu, ItemsAreAddedDeletedAndGreyedByName) {
    struct Case {
        const char* parent;
        const char* name;
        int result;
    } adds[] = {
        {"", "セーブ", 0},
        {"", "セーブ", -1},          // a name is used once
        {"", "", -1},
        {"終了", "回想終了", 0},     // the parent is made on the way
        {"回想終了", "さらに下", -1},  // one level of nesting only
        {"終了", "ゲーム終了", 0},
        {"終了", "終了", -1},
    };
    for (const Case& c : adds)
        EXPECT_EQ(AddWindowMenuItem(Sj(c.parent), Sj(c.name)), c.result) << c.parent << " / " << c.name;
    WindowMenuBox box{};
    EXPECT_EQ(GetWindowMenuItemBox(Sj("終了"), &box), 0);
    EXPECT_EQ(SetWindowMenuItemEnabled(Sj("回想終了"), 0), 0);
    EXPECT_EQ(SetWindowMenuItemEnabled(Sj("ない"), 0), -1);
    EXPECT_EQ(DeleteWindowMenuItem(Sj("終了")), 0);  // with its children
    EXPECT_EQ(DeleteWindowMenuItem(Sj("回想終了")), -1);
    EXPECT_EQ(AddWindowMenuItem("", Sj("回想終了")), 0);
    EXPECT_EQ(ClearWindowMenu(), 0);
    EXPECT_EQ(GetWindowMenuStripHeight(), 0);
}

// A replay's end removes its one item: the list made for it must not stay
// on the strip empty, while an item that was there first stays.
TEST_F(WindowMenu, AParentMadeOnTheWayGoesWithItsLastChild) {
    ASSERT_EQ(AddWindowMenuItem("", Sj("設定")), 0);
    ASSERT_EQ(AddWindowMenuItem(Sj("設定"), Sj("詳細")), 0);
    ASSERT_EQ(AddWindowMenuItem(Sj("終了"), Sj("回想終了")), 0);
    ASSERT_EQ(AddWindowMenuItem(Sj("終了"), Sj("もう一つ")), 0);
    WindowMenuBox box{};
    EXPECT_EQ(DeleteWindowMenuItem(Sj("もう一つ")), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("終了"), &box), 0);  // a child left
    EXPECT_EQ(DeleteWindowMenuItem(Sj("回想終了")), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("終了"), &box), -1);
    EXPECT_EQ(DeleteWindowMenuItem(Sj("詳細")), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("設定"), &box), 0);
    // Made again by the next replay, and gone again after it.
    ASSERT_EQ(AddWindowMenuItem(Sj("終了"), Sj("回想終了")), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("終了"), &box), 0);
    EXPECT_EQ(DeleteWindowMenuItem(Sj("回想終了")), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("終了"), &box), -1);
}

TEST_F(WindowMenu, StripShowsOnlyInAFramedWindowAndIsNotGameArea) {
    EXPECT_EQ(GetHeadlessWindowState().height, 480);
    BuildEngineMenu();
    const int strip = GetWindowMenuStripHeight();
    ASSERT_GT(strip, 0);
    EXPECT_EQ(GetHeadlessWindowState().height, 480 + strip);
    HeadlessPushMouseMove(0, strip);
    PumpWindowMessages();
    int x = -1, y = -1;
    GetMousePosition(&x, &y);
    EXPECT_EQ(y, 0);  // the first row under the strip is the picture's first
    SetWindowStyleType(2);
    EXPECT_EQ(GetWindowMenuStripHeight(), 0);
    SetWindowStyleType(0);
    ChangeWindowMode(0);
    EXPECT_EQ(GetWindowMenuStripHeight(), 0);
    ChangeWindowMode(1);
    EXPECT_EQ(GetWindowMenuStripHeight(), strip);
    ClearWindowMenu();
    EXPECT_EQ(GetHeadlessWindowState().height, 480);
}

TEST_F(WindowMenu, APickIsLatchedOnceAndTheClickDoesNotReachTheGame) {
    BuildEngineMenu();
    Click(Sj("セーブ"));
    EXPECT_EQ(GetMouseButtonBits(), 0);  // the strip took the click
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("ロード")), 0);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("セーブ")), 1);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("セーブ")), 0);
    // A greyed item cannot be picked, by click or otherwise.
    SetWindowMenuItemEnabled(Sj("設定"), 0);
    Click(Sj("設定"));
    HeadlessPushMenuPick(Sj("設定"));
    PumpWindowMessages();
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 0);
    SetWindowMenuItemEnabled(Sj("設定"), 1);
    HeadlessPushMenuPick(Sj("設定"));
    PumpWindowMessages();
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("設定")), 1);
    // A click on the picture is the game's.
    HeadlessPushMouseButton(100, 200, 1, true);
    PumpWindowMessages();
    EXPECT_EQ(GetMouseButtonBits(), 1);
}

TEST_F(WindowMenu, ANestedItemIsPickedFromItsParentsList) {
    BuildEngineMenu();
    WindowMenuBox box{};
    EXPECT_EQ(GetWindowMenuItemBox(Sj("回想終了"), &box), -1);  // list closed
    Click(Sj("終了"));
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("終了")), 0);  // a parent only opens
    ASSERT_EQ(GetWindowMenuItemBox(Sj("回想終了"), &box), 0);
    EXPECT_GE(box.y, GetWindowMenuStripHeight());  // the list hangs over the picture
    Click(Sj("回想終了"));
    EXPECT_EQ(GetMouseButtonBits(), 0);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("回想終了")), 1);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("回想終了"), &box), -1);  // closed again
    // A click beside an open list only closes it.
    Click(Sj("終了"));
    HeadlessPushMouseButton(600, 400, 1, true);
    HeadlessPushMouseButton(600, 400, 1, false);
    PumpWindowMessages();
    EXPECT_EQ(GetMouseButtonBits(), 0);
    EXPECT_EQ(GetWindowMenuItemBox(Sj("回想終了"), &box), -1);
    EXPECT_EQ(TakeWindowMenuItemSelected(Sj("回想終了")), 0);
}
