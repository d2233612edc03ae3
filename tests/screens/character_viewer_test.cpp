// The gallery's character viewer in a small game: the names it composes,
// how a row steps past combinations that cannot be shown, the axes with
// their draw order and positions, its hit test, and the message file
// appearing, changing and disappearing while the text window shows.
#include "screens/character_viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/mode_words.h"
#include "core/scene_names.h"
#include "data/set_definitions.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "presentation/sprites.h"
#include "support/scenario.h"

namespace {

using namespace tsuzuri;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

ScenarioPicture Plain(const std::string& name, int width, int height, std::uint32_t colour) {
    return {name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

CharacterViewerEntry Entry(const char* utf8Label, const char* code) { return {kit::Sj(utf8Label), code}; }

bool HasInk(int image) {
    const kit::SoftImageView view = kit::GetSoftImageView(image);
    for (int y = 0; y < view.height; ++y) {
        const std::uint32_t* row = kit::GetSoftImageRow(image, y);
        for (int x = 0; x < view.width; ++x)
            if (row[x] != 0) return true;
    }
    return false;
}

class CharacterViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetCharacterViewer() = CharacterViewer{};
        GameSources game;
        game.config += "cell 17 = 24\ncell 25 = 400\ncell 48 = 30\n";  // glyph pitch, text area width, name plate height
        game.scripts["_start"] = {"!V1=1", "@END"};
        // Body A takes faces 1 and 2, body C face 1 only; body B has none.
        game.pictures = {Plain("CHA1", 100, 300, 0xFFFF0000u), Plain("CHA2", 100, 300, 0xFF00FF00u),
                         Plain("CHC1", 100, 300, 0xFF0000FFu), Plain("EE", 100, 300, 0xFFFFFF00u),
                         Plain("BG1", 640, 480, 0xFF202020u), Plain("BG2", 640, 480, 0xFF404040u),
                         Plain("charview_item", 120, 24, 0xFF808080u)};
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(2);
        CharacterViewerLayout& layout = GetGalleryPage().viewer;
        layout = CharacterViewerLayout{};
        layout.characters = {
            {kit::Sj("ちゃ"), "CH", {Entry("b1", "A"), Entry("b2", "B"), Entry("b3", "C")},
             {Entry("f1", "1"), Entry("f2", "2"), Entry("f3", "3")}},
            {"EE", "EE", {}, {}},
            {kit::Sj("？？？"), kit::Sj("？？？"), {}, {}},
        };
        layout.backgrounds = {Entry("bg1", "BG1"), Entry("bg2", "BG2")};
        layout.rowY = {100, 140, 180, 220};
        layout.rowHeight = 24;
        layout.leftArrowX = 400;
        layout.plateX = 430;
        layout.rightArrowX = 560;
        layout.arrowWidth = 24;
    }
    void TearDown() override { CloseCharacterViewer(); }
    static CharacterViewerAxis& Single() { return GetCharacterViewer().axes[0]; }
    static const std::string& Shown(int slot) { return GetSceneNames().sprites[static_cast<std::size_t>(slot)]; }
    Scenario s;
};

TEST_F(CharacterViewerTest, RowsStepPastCombinationsThatCannotBeShown) {
    OpenCharacterViewer();
    ASSERT_EQ(Shown(0), "CHA1");
    EXPECT_EQ(GetBackgroundLayer().graph != -1, true);
    struct Case {
        int body;
        int face;
        int id;
        int endBody;
        int endFace;
        const char* shown;
    };
    const Case cases[] = {
        {0, 0, 123, 2, 0, "CHC1"},  // body B has no picture: on to C
        {2, 0, 123, 0, 0, "CHA1"},  // after the last, the first
        {0, 0, 122, 2, 0, "CHC1"},  // back from the first: the last
        {2, 0, 125, 2, 0, "CHC1"},  // C has no face 2 or 3: round to face 1
        {0, 1, 123, 0, 1, "CHA2"},  // B and C lack face 2: round to A
        {0, 2, 123, 0, 0, "CHA1"},  // no body has face 3: body and face fall back
        {0, 0, 124, 0, 1, "CHA2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << "," << c.face << " id " << c.id);
        Single().body = c.body;
        Single().face = c.face;
        HandleCharacterViewerClick(c.id);
        EXPECT_EQ(Single().body, c.endBody);
        EXPECT_EQ(Single().face, c.endFace);
        EXPECT_EQ(Shown(0), c.shown);
    }
}

TEST_F(CharacterViewerTest, CharacterChangeFallsBackToTheFirstBodyAndFace) {
    OpenCharacterViewer();
    Single().body = 2;
    HandleCharacterViewerClick(121);
    EXPECT_EQ(Single().character, 1);
    EXPECT_EQ(Shown(0), "EE");
    // A character with no bodies or faces: its rows keep choice 0.
    for (const int id : {122, 123, 124, 125}) {
        HandleCharacterViewerClick(id);
        EXPECT_EQ(Single().body, 0);
        EXPECT_EQ(Single().face, 0);
    }
    // A hidden character cannot be shown: the choice moves on to it while
    // the sprite and the labels stay.
    HandleCharacterViewerClick(121);
    EXPECT_EQ(Single().character, 2);
    EXPECT_EQ(Shown(0), "EE");
    EXPECT_TRUE(HasInk(GetCharacterViewer().labels[kViewerRowCharacter].image));
    HandleCharacterViewerClick(121);
    EXPECT_EQ(Single().character, 0);
    EXPECT_EQ(Shown(0), "CHA1");
    EXPECT_TRUE(HasInk(GetCharacterViewer().labels[kViewerRowBody].image));
}

TEST_F(CharacterViewerTest, LabelWiderThanItsPlateIsCutAtTheEdges) {
    std::string wide;
    for (int n = 0; n < 30; ++n) wide += kit::Sj("長");
    GetGalleryPage().viewer.characters[0].label = wide;
    OpenCharacterViewer();
    EXPECT_TRUE(HasInk(GetCharacterViewer().labels[kViewerRowCharacter].image));
}

TEST_F(CharacterViewerTest, FixedRowsComposeTheirEntryWhateverTheChoice) {
    CharacterViewerLayout& layout = GetGalleryPage().viewer;
    struct Case {
        std::array<int, 4> fix;
        int body;
        const char* name;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 1, "CHB1"},
        {{0, 2, 0, 0}, 0, "CHB1"},
        {{0, 9, 0, 0}, 0, "CHC1"},  // beyond the row: its last entry
        {{2, 0, 0, 0}, 1, "EE"},    // a fixed character with no bodies or faces
        {{0, 0, 3, 0}, 0, "CHA3"},
    };
    for (const Case& c : cases) {
        layout.fix = c.fix;
        Single() = CharacterViewerAxis{0, c.body, 0};
        EXPECT_EQ(ComposeCharacterViewerSprite(0), c.name);
    }
}

TEST_F(CharacterViewerTest, AxesShowTheirCharactersAndAnEmptyAxisShowsNone) {
    CharacterViewerLayout& layout = GetGalleryPage().viewer;
    layout.characters[0].prefix = "#CH";
    layout.characters.push_back({kit::Sj("なし"), kit::Sj("なし"), {}, {}});
    layout.axisMode = true;
    layout.axisCharacters = {0, 3, 0, 3};
    SpriteSetList = {"#CHA1", "CHA1", "#CHA2", "CHA2"};
    OpenCharacterViewer();
    EXPECT_EQ(GetCharacterViewer().selectedAxis, 2);
    EXPECT_EQ(Shown(0), "");
    EXPECT_EQ(Shown(1), "#CHA1");
    EXPECT_EQ(Shown(2), "");
    EXPECT_EQ(GetSpriteSlots()[1].partCount, 1);
    // The axis set to "なし" shows only its character label.
    HandleCharacterViewerClick(128);
    EXPECT_EQ(GetCharacterViewer().selectedAxis, 1);
    const CharacterViewer& v = GetCharacterViewer();
    EXPECT_TRUE(HasInk(v.labels[kViewerRowCharacter].image));
    EXPECT_FALSE(HasInk(v.labels[kViewerRowBody].image));
    EXPECT_FALSE(HasInk(v.labels[kViewerRowFace].image));
    // A combination outside the sprite sets is rejected before any name changes.
    HandleCharacterViewerClick(130);
    GetCharacterViewer().axes[3].character = 0;
    GetCharacterViewer().axes[3].face = 2;
    EXPECT_EQ(UpdateCharacterViewer(0), 1);
    EXPECT_EQ(Shown(2), "");
}

TEST(CharacterViewerArithmetic, SelectedAxisIsDrawnLastAndTheAxesSpreadAsTheInterfaceHides) {
    struct Order {
        int axis;
        std::array<int, 3> slots;
    };
    const Order orders[] = {{1, {2, 1, 0}}, {2, {0, 2, 1}}, {3, {0, 1, 2}}};
    for (const Order& c : orders) EXPECT_EQ(CharacterViewerSlotOrder(c.axis), c.slots);
    struct Position {
        int left;
        int fade;
        int x;
    };
    // Screen 640: shown (fade 0), the characters stand at half their spread
    // a quarter screen to the left; hidden (fade 100) at their layout place.
    const Position positions[] = {
        {320, 0, 160}, {0, 0, 0}, {640, 0, 320}, {320, 100, 320}, {100, 100, 100}, {320, 40, 224},
    };
    for (const Position& c : positions) {
        SCOPED_TRACE(testing::Message() << c.left << " fade " << c.fade);
        EXPECT_EQ(CharacterViewerAxisX(c.left, c.fade, 640), c.x);
    }
}

TEST_F(CharacterViewerTest, DimmingFallsBetweenTheOtherAxesAndTheSelectedOne) {
    CharacterViewerLayout& layout = GetGalleryPage().viewer;
    layout.characters[0].prefix = "#CH";
    layout.axisMode = true;
    layout.darkDefined = true;
    layout.darkAlpha = 128;  // black at half strength
    SpriteSetList = {"#CHA1", "CHA1", "#CHA2", "CHA2", "#CHC1", "CHC1"};
    OpenCharacterViewer();
    CreateCharacterViewerGraphs();  // as the page does after opening
    CharacterViewer& v = GetCharacterViewer();
    v.axes[2].face = 1;  // green
    v.axes[3].body = 2;  // blue
    ASSERT_EQ(UpdateCharacterViewer(0), 0);
    const std::uint32_t pure[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const std::uint32_t dimmed[] = {0xFF7F0000u, 0xFF007F00u, 0xFF00007Fu};
    for (int selected = 1; selected <= 3; ++selected) {
        SCOPED_TRACE(selected);
        v.selectedAxis = selected;
        DrawCharacterViewer();
        const std::vector<std::uint32_t> frame = s.Frame();
        for (int slot = 0; slot < 3; ++slot) {
            const SpriteSlot& sprite = GetSpriteSlots()[static_cast<std::size_t>(slot)];
            // With the interface shown each stands at half its spread.
            const int x = CharacterViewerAxisX(sprite.left, 0, 640) + sprite.width / 2;
            const int y = sprite.top + 150;
            const std::uint32_t colour = frame[static_cast<std::size_t>(y * 640 + x)] | 0xFF000000u;
            EXPECT_EQ(colour, slot == selected - 1 ? pure[slot] : dimmed[slot]) << "slot " << slot;
        }
    }
}

TEST(CharacterViewerArithmetic, ChoicesWrapAndAnEmptyRowStaysAtZero) {
    struct Case {
        int choice;
        int direction;
        int count;
        int result;
    };
    const Case cases[] = {{0, 1, 3, 1}, {2, 1, 3, 0}, {0, -1, 3, 2}, {0, -1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(StepViewerChoice(c.choice, c.direction, c.count), c.result);
}

TEST_F(CharacterViewerTest, HitTestFindsArrowsAxesTextWindowAndScrollBands) {
    CharacterViewerLayout& layout = GetGalleryPage().viewer;
    layout.axisMode = true;
    layout.axisX = {10, 60, 110};
    layout.axisY = 400;
    layout.axisWidth = 40;
    layout.axisHeight = 30;
    layout.textWindow = {500, 400, 600, 440};
    layout.fix = {0, 0, 0, 2};
    GetCharacterViewer().selectedAxis = 2;
    GetGalleryScreen().interfaceHidden = false;
    struct Case {
        int x;
        int y;
        int id;
    };
    const Case cases[] = {
        {400, 100, 120}, {423, 123, 120}, {424, 100, 0},  {560, 140, 123}, {583, 180, 125},
        {400, 220, 0},   // the background row is fixed
        {10, 400, 128},  {60, 400, 0},    {149, 429, 130}, {500, 400, 131}, {599, 439, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(HitTestCharacterViewer(c.x, c.y), c.id);
    }
    // Hidden, only the axis buttons answer; a SCROLL page answers everywhere else.
    GetGalleryScreen().interfaceHidden = true;
    layout.scroll = 1;
    EXPECT_EQ(HitTestCharacterViewer(400, 100), kViewerIdScrollPress);
    EXPECT_EQ(HitTestCharacterViewer(10, 400), 128);
    EXPECT_EQ(HitTestCharacterViewer(500, 50), kViewerIdScrollTop);
    EXPECT_EQ(HitTestCharacterViewer(500, 381), kViewerIdScrollBottom);
    EXPECT_EQ(HitTestCharacterViewer(500, 410), kViewerIdScrollBottom);
    GetGalleryScreen().interfaceHidden = false;
}

class MessageFileTest : public CharacterViewerTest {
protected:
    std::filesystem::path Path(const std::string& utf8Name = "メッセージ.txt") const {
        return std::filesystem::path(s.GameFile(utf8Name));
    }
    // Writes the file with the given bytes and modification time.
    void Write(const std::string& bytes, int secondsAfterEpoch, const std::string& utf8Name = "メッセージ.txt") const {
        {
            std::ofstream out(Path(utf8Name), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        const auto time = std::filesystem::file_time_type::clock::from_sys(
            std::chrono::system_clock::time_point(std::chrono::seconds(1700000000 + secondsAfterEpoch)));
        std::filesystem::last_write_time(Path(utf8Name), time);
    }
    static std::vector<std::string> Lines() { return GetCharacterViewer().messages; }
};

TEST_F(MessageFileTest, AppearingChangingAndDisappearingFileIsShownInTheNextFrame) {
    OpenCharacterViewer();
    const std::vector<std::string> explanation = {
        kit::Sj("インストールフォルダに以下のファイルを作成すると"),
        kit::Sj("『メッセージ．ＴＸＴ 』の内容が表示されます。")};
    EXPECT_EQ(Lines(), explanation);
    EXPECT_EQ(GetSceneNames().speaker, kit::Sj("メッセージ機能の説明"));
    EXPECT_EQ(GetModeWords().speakerNameShown, 1);

    // Appearing: the title, then only the next two lines.
    Write(kit::Sj("題\r\n一行目\r\n二行目\r\n三行目\r\n"), 10);
    LoadCharacterViewerMessageFile(1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{kit::Sj("一行目"), kit::Sj("二行目")}));
    EXPECT_TRUE(HasInk(GetCharacterViewer().title.image));

    // Unchanged time: not read again.
    GetCharacterViewer().messages.clear();
    LoadCharacterViewerMessageFile(1);
    EXPECT_TRUE(Lines().empty());

    // Changing, whatever its line endings.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"T\nA\nB", {"A", "B"}},
        {"T\rA\r\rB\r", {"A", ""}},
        {"\r\nonly", {"only"}},
        {"T", {}},
    };
    int time = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Write(c.bytes, time++);
        LoadCharacterViewerMessageFile(1);
        EXPECT_EQ(Lines(), c.lines);
    }

    // Disappearing: the explanation again, once.
    std::filesystem::remove(Path());
    LoadCharacterViewerMessageFile(1);
    EXPECT_EQ(Lines(), explanation);
    EXPECT_EQ(GetCharacterViewer().messageStamp, 0);
    GetCharacterViewer().messages.clear();
    LoadCharacterViewerMessageFile(1);
    EXPECT_TRUE(Lines().empty());

    // Coming back under another letter case, even with an older time.
    Write("T\nagain", 1, "メッセージ.TXT");
    LoadCharacterViewerMessageFile(1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"again"});
}

TEST_F(MessageFileTest, EmptyFileShowsABlankTitle) {
    Write("", 5);
    OpenCharacterViewer();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(GetSceneNames().speaker, kit::Sj("　"));
}

}  // namespace
