// The debug panes' line lists, the developer's logs and the scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug_logs.h"
#include "engine/diagnostics.h"
#include "kit/soft_image.h"
#include "support/data_folder.h"

namespace {

using namespace tsuzuri;

// Each test starts with the panes reset and the logs created with both flags on, and ends with
// them off, so no lines carry from one test to the next.
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDebugPanes();
        CreateDebugLogs(true, true);
    }
    void TearDown() override {
        ResetDebugPanes();
        CreateDebugLogs(false, false);
    }
};

TEST_F(DiagnosticsTest, APaneDropsItsOldestLinesButTheLogsKeepEveryOne) {
    EXPECT_FALSE(DebugPanesExist());
    for (int i = 0; i < 101; ++i) AppendDebugLog(4, "line " + std::to_string(i));
    EXPECT_TRUE(DebugPanesExist());
    EXPECT_EQ(GetDebugPane(4).lines.size(), 101u);
    AppendDebugLog(4, "line 101");
    ASSERT_EQ(GetDebugPane(4).lines.size(), 82u);
    EXPECT_EQ(GetDebugPane(4).lines.front(), "line 20");
    EXPECT_EQ(GetDebugPane(4).lines.back(), "line 101");
    // The sequence log keeps all 102 lines, and pane 4 writes nothing to the error log.
    EXPECT_EQ(GetSequenceLog()->size(), 102u);
    EXPECT_TRUE(GetErrorLog()->empty());
    // Pane 1 is never trimmed and feeds the error log.
    for (int i = 0; i < 150; ++i) AppendDebugLog(1, "error");
    EXPECT_EQ(GetDebugPane(1).lines.size(), 150u);
    EXPECT_EQ(GetErrorLog()->size(), 150u);
    // A pane number outside 0 to 4 is ignored.
    AppendDebugLog(5, "x");
    AppendDebugLog(-1, "x");
    // The out-of-range pane numbers do not fall into pane 0.
    EXPECT_TRUE(GetDebugPane(0).lines.empty());
}

TEST_F(DiagnosticsTest, LogsAreWrittenOnlyWhenSwitchedOn) {
    archive_testing::DataFolder folder;
    AppendDebugLog(4, "_START");
    AppendDebugLog(4, "NEXT");
    SaveDebugLogs();
    // Each line is written with a CR LF ending; the error log file is written even when empty.
    EXPECT_EQ(folder.dir().read("_LOG_SEQ.TXT"), "_START\r\nNEXT\r\n");
    EXPECT_EQ(folder.dir().read("_LOG_ERR.TXT"), "");
    // With the logs switched off and the old file removed, a later save must write no file.
    CreateDebugLogs(false, false);
    std::remove(folder.dir().file("_LOG_SEQ.TXT").c_str());
    AppendDebugLog(4, "MORE");
    SaveDebugLogs();
    EXPECT_FALSE(kit::FileExists("_LOG_SEQ.TXT"));
}

TEST_F(DiagnosticsTest, TheSourcePaneTakesTheMainScriptsLines) {
    AppendDebugLog(0, "old");
    // Loading replaces the pane's earlier lines and puts its view back at the top.
    LoadDebugSourcePane({"a", "b"});
    EXPECT_EQ(GetDebugPane(0).lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GetDebugPane(0).topLine, 0);
    EXPECT_EQ(MapScriptLine(17), 17);
}

TEST_F(DiagnosticsTest, ScrollBarThumbFromTheVisibleAndTotalLines) {
    int picture = kit::CreateArgbSoftImage(16, 200);
    struct Case {
        int visible, count, top;
        int shown, position, length;
    };
    // Top 30 is the last (40 − 10): 128 × 30 / 30 + 15 = 143. With 1000 lines, 170 × 1 / 1000 is
    // 0, raised to the 4-pixel minimum.
    const Case cases[] = {
        {10, 40, 15, 1, 79, 42},  // track 170: length 170 x 10 / 40, position 128 x 15 / 30 + 15
        {10, 40, 0, 1, 15, 42},
        {10, 40, 30, 1, 143, 42},
        {1, 1000, 0, 1, 15, 4},   // at least 4 long
        {10, 10, 0, 0, 0, 0},     // everything visible: no thumb
    };
    for (const Case& c : cases) {
        ScrollBarState state;
        DrawDebugScrollBar(0, 0, 16, picture, 0, c.visible, c.count, c.top, 200, state);
        EXPECT_EQ(state.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(state.thumbPosition, c.position) << c.top;
            EXPECT_EQ(state.thumbLength, c.length);
            // The thumb's fill is grey inside its frame.
            EXPECT_EQ(kit::GetSoftImageRow(picture, c.position + c.length / 2)[3], 0xFFC0C0C0u);
        }
    }
    // Without a picture nothing is drawn and the state stays.
    ScrollBarState untouched{7, 8, 9};
    // Picture −1 names no picture.
    DrawDebugScrollBar(0, 0, 16, -1, 0, 1, 10, 0, 200, untouched);
    EXPECT_EQ(untouched.shown, 7);
    kit::DeleteSoftImageHandle(picture);
}

TEST_F(DiagnosticsTest, TheDebuggerPicturesAreMadeWithTheirLabels) {
    // Button 8 and button 0 differ in the colour of their bottom-right frame pixel; no pane has a
    // picture, as none has been given a size.
    CreateDebugPanes();
    const DebuggerPictures& p = GetDebuggerPictures();
    EXPECT_NE(p.cursorGraph, -1);
    int width = 0, height = 0;
    ASSERT_EQ(kit::GetSoftImageDimensions(p.buttonImages[8], &width, &height), 0);
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(kit::GetSoftImageRow(p.buttonImages[8], 19)[89], 0xFFA0A000u);
    EXPECT_EQ(kit::GetSoftImageRow(p.buttonImages[0], 19)[89], 0xFF808080u);
    for (int pane = 0; pane < kDebugPaneCount; ++pane) EXPECT_EQ(GetDebugPane(pane).softImage, -1);  // no size
}

}  // namespace
