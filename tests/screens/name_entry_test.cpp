// Name entry: the player types through the IME (synthetic composition,
// commit and key events) into the SETNAME panel; accepted names reach the
// registry and come back after a restart.
#include "screens/name_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/game_config.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/configuration.h"
#include "kit/headless.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "screens/confirm_panel.h"
#include "support/engine_records.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using namespace tsuzuri;
using kit::Sj;
using scenario_testing::GameSources;
using scenario_testing::Scenario;
using scenario_testing::ScenarioPicture;

// Key codes handed to Scenario::PressKey to finish or cancel the panel.
constexpr int kEnter = 0x1C, kEscape = 0x01;
// The game's registry key: NameGame's title and the SavePlayerNames test's registryKeyName are
// both "NameTest", and NAME1 to NAME4 are read back under this key and kSection.
constexpr const char* kKey = "Software\\NameTest";
constexpr const char* kSection = "SEC";

// One colour over all w * h pixels, enough for the panel and its buttons to be found and drawn.
ScenarioPicture Plain(const std::string& name, int w, int h, std::uint32_t colour) {
    return {name, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), colour)};
}

// Names 1 to 4 default to 太郎, 花子, 次郎, 三郎; the script asks for name 2.
GameSources NameGame(const std::string& setName = "@SETNAME ,1") {
    GameSources game;
    game.config =
        "title = \"NameTest\"\ncaption = \"SEC\"\nsize_preset = 0\n"
        "player_name 1 = \"太郎\"\nplayer_name 2 = \"花子\"\nplayer_name 3 = \"次郎\"\nplayer_name 4 = \"三郎\"\n";
    // V1 is set only once SETNAME has returned, so the tests read V(1) as "the panel closed and
    // the script went on". The argument is the zero-based name index: ",1" edits playerNames[1],
    // ",4" is refused.
    game.scripts["_start"] = {setName, "!V1=1", "@END"};
    // The panel at (220, 190), its OK button at (350, 254).
    game.pictures = {Plain("sys_panel", 200, 100, 0xFF404040u), Plain("sys_panel_n1", 40, 20, 0xFF0000FFu),
                     Plain("sys_panel_o1", 40, 20, 0xFF00FF00u)};
    return game;
}

// Mimics an IME: the composition is shown for a frame, then cleared and the same text committed.
// The composition must be cleared before the commit, or a following Enter is still kept by the
// IME, as the composition test shows.
void Type(const std::string& utf8) {
    kit::HeadlessPushComposition(utf8);
    kit::HeadlessPushFrameBreak();
    kit::HeadlessPushComposition("");
    kit::HeadlessPushTextCommit(utf8);
    kit::HeadlessPushFrameBreak();
}

TEST(NameEntry, AcceptedNamesAreStoredAndComeBackAfterARestart) {
    enum Finish { kPressEnter, kClickOk, kRightClick, kPressEscape };
    struct Case {
        const char* what;
        std::string typed;  // UTF-8
        Finish finish;
        bool closes;
        std::string name2;  // UTF-8, name 2 after the restart
        bool stored;        // NAME2 is in the registry
        int namesChanged;
    } cases[] = {
        {"kana", "ハナ", kPressEnter, true, "ハナ", true, 1},
        {"kanji by the OK button", "春子", kClickOk, true, "春子", true, 1},
        {"nothing typed: the default, stored all the same", "", kPressEnter, true, "花子", true, 0},
        {"a single-byte character is refused", "Hana", kPressEnter, false, "花子", false, 0},
        {"a mixed name is refused", "ハナa", kClickOk, false, "花子", false, 0},
        {"a right click cancels", "ハナ", kRightClick, true, "花子", false, 0},
        {"Escape cancels like a right click", "ハナ", kPressEscape, true, "花子", false, 0},
    };
    // Each case builds and starts its own game, so no name or registry value carries over from the
    // case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        ASSERT_TRUE(s.Build(NameGame()));
        ASSERT_TRUE(s.Start());
        // Two frames let the script reach SETNAME and open the panel.
        s.RunFrames(2);
        ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelChangeName);
        EXPECT_EQ(GetNameEntryIndex(), 1);
        if (!c.typed.empty()) Type(c.typed);
        s.RunFrames(3);
        switch (c.finish) {
        case kPressEnter: s.PressKey(kEnter); break;
        // Inside the OK button, whose 40 x 20 picture starts at (350, 254).
        case kClickOk: s.Click(352, 256); break;
        // The third argument 2 makes it a right click, away from the panel.
        case kRightClick: s.Click(10, 10, 2); break;
        case kPressEscape: s.PressKey(kEscape); break;
        }
        s.RunFrames(4);
        EXPECT_EQ(GetModeWords().confirmPanelKind == 0, c.closes);
        EXPECT_EQ(s.V(1), c.closes ? 1 : 0);  // the script goes on once the panel is gone
        EXPECT_EQ(GetEngineStateWord(engine_state::kNamesChanged), c.namesChanged);
        // A refused name leaves the panel open. The retyped kana must then be taken and stored as
        // CP932.
        if (!c.closes) {
            // The field was cleared: a fresh input takes a valid name.
            Type("ハナ");
            s.PressKey(kEnter);
            s.RunFrames(4);
            EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
            EXPECT_EQ(GetConfigurationState().playerNames[1], Sj("ハナ"));
            continue;
        }
        s.Stop();
        // The in-memory registry is dropped, so the read below and the restart see only what
        // reached the file.
        kit::ReloadRegistry();  // only the file is left
        // "-" is a default no stored name can equal, so it marks NAME2 as absent.
        EXPECT_EQ(kit::ReadRegistryText(kKey, kSection, "NAME2", "-") != "-", c.stored);
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(GetConfigurationState().playerNames[1], Sj(c.name2));
        EXPECT_EQ(GetConfigurationState().playerNames[0], Sj("太郎"));
        // namesDiffer after the restart follows kNamesChanged: 1 only when the stored name differs
        // from its default. The empty case stores 花子 and counts 0.
        EXPECT_EQ(GetEngineRuntime().namesDiffer, c.namesChanged);
    }
}

