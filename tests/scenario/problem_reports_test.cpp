// A script command that asks for something the game lacks is reported with
// the engine's own text and then where the command was written, once for
// that place however many frames meet it again; the error log, when its
// switch is on, keeps the same line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/sjis.h"
#include "support/scenario.h"
#include "writers/data_archive_writer.h"
#include "writers/folder_archive_writer.h"
#include "writers/wady_writer.h"

namespace {

using scenario_testing::GameSources;
using scenario_testing::Scenario;


long Count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The sound-effect archive: a sound packed as WAV, whose name the engine
// does not look for, and an Ogg file that is no sound at all.
std::string SoundEffectArchive() {
    std::vector<tsuzuri::writers::FolderArchiveItem> items(2);
    items[0].path = "SE_FIND.wav";
    items[0].data = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    items[1].path = "SE_BAD.ogg";
    items[1].data = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(tsuzuri::writers::BuildFolderArchive(items, {}, out));
    return Text(out);
}

// The WADY music archive with music 1 alone: a second of silence.
std::string MusicArchive() {
    std::string error;
    tsuzuri::writers::DataArchiveMember member;
    member.name = "M01";
    member.bytes = tsuzuri::writers::EncodeWady(std::vector<std::int16_t>(22050), 1, 22050, error);
    const std::vector<std::uint8_t> archive =
        tsuzuri::writers::BuildDataArchive(tsuzuri::writers::DataArchiveWriteKind::Music, {member}, error);
    EXPECT_FALSE(archive.empty()) << error;
    return Text(archive);
}

TEST(ProblemReports, AMissingThingNamesTheScriptAndLineOfItsCommandOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // what runs on line 2, again every frame
        std::string report;
        std::map<std::string, std::string> files;  // of the game folder
    };
    const Case cases[] = {
        {"a script", {"@JMP SCENE4"}, "スクリプト(SCENE4)がない (_START line 2)", {}},
        {"a script, as the jump tries to load it", {"@JMP SCENE4"}, "スクリプトSCENE4がない (_START line 2)", {}},
        {"a script of CALL2", {"@CALL2 SUB4"}, "スクリプト(SUB4)がない (_START line 2)", {}},
        {"a label", {"@GO NOWHERE"}, "ラベル:NOWHERE (_START line 2)", {}},
        {"a background picture", {"@BG ROOM2,0"}, "GRA:ROOM2 がない (_START line 2)", {}},
        {"a background set", {"@BG #NOROOM,0"}, "GRA:#NOROOM がない (_START line 2)", {}},
        {"a sprite picture", {"@SPR GIRL,0"}, "GRA:GIRL がない (_START line 2)", {}},
        {"a sprite set", {"@SPR #NOGIRL,0"}, "GRA:#NOGIRL がない (_START line 2)", {}},
        {"a face", {"@FACE FC_NONE"}, "GRA:FC_NONE がない (_START line 2)", {}},
        {"a sound", {"@SE SE_NONE"}, "SE: SE_NONE がない (_START line 2)", {}},
        {"a sound the archive lacks", {"@SE SE_NONE"}, "SE: SE_NONE がない (_START line 2)",
         {{"tn_se.trn", SoundEffectArchive()}}},
        {"a sound packed as WAV", {"@SE SE_FIND"}, "SE: SE_FIND.wav は読まない (効果音は SE_FIND.ogg として探す) (_START line 2)",
         {{"tn_se.trn", SoundEffectArchive()}}},
        {"a looping sound packed as WAV", {"@SELOOP SE_FIND,1"},
         "SE: SE_FIND.wav は読まない (効果音は SE_FIND.ogg として探す) (_START line 2)", {{"tn_se.trn", SoundEffectArchive()}}},
        {"a sound that does not decode", {"@SE SE_BAD"}, "SE: SE_BAD.ogg を読めない (壊れているか、音のファイルでない) (_START line 2)",
         {{"tn_se.trn", SoundEffectArchive()}}},
        {"music without a music archive", {"@MUSIC 3"}, "MUSIC: tn_ogmBGM03.OGG がない (_START line 2)", {}},
        {"music its archive lacks", {"@MUSIC 3"}, "MUSIC: M03 がない (_START line 2)", {{"tn_bgm.trn", MusicArchive()}}},
        {"a voice", {"@CV VO_NONE"}, "CV: VO_NONE がない (_START line 2)", {}},
        {"a click map", {"@CLICKMAP NOMAP", "{", "<A", "}"}, "CMAP NOMAPがない (_START line 2)", {}},
        // A condition the engine cannot read, in each place a condition stands.
        {"a condition of IF", {"@IF V20 @VSYNC"}, "式がおかしい (_START line 2)", {}},
        {"a condition of an option", {"@SWITCH", "{", "<(V20)A", "}"}, "式がおかしい (_START line 2)", {}},
        {"a statement", {"!V20"}, "式がおかしい (_START line 2)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game;
        game.config += "default_volumes = 255 255 255 255 255\n";
        std::vector<std::string> start = {":AGAIN"};
        start.insert(start.end(), c.lines.begin(), c.lines.end());
        start.insert(start.end(), {"@VSYNC", "@GO AGAIN"});
        game.scripts["_start"] = start;
        game.scripts["_MAP"] = {"#RULE_MAP_OLD", ":OTHER", "TYPE:0", "0,0,0,320,480"};
        game.engineRegistry["TN_LOG_ERR"] = 1;
        game.files = c.files;
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start()) << s.StartupMessage();
        s.RunFrames(120);
        EXPECT_EQ(Count(s.Reports(), c.report), 1) << ::testing::PrintToString(s.Reports());
        s.Stop();
        EXPECT_EQ(Count(s.ReadGameFileLines("_LOG_ERR.TXT"), c.report), 1) << "the error log";
    }
}

