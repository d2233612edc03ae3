/*
 * Checks the composite builder and the background and sprite exporters through fake picture
 * operations, so each test sees which layers were drawn where and which files were written. SetUp
 * gives every known name a blank soft image plus a handle-to-name map, so FakeBlend can log each
 * draw by name. FakeSave logs each path together with the draw count at that moment. The logs are
 * globals, cleared in SetUp and again for each case in the last test.
 */
#include "writers/set_composites.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "support/temp_folder.h"

using namespace tsuzuri;
using namespace tsuzuri::writers;

namespace {

// Pictures by name with their sizes; every composite call is recorded.
struct Draw {
    std::string picture;
    int x, y;
    bool operator==(const Draw&) const = default;
};
std::map<std::string, int> g_pictures;
std::map<int, std::string> g_names;
std::vector<Draw> g_draws;
std::vector<std::string> g_saved;
std::vector<std::size_t> g_drawsAtSave;  // how many layers had been drawn at each save

// Returns -1 for an unknown name; otherwise reports the picture's real size through w and h, which
// the sprite placement uses.
int FakeLoad(std::string_view name, int* w, int* h) {
    auto it = g_pictures.find(std::string(name));
    if (it == g_pictures.end()) return -1;
    kit::GetSoftImageDimensions(it->second, w, h);
    return it->second;
}
// Logs the source picture by name and ignores the destination; it always succeeds.
int FakeBlend(int, int x, int y, int source) {
    g_draws.push_back({g_names[source], x, y});
    return 0;
}
// Keeping the size of g_draws at each save lets a test tell how many layers went into each file.
bool FakeSave(std::string_view path, int) {
    g_saved.emplace_back(path);
    g_drawsAtSave.push_back(g_draws.size());
    return true;
}

class SetCompositesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
        g_draws.clear();
        g_saved.clear();
        g_drawsAtSave.clear();
        for (auto [name, w, h] : {std::tuple{"BASE", 800, 600}, {"P1", 10, 10}, {"P2", 10, 10}, {"P3", 4, 4},
                                  {"P4", 4, 4}, {"BODY", 200, 400}, {"FACE", 50, 50}}) {
            int image = kit::CreateArgbSoftImage(w, h);
            g_pictures[name] = image;
            g_names[image] = name;
        }
    }
    void TearDown() override {
        for (auto& [name, image] : g_pictures) kit::DeleteSoftImageHandle(image);
        g_pictures.clear();
    }
    const CompositePictureOperations ops_{FakeLoad, FakeBlend, FakeSave};
    testing_support::TempFolder dir_;
};