TEST(NameEntry, TheCompositionShowsWhileTypingAndTheCommitBecomesTheName) {
    Scenario s;
    ASSERT_TRUE(s.Build(NameGame("@SETNAME ,0")));
    ASSERT_TRUE(s.Start());
    s.RunFrames(10);
    ASSERT_EQ(GetModeWords().confirmPanelKind, kPanelChangeName);
    // The input's line starts at (300, 245), the IME label at (250, 260).
    auto changed = [&](const std::vector<std::uint32_t>& before, int x1, int y1, int x2, int y2) {
        const std::vector<std::uint32_t> now = s.Frame();
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += now[static_cast<std::size_t>(y * 640 + x)] != before[static_cast<std::size_t>(y * 640 + x)];
        return n;
    };
    // The panel with no input, the reference for every comparison below.
    const std::vector<std::uint32_t> idle = s.Frame();
    kit::HeadlessPushComposition("たろう");
    kit::HeadlessPushFrameBreak();
    s.RunFrames(2);
    EXPECT_GT(changed(idle, 300, 240, 420, 270), 30) << "the composition is drawn in the field";
    EXPECT_GT(changed(idle, 245, 255, 275, 290), 10) << "the IME mode label shows";
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelChangeName);
    // Enter while composing belongs to the IME.
    s.PressKey(kEnter);
    s.RunFrames(2);
    EXPECT_EQ(GetModeWords().confirmPanelKind, kPanelChangeName);
    // The commit (太朗) differs from the composition (たろう), so the test below can tell which of the
    // two became the name.
    kit::HeadlessPushComposition("");
    kit::HeadlessPushTextCommit("太朗");
    kit::HeadlessPushFrameBreak();
    s.RunFrames(2);
    // The label area matches the idle frame again pixel for pixel.
    EXPECT_EQ(changed(idle, 245, 255, 275, 290), 0) << "no label once the composition is committed";
    s.PressKey(kEnter);
    s.RunFrames(3);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    EXPECT_EQ(GetConfigurationState().playerNames[0], Sj("太朗"));
    EXPECT_EQ(s.V(1), 1);
}

TEST(NameEntry, AnIndexAboveThreeIsRefusedWithAReport) {
    Scenario s;
    ASSERT_TRUE(s.Build(NameGame("@SETNAME ,4")));
    ASSERT_TRUE(s.Start());
    s.RunFrames(3);
    EXPECT_EQ(GetModeWords().confirmPanelKind, 0);
    // The refusal reaches the script log as a report containing this text, and the panel never
    // opens.
    EXPECT_TRUE(s.Reported("名前入力の番号"));
    EXPECT_EQ(s.V(1), 1);  // the script goes on
}

TEST(SavePlayerNames, WritesTheNamesFromTheEditedOneToTheFourth) {
    struct Case {
        int index;
        const char* written;  // which of NAME1 to NAME4 the registry holds
    } cases[] = {{0, "1234"}, {1, "-234"}, {3, "---4"}};
    testing_support::SavedEngineRecords records;
    GameConfig& config = GetGameConfig();
    config.registryKeyName = "NameTest";
    config.registrySectionName = kSection;
    config.defaultPlayerNames = {Sj("太郎"), Sj("花子"), "", ""};
    for (const Case& c : cases) {
        // Every case must start with no NAME values, since the expected strings mark the names
        // before the index as absent.
        testing_support::TempFolder folder;
        // The third name differs from its empty default, so every case counts a change. The fourth
        // equals its default but is still written when its turn comes, as "---4" shows.
        GetConfigurationState().playerNames = {Sj("太郎"), Sj("花子"), Sj("あ"), ""};
        ASSERT_TRUE(SetNameEntryIndex(c.index));
        SavePlayerNames();
        kit::ReloadRegistry();
        std::string written;
        for (int i = 0; i < 4; ++i)
            written += kit::ReadRegistryText(kKey, kSection, "NAME" + std::to_string(i + 1), "-") != "-"
                           ? static_cast<char>('1' + i)
                           : '-';
        EXPECT_EQ(written, c.written) << c.index;
        EXPECT_EQ(GetEngineStateWord(engine_state::kNamesChanged), 1);  // the third name differs
        EXPECT_EQ(GetEngineRuntime().namesDiffer, 1);
    }
    // Keeps the two refusals below from reporting.
    SetScriptMessagesQuiet(true);
    EXPECT_FALSE(SetNameEntryIndex(4));
    EXPECT_FALSE(SetNameEntryIndex(-1));
    // A refused index leaves the last accepted one, 3, in place.
    EXPECT_EQ(GetNameEntryIndex(), 3);
}

TEST(IsDoubleByteName, OnlyWholeDoubleByteCharactersPass) {
    struct Case {
        std::string name;
        bool passes;
    } cases[] = {
        {Sj("ハナコ"), true}, {"", true},          {Sj("ＡＢ"), true},        {"AB", false},
        {Sj("ハナa"), false}, {"\x83", false},     {Sj("ハ") + "\x83", false}, {"\xB1", false},  // half-width kana
    };
    // Names are CP932, so they are converted back for a readable failure message.
    for (const Case& c : cases) EXPECT_EQ(IsDoubleByteName(c.name), c.passes) << kit::Cp932ToUtf8Lossy(c.name);
}

}  // namespace
