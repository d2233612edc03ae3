// Manga symbols in a game as it ships: the definitions come compiled in the
// script archive, with no script sources beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presentation/manpu.h"
#include "support/scenario.h"

namespace {

using namespace scenario_testing;

TEST(MangaSymbols, DefinitionsCompiledIntoTheScriptArchiveAreShown) {
    struct Case {
        const char* table;   // the definition script's name
        const char* symbol;  // a name of its own: the engine keeps a loaded name
        int x, y;            // where its symbol is drawn
    };
    for (const Case c : {Case{"_manpu", "DOT", 100, 80}, Case{"_object", "SPOT", 300, 200}}) {
        SCOPED_TRACE(c.table);
        GameSources game;
        game.scripts[c.table] = {"#RULE_ETC", std::string(":") + c.symbol, "TYPE:ABS", "GRA:RED_DOT",
                                 "X" + std::to_string(c.x) + ",Y" + std::to_string(c.y) + ",P1,H"};
        game.scripts["_start"] = {"@BG S000,0", std::string("@MANPU ") + c.symbol + ",2", ":IDLE", "@VSYNC", "@GO IDLE"};
        game.pictures.push_back({"RED_DOT", 4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000u)});
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(5);
        EXPECT_EQ(tsuzuri::GetManpuSlots()[2].state, 2);  // shown, then halted
        int width = 0;
        const std::vector<std::uint32_t> frame = s.Frame(&width);
        ASSERT_GT(width, c.x);
        EXPECT_EQ(frame[static_cast<std::size_t>(c.y * width + c.x)], 0xFFFF0000u);  // the dot, centred there
        EXPECT_EQ(frame[static_cast<std::size_t>((c.y + 8) * width + c.x)], 0xFF000000u);
    }
}

}  // namespace