TEST_F(SetCompositesTest, BackgroundCompositeTakesAtMostFiveLinesAfterItsName) {
    // Five lines follow #A before P4: BASE, P1, the blank, P2 and P3. The blank counts toward the
    // five even though it draws nothing, so P4 is dropped. "#a" still finds #A, a layer without a
    // position goes to 0,0, and a negative offset is kept.
    const std::vector<std::string> sets = {"#A", "BASE", "P1,10,20", "", "P2", "P3,-1,2", "P4,3,4", "#B", "P1"};
    int image = BuildCompositeImage("#a", sets, 800, 600, ops_);
    ASSERT_GE(image, 0);
    EXPECT_EQ(g_draws, (std::vector<Draw>{{"BASE", 0, 0}, {"P1", 10, 20}, {"P2", 0, 0}, {"P3", -1, 2}}));
    int w = 0, h = 0;
    ASSERT_EQ(kit::GetSoftImageDimensions(image, &w, &h), 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(kit::GetSoftImageRow(image, 0)[0], 0x00000000u);  // transparent black
    kit::DeleteSoftImageHandle(image);
}

TEST_F(SetCompositesTest, MissingCompositeIsReportedAndPlainNamesAreOnePicture) {
    EXPECT_EQ(BuildCompositeImage("#NONE", {"#A", "BASE"}, 800, 600, ops_), -1);
    ASSERT_EQ(GetRecentScriptMessages().size(), 1u);
    // The message is CP932 text, so it is converted before searching for the report that names the
    // missing entry.
    EXPECT_NE(kit::Cp932ToUtf8Lossy(GetRecentScriptMessages()[0].text).find("GRA:#NONE がない"), std::string::npos);
    // A name without # is one picture drawn at 0,0, matched in upper case, and it needs no sets
    // list.
    int image = BuildCompositeImage("p2", {}, 800, 600, ops_);
    EXPECT_EQ(g_draws, (std::vector<Draw>{{"P2", 0, 0}}));
    kit::DeleteSoftImageHandle(image);
}

TEST_F(SetCompositesTest, LayerWithABadPositionIsLeftOut) {
    // The x of P1 is not a number, so only that layer is skipped.
    int image = BuildCompositeImage("#A", {"#A", "BASE", "P1,x,2", "P2,1,2"}, 800, 600, ops_);
    EXPECT_EQ(g_draws, (std::vector<Draw>{{"BASE", 0, 0}, {"P2", 1, 2}}));
    EXPECT_EQ(GetRecentScriptMessages().size(), 1u);
    kit::DeleteSoftImageHandle(image);
}

TEST_F(SetCompositesTest, BackgroundExportWritesEachEntryUpToEnd) {
    const std::string out = dir_.path() + "/OUT";
    // #END stops the export, so #C is never written, while #EMPTY has no layers and still yields a
    // file. Paths join with a backslash and end in .BMP.
    EXPECT_EQ(ExportBackgroundSets({"#A", "BASE", "#B", "P1", "#EMPTY", "#END", "#C", "P2"}, 800, 600, ops_, out), 3);
    EXPECT_EQ(g_saved, (std::vector<std::string>{out + "\\#A.BMP", out + "\\#B.BMP", out + "\\#EMPTY.BMP"}));
}

TEST_F(SetCompositesTest, SpriteBodyStandsAtTheBottomCentre) {
    const std::string out = dir_.path() + "/BMP";
    ExportSpriteSets({"#CH1", "BODY", "FACE,10,20", "#CH2", "FACE", "#END"}, 800, 600, ops_, out);
    // The first layer of each entry sits bottom-centre on the 800x600 canvas: BODY 200x400 lands
    // at (800-200)/2 = 300 and 600-400 = 200. FACE,10,20 is offset from that to 310,220, and a
    // lone FACE 50x50 goes to 375,550.
    EXPECT_EQ(g_draws, (std::vector<Draw>{{"BODY", 300, 200}, {"FACE", 310, 220}, {"FACE", 375, 550}}));
}

TEST_F(SetCompositesTest, SpriteExportWritesAtEachNameAndOnceMoreAtTheEnd) {
    // Each "#" line writes the canvas drawn so far to the file of the line
    // before it: the first write is a blank picture for the first entry, and
    // the last write is named after the list's last line, whatever it is.
    struct Case {
        std::vector<std::string> list;
        std::vector<std::pair<std::string, std::size_t>> saves;  // file, layers drawn by then
        int files;
    };
    const Case cases[] = {
        {{"#CH1", "BODY", "FACE,10,20", "#CH2", "FACE", "#END"},
         {{"#CH1", 0}, {"#CH1", 2}, {"#CH2", 3}, {"#END", 3}},
         3},
        {{"#CH1", "BODY", "FACE,10,20"}, {{"#CH1", 0}, {"FACE,10,20", 2}}, 2},
        // Layers before the first name draw into the file named by the first line.
        {{"BODY", "#CH1", "FACE"}, {{"BODY", 1}, {"FACE", 2}}, 2},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        g_draws.clear();
        g_saved.clear();
        g_drawsAtSave.clear();
        const std::string out = dir_.path() + "/BMP";
        EXPECT_EQ(ExportSpriteSets(c.list, 800, 600, ops_, out), c.files) << testing::PrintToString(c.list);
        std::vector<std::pair<std::string, std::size_t>> saves;
        for (std::size_t i = 0; i < g_saved.size(); ++i) {
            EXPECT_EQ(g_saved[i].substr(0, out.size() + 1), out + "\\");
            // Strips the folder and backslash in front and the four characters of .BMP behind,
            // leaving only the entry name.
            saves.emplace_back(g_saved[i].substr(out.size() + 1, g_saved[i].size() - out.size() - 5),
                               g_drawsAtSave[i]);
        }
        EXPECT_EQ(saves, c.saves) << testing::PrintToString(c.list);
    }
}

}  // namespace