// Music the game holds is not reported, in either of its forms.
TEST(ProblemReports, MusicTheGameHoldsIsNotReported) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"WADY music", {{"tn_bgm.trn", MusicArchive()}}},
        {"Ogg music", {{"tn_ogmBGM01.OGG", "x"}, {"tn_ogm.trn", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSources game;
        game.config += "default_volumes = 255 255 255 255 255\n";
        game.scripts["_start"] = {"@MUSIC 1", "@MUSIC 0", "@MUSIC 1", "@STOP"};
        game.files = c.files;
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        s.RunFrames(5);
        for (const std::string& report : s.Reports()) EXPECT_FALSE(report.starts_with("MUSIC:")) << report;
    }
}

TEST(ProblemReports, TheSameProblemAtAnotherLineIsReportedThere) {
    GameSources game;
    game.config += "default_volumes = 255 255 255 255 255\n";
    game.scripts["_start"] = {"@SE SE_NONE", "@SE SE_NONE", "@STOP"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    s.RunFrames(5);
    EXPECT_EQ(Count(s.Reports(), "SE: SE_NONE がない (_START line 1)"), 1);
    EXPECT_EQ(Count(s.Reports(), "SE: SE_NONE がない (_START line 2)"), 1);
}

// A new game meets its problems afresh: the same place is reported again.
TEST(ProblemReports, ANewGameReportsAPlaceAgain) {
    struct Case {
        const char* between;  // what runs between the two calls of the same line
        long reports;
    };
    const Case cases[] = {{"!V1=1", 1}, {"@GAMEINIT", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        GameSources game;
        game.config += "default_volumes = 255 255 255 255 255\n";
        game.scripts["_start"] = {"@CALL SOUND", c.between, "@CALL SOUND", "@STOP"};
        game.scripts["sound"] = {"@SE SE_NONE", "@RETURN"};
        Scenario s;
        ASSERT_TRUE(s.Build(game));
        ASSERT_TRUE(s.Start());
        s.RunFrames(10);
        EXPECT_EQ(Count(s.Reports(), "SE: SE_NONE がない (SOUND line 1)"), c.reports)
            << ::testing::PrintToString(s.Reports());
    }
}

// A problem met outside a script command has no place to name.
TEST(ProblemReports, AProblemOutsideACommandIsTheTextAlone) {
    GameSources game;
    game.scripts["_start"] = {"@STOP"};
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start());
    s.RunFrames(2);
    EXPECT_FALSE(s.JumpTo("NOWHERE"));
    EXPECT_EQ(Count(s.Reports(), "スクリプト(NOWHERE)がない"), 1) << ::testing::PrintToString(s.Reports());
}

}  // namespace
