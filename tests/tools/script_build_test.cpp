#include "writers/script_build.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/script_message.h"
#include "core/script_variables.h"
#include "data/data_archive.h"
#include "kit/files.h"
#include "kit/png_writer.h"
#include "script/compiled_script.h"
#include "script/compiled_script_loader.h"
#include "script/script_slot.h"
#include "support/temp_folder.h"
#include "writers/script_targets.h"

using namespace tsuzuri;

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A game's sources as an author keeps them: UTF-8, one with a byte-order
// mark, CRLF and LF line ends, and the global defines.
void WriteSources(const testing_support::TempFolder& dir) {
    dir.write("_DEF.S", "global defines\n#HERO\t太郎\n");
    dir.write("a.s", "\xEF\xBB\xBF>#HERO\r\nこんにちは\r\n@JMP B:start\r\n");
    dir.write("B.S", ":start\n@BG room\n");
    dir.write("LongerName.S", "@END");
}

class ScriptBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScriptMessagesQuiet(true);
        ClearRecentScriptMessages();
    }
    void TearDown() override {
        ScriptNameList.clear();
        ScriptPathList.clear();
    }
    testing_support::TempFolder dir_;
};

TEST_F(ScriptBuildTest, FolderCompilesIntoAnArchiveTheLoaderReads) {
    WriteSources(dir_);
    std::string error;
    ASSERT_TRUE(writers::ListScriptSources(dir_.path(), error)) << error;
    EXPECT_EQ(ScriptNameList, (std::vector<std::string>{"A", "B", "LONGERNAME", "_DEF"}));
    CompilerSettings settings;
    settings.encoding = SourceEncoding::kUtf8;
    writers::ScriptBuild build = writers::CompileListedScripts(settings);
    EXPECT_EQ(build.errorCount, 0);
    ASSERT_EQ(build.members.size(), 3u);
    ASSERT_TRUE(writers::WriteDataArchive(dir_.file("tn_scr.trn"), writers::DataArchiveWriteKind::ScriptPlain,
                                          build.members, error));

    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(kit::ReadWholeFile(dir_.file("tn_scr.trn"), archive));
    ASSERT_GE(archive.size(), 16u);
    EXPECT_EQ(std::string(archive.begin(), archive.begin() + 4), "TNN0");
    const std::size_t es = archive[4] | (archive[5] << 8);
    EXPECT_EQ(es, std::string("LONGERNAME").size() + 13);
    EXPECT_EQ(archive[6] | (archive[7] << 8), 3);
    // Members follow the index in order; each line base is the line count of
    // the members before it (A has 3 lines, B 2).
    std::uint32_t expectedOffset = 16 + 3 * es;
    const std::uint32_t lineBases[] = {0, 3, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t entry = 16 + i * es;
        EXPECT_EQ(U32(archive, entry + es - 12), lineBases[i]) << i;
        EXPECT_EQ(U32(archive, entry + es - 8), build.members[i].bytes.size()) << i;
        EXPECT_EQ(U32(archive, entry + es - 4), expectedOffset) << i;
        expectedOffset += U32(archive, entry + es - 8);
    }
    EXPECT_EQ(expectedOffset, archive.size());

    std::string old = kit::GetCurrentFolderPath();
    ASSERT_TRUE(kit::SetCurrentFolderPath(dir_.path()));
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    ASSERT_EQ(LoadCompiledScript("a", kMainSlot), 0);
    const ScriptSlot& slot = GetScriptSlot(kMainSlot);
    EXPECT_EQ(slot.stringPool, (std::vector<std::string>{"\x91\xBE\x98\x59", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD",
                                                         "B:START"}));
    ASSERT_EQ(LoadCompiledScript("B", kMainSlot), 0);
    EXPECT_EQ(GetScriptSlot(kMainSlot).labelNames, std::vector<std::string>{"start"});
    EXPECT_EQ(GetScriptVariables().scriptLineBase, 3);
    kit::SetCurrentFolderPath(old);
}

TEST_F(ScriptBuildTest, ArchiveFromCompiledFilesMatchesTheInMemoryBuild) {
    WriteSources(dir_);
    std::string error;
    ASSERT_TRUE(writers::ListScriptSources(dir_.path(), error));
    CompilerSettings settings;
    settings.encoding = SourceEncoding::kUtf8;
    SetCompilerSettings(settings);
    ResetGlobalDefines();
    for (const auto& name : ScriptNameList) {
        if (name == "_DEF") continue;
        ASSERT_EQ(CompileScriptToCmpFile(name, 2), 0) << name;
    }
    ASSERT_EQ(writers::WriteScriptArchive(dir_.file("from_files.trn"), error), 0) << error;
    writers::ScriptBuild build = writers::CompileListedScripts(settings);
    std::vector<std::uint8_t> fromFiles;
    ASSERT_TRUE(kit::ReadWholeFile(dir_.file("from_files.trn"), fromFiles));
    EXPECT_EQ(fromFiles, writers::BuildDataArchive(writers::DataArchiveWriteKind::ScriptPlain, build.members, error));

    // A compiled file that is gone fails the archive rather than leaving a hole.
    kit::DeleteFileByPath(dir_.file("B.CMP"));
    EXPECT_EQ(writers::WriteScriptArchive(dir_.file("from_files.trn"), error), 1);
}

TEST_F(ScriptBuildTest, CompilerCellsAreReadFromTheConfigurationRecord) {
    std::string config(0x210, '\0');
    config[0x20C] = 2;  // the empty line after text is the wait
    config[0x20E] = 1;  // "【name】" lines are speakers
    dir_.write("_CONFIG.TRN", config);
    CompilerSettings settings;
    ASSERT_TRUE(writers::ReadCompilerSettingsFromConfig(dir_.file("_CONFIG.TRN"), settings));
    EXPECT_EQ(settings.autoWait, 2);
    EXPECT_EQ(settings.speakerSyntax, 1);
    dir_.write("short.trn", "x");
    ASSERT_TRUE(writers::ReadCompilerSettingsFromConfig(dir_.file("short.trn"), settings));
    EXPECT_EQ(settings.autoWait, 0);
    EXPECT_FALSE(writers::ReadCompilerSettingsFromConfig(dir_.file("missing.trn"), settings));
}

TEST_F(ScriptBuildTest, SameScriptNameTwiceIsRefused) {
    dir_.write("A.S", "");
    dir_.write("a.s", "");
    std::string error;
    EXPECT_FALSE(writers::ListScriptSources(dir_.path(), error));
    EXPECT_NE(error.find("A"), std::string::npos);
}

// The host command as an author runs it.
struct CommandRun {
    int status;
    std::string errors;
};

CommandRun RunBuildCommand(const std::string& arguments, const testing_support::TempFolder& dir) {
    std::string command = std::string(TSUZURI_BINARY_DIR) + "/tools/tsuzuri-build " + arguments + " 2>" +
                          dir.file("stderr.txt");
    int status = std::system(command.c_str());
    return {status, dir.read("stderr.txt")};
}

TEST_F(ScriptBuildTest, HostCommandWritesTheArchiveOrReportsTheFailedLines) {
    WriteSources(dir_);
    // The scripts the engine itself goes to by name.
    dir_.write("_start.s", "@JMP A\n");
    dir_.write("stitle.s", "@JMP A\n");
    const std::string out = dir_.file("out.trn");
    CommandRun ok = RunBuildCommand("compile " + dir_.path() + " --utf8 -o " + out, dir_);
    EXPECT_EQ(ok.status, 0) << ok.errors;
    EXPECT_TRUE(kit::FileExists(out));

    dir_.write("B.S", ":start\n@BG\tお部屋\n");
    kit::DeleteFileByPath(out);
    CommandRun bad = RunBuildCommand("compile " + dir_.path() + " --utf8 -o " + out, dir_);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.errors.find("B(2):(COMPILE) Syntax: BGお部屋"), std::string::npos) << bad.errors;
    EXPECT_FALSE(kit::FileExists(out));
}

TEST_F(ScriptBuildTest, LinesThatCannotBeReadAreReportedAtTheirPlaceAndFailTheBuild) {
    // Places count lines from 1, as editors do; every reported line counts
    // as a failed one.
    struct Case {
        const char* file;
        std::string source;
        const char* options;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"A.S", "@BG room\n@BG\tお部屋\n", "--utf8", {"A(2):(COMPILE)", " 1 failed line(s)"}},
        // Characters Shift-JIS lacks, in a script and in the global defines
        // (which fail the build too, though they are no member).
        {"A.S", "@BG room\n価格は100€\n@BG room\nCafé\n", "--utf8",
         {"A(2):(COMPILE)", "A(4):(COMPILE)", " 2 failed line(s)"}},
        {"_DEF.S", "global defines\n#PRICE\t100€\n", "--utf8", {"_DEF(2):(COMPILE)", " 1 failed line(s)"}},
        // Bytes that are no Shift-JIS in a Shift-JIS source: a lone lead
        // byte, a lead byte with a bad trail byte, a byte no character starts with.
        {"A.S", "@BG room\ntext\x81\n\x81\x20\n@BG room\n\xFF\n", "",
         {"A(2):(COMPILE)", "A(3):(COMPILE)", "A(5):(COMPILE)", " 3 failed line(s)"}},
        // A UTF-8 source compiled as Shift-JIS: the author hears which option reads it.
        {"A.S", "@BG room\n春の午後。\n", "", {"A(2):(COMPILE)", "A.S reads as UTF-8, not Shift-JIS; compile UTF-8 sources with --utf8"}},
        // A Shift-JIS source ("春の午後。") compiled with --utf8: the author
        // hears what the file is and that the option is to be dropped.
        {"A.S", "@BG room\n\x8F\x74\x82\xCC\x8C\xDF\x8C\xE3\x81\x42\n", "--utf8",
         {"A(2):(COMPILE)", "A.S reads as Shift-JIS, not UTF-8; compile Shift-JIS sources without --utf8"}},
        // A command that does not exist is called so.
        {"A.S", "@FOOBAR 1,2\n", "--utf8", {"A(1):(COMPILE) Syntax: FOOBAR 1,2 (no such command)"}},
    };
    for (const Case& c : cases) {
        testing_support::TempFolder dir;
        dir.write("src/B.S", "@BG room\n");
        dir.write(std::string("src/") + c.file, c.source);
        const std::string out = dir.file("out.trn");
        CommandRun run = RunBuildCommand("compile " + dir.file("src") + " " + c.options + " -o " + out, dir);
        EXPECT_NE(run.status, 0) << c.file;
        for (const std::string& say : c.says) {
            EXPECT_NE(run.errors.find(say), std::string::npos) << say << "\n" << run.errors;
        }
        EXPECT_FALSE(kit::FileExists(out)) << c.file;
    }
}

TEST_F(ScriptBuildTest, AFolderWithoutScriptsIsRefused) {
    for (const char* file : {"notes.txt", "_DEF.S"}) {
        testing_support::TempFolder dir;
        dir.write(std::string("src/") + file, "global defines\n");
        const std::string out = dir.file("out.trn");
        CommandRun run = RunBuildCommand("compile " + dir.file("src") + " -o " + out, dir);
        EXPECT_NE(run.status, 0) << file;
        EXPECT_NE(run.errors.find("no script source"), std::string::npos) << run.errors;
        EXPECT_FALSE(kit::FileExists(out)) << file;
    }
}

// The scripts the engine itself goes to by name: a game without the start
// script or the title script every way back to the title jumps to is
// refused, with what is missing and what it is for; the sets read at every
// start only get a warning. Names match without regard to letter case.
TEST_F(ScriptBuildTest, AGameWithoutAScriptTheEngineGoesToByNameIsRefused) {
    struct Case {
        std::vector<std::string> files;
        bool builds;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    const std::string startRefused = "the game has no script _start: the engine runs it first";
    const std::string titleRefused = "the game has no script stitle: every way back to the title jumps there";
    const std::string spritesWarned = "warning: the game has no script _sprset";
    const std::string backgroundsWarned = "warning: the game has no script _bgset";
    const Case cases[] = {
        {{"_start.s", "stitle.s", "_sprset.s", "_bgset.s"}, true, {}, {"no script"}},
        {{"_START.S", "STITLE.S", "_SPRSET.S", "_BGSET.S"}, true, {}, {"no script"}},
        {{"_start.s", "title.s", "_sprset.s", "_bgset.s"},
         false,
         {titleRefused, "Add stitle.S", "0 failed line(s), 0 unreadable source(s), 1 missing script(s)"},
         {startRefused}},
        {{"stitle.s", "_sprset.s", "_bgset.s"}, false, {startRefused, "1 missing script(s)"}, {titleRefused}},
        {{"title.s"}, false, {startRefused, titleRefused, spritesWarned, backgroundsWarned, "2 missing script(s)"}, {}},
        {{"_start.s", "stitle.s"},
         true,
         {spritesWarned, backgroundsWarned},
         {"missing script(s)", "no script _start", "no script stitle"}},
    };
    for (const Case& c : cases) {
        testing_support::TempFolder dir;
        std::string what;
        for (const std::string& file : c.files) {
            dir.write("src/" + file, "@END\n");
            what += file + " ";
        }
        const std::string out = dir.file("out.trn");
        CommandRun run = RunBuildCommand("compile " + dir.file("src") + " -o " + out, dir);
        EXPECT_EQ(run.status == 0, c.builds) << what << "\n" << run.errors;
        EXPECT_EQ(kit::FileExists(out), c.builds) << what;
        for (const std::string& say : c.says)
            EXPECT_NE(run.errors.find(say), std::string::npos) << what << "\n" << run.errors;
        for (const std::string& say : c.saysNot)
            EXPECT_EQ(run.errors.find(say), std::string::npos) << what << "\n" << run.errors;
    }
}

TEST_F(ScriptBuildTest, HostCommandWritesTheSetComposites) {
    // A 4 x 2 opaque red room and a 1 x 1 half-transparent blue part on it.
    std::vector<std::uint32_t> room(8, 0xFFFF0000u), part(1, 0x800000FFu);
    ASSERT_TRUE(kit::CreateFolder(dir_.file("pics")));
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir_.file("pics/ROOM.png"), room.data(), 4, 2, 4));
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir_.file("pics/dot.png"), part.data(), 1, 1, 1));
    dir_.write("src/_bgset.s", "#RULE_BG\n#ROOM\nroom\ndot,1,1\n#END\n");
    const std::string out = dir_.file("bmp");
    CommandRun run = RunBuildCommand("composites " + dir_.file("src") + " --pictures " + dir_.file("pics") +
                                         " -o " + out + " --size 6x3",
                                     dir_);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(kit::ReadWholeFile(out + "/#ROOM.BMP", bmp));
    ASSERT_EQ(bmp.size(), 54u + 6 * 3 * 4);
    const std::size_t pixels = U32(bmp, 10);
    // Rows are stored bottom-up: pixel (x, y) of the 3-row picture.
    auto at = [&](int x, int y) { return U32(bmp, pixels + ((2 - y) * 6 + x) * 4); };
    EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0xFE0000u);  // an opaque layer gives 255 x 255 >> 8
    EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0x7E007Fu);  // half blue over red
    EXPECT_EQ(at(5, 2), 0x00000000u);           // outside the room: the transparent canvas
}

TEST_F(ScriptBuildTest, CompositesExpandTheDemoGamesSetBlocks) {
    // The demo game's own definitions, written as "{ }" blocks.
    for (const std::string file : {"_sprset.s", "_bgset.s"}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(kit::ReadWholeFile(std::string(TSUZURI_SOURCE_DIR) + "/demo/scripts/" + file, bytes));
        dir_.write("src/" + file, std::string(bytes.begin(), bytes.end()));
    }
    ASSERT_TRUE(kit::CreateFolder(dir_.file("pics")));
    const std::vector<std::uint32_t> red(6 * 3, 0xFFFF0000u), blue(1, 0xFF0000FFu), green(4, 0xFF00FF00u);
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir_.file("pics/BG_STUDY.png"), red.data(), 6, 3, 6));
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir_.file("pics/BG_NIGHT.png"), blue.data(), 1, 1, 1));
    for (const char* name : {"SH_BODY_A", "SH_BODY_B", "SH_FACE_SMILE", "SH_FACE_CALM", "SH_FACE_SURPRISED",
                             "SM_BODY", "SM_FACE_NORMAL", "SM_FACE_HAPPY"}) {
        ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir_.file(std::string("pics/") + name + ".png"), green.data(), 2, 2, 2));
    }
    const std::string out = dir_.file("bmp");
    CommandRun run = RunBuildCommand("composites " + dir_.file("src") + " --utf8 --pictures " + dir_.file("pics") +
                                         " -o " + out + " --size 6x3",
                                     dir_);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The night part lies over the study; the day part has no picture.
    struct Case {
        const char* file;
        std::uint32_t topLeft;
    };
    for (const Case& c : {Case{"#STUDYRD", 0xFE0000u}, Case{"#STUDYRN", 0x0000FEu}}) {
        std::vector<std::uint8_t> bmp;
        ASSERT_TRUE(kit::ReadWholeFile(out + "/" + c.file + ".BMP", bmp)) << c.file;
        ASSERT_EQ(bmp.size(), 54u + 6 * 3 * 4) << c.file;
        EXPECT_EQ(U32(bmp, U32(bmp, 10) + 2 * 6 * 4) & 0xFFFFFF, c.topLeft) << c.file;  // rows bottom-up
    }
    for (const char* file : {"#SHIORIA1", "#SHIORIA3", "#SHIORIB1", "#SUMIA2"}) {
        EXPECT_TRUE(kit::FileExists(out + "/" + file + ".BMP")) << file;
    }
}

}  // namespace

// Every written target of a jump, call, chain, GO, click map or battle is
// looked up among the game's scripts when the game is built: one the game
// lacks is refused at the command's line, with the nearest name there is.
TEST_F(ScriptBuildTest, ATargetTheGameLacksIsRefusedWithTheNearestName) {
    struct Case {
        std::string intro;  // INTRO.S; the game also has SCENE3 with its label NoLater
        std::vector<std::pair<std::string, std::string>> more;  // further sources
        bool builds;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    const std::string clickMaps = "#RULE_ETC\n:STARS\nTYPE:0\n:MOON\nTYPE:0\n";
    const Case cases[] = {
        {"@BG room\n@JMP SCENE4\n",
         {},
         false,
         {"INTRO(2):(COMPILE) @JMP SCENE4: no script SCENE4 in the game; nearest: SCENE3", "1 unknown target(s)"},
         {}},
        {"@JMP SCENE3:NOLETER\n",
         {},
         false,
         {"INTRO(1):(COMPILE) @JMP SCENE3:NOLETER: no label NOLETER in SCENE3; nearest: NoLater"},
         {}},
        {"@JMP ELSEWHERE\n", {}, false, {"@JMP ELSEWHERE: no script ELSEWHERE in the game"}, {"nearest"}},
        // Names and labels as written in another letter case.
        {"@JMP scene3:nolater\n@CALL Scene3\n", {}, true, {}, {"unknown target"}},
        // Each command that names a script or a label.
        {"@CHAIN SCEN3\n",
         {},
         false,
         {"INTRO(1):(COMPILE) @CHAIN SCEN3: no script SCEN3 in the game; nearest: SCENE3"},
         {}},
        {"@CALL SCENE3:NOLATR\n", {}, false, {"@CALL SCENE3:NOLATR: no label NOLATR in SCENE3; nearest: NoLater"}, {}},
        {"@CALL2 SCENE3:LATE\n", {}, false, {"@CALL2 SCENE3:LATE: no label LATE in SCENE3"}, {}},
        {"@IF V1=0 @JMP SCENE4\n", {}, false, {"INTRO(1):(COMPILE) @JMP SCENE4: no script SCENE4"}, {}},
        // A label of the same script is reached with GO.
        {"@GO AGAIN\n:again\n@END\n", {}, true, {}, {"unknown target"}},
        {"@GO AGIAN\n:again\n@END\n",
         {},
         false,
         {"INTRO(1):(COMPILE) @GO AGIAN: no label AGIAN in INTRO; nearest: again"},
         {}},
        {"@JMP :AGAIN\n:again\n@END\n", {}, false, {"a label of the same script is reached with @GO AGAIN"}, {}},
        // Click maps and battles name a section of their table.
        {"@CLICKMAP STARS\n{\n<A\n}\n", {{"_MAP.S", clickMaps}}, true, {}, {"unknown target"}},
        {"@CLICKMAP STARZ\n{\n<A\n}\n",
         {{"_MAP.S", clickMaps}},
         false,
         {"INTRO(1):(COMPILE) @CLICKMAP STARZ: no click map STARZ in _MAP; nearest: STARS"},
         {}},
        {"@CLICKMAP STARS\n{\n<A\n}\n", {}, false, {"no click map STARS: the game has no script _MAP"}, {}},
        {"@MAP DUELL\n", {{"mapctrl.s", "#RULE_ETC\n:VORDAN\nHP,10\n:DUEL\nHP,5\n"}}, false,
         {"@MAP DUELL: no battle DUELL in mapctrl; nearest: DUEL"}, {}},
        // The defines are the compiler's: their result is checked.
        {"@JMP #NEXT\n", {{"_DEF.S", "global defines\n#NEXT\tSCENE3\n"}}, true, {}, {"unknown target"}},
        {"@JMP #NEXT\n", {{"_DEF.S", "global defines\n#NEXT\tSCENE4\n"}}, false, {"@JMP SCENE4: no script SCENE4"}, {}},
        // A jump the running game computes (the option a variable picks) has no name to check.
        {"@CJMP V5\n{\n<A\n@JMP SCENE3\n<B\n}\n", {}, true, {}, {"unknown target"}},
        // The tables the engine has defaults for need not be in the game.
        {"@CALL2 _sys_mes\n", {}, true, {}, {"unknown target"}},
    };
    for (const Case& c : cases) {
        testing_support::TempFolder dir;
        dir.write("src/_start.s", "@JMP INTRO\n");
        dir.write("src/stitle.s", "@JMP intro\n");
        dir.write("src/SCENE3.S", "@BG room\n:NoLater\n@END\n");
        dir.write("src/INTRO.S", c.intro);
        for (const auto& [file, source] : c.more) dir.write("src/" + file, source);
        dir.write("out.trn", "the old archive");
        CommandRun run = RunBuildCommand("compile " + dir.file("src") + " -o " + dir.file("out.trn"), dir);
        EXPECT_EQ(run.status == 0, c.builds) << c.intro << "\n" << run.errors;
        EXPECT_EQ(dir.read("out.trn") == "the old archive", !c.builds) << c.intro;
        for (const std::string& say : c.says)
            EXPECT_NE(run.errors.find(say), std::string::npos) << c.intro << "\n" << run.errors;
        for (const std::string& say : c.saysNot)
            EXPECT_EQ(run.errors.find(say), std::string::npos) << c.intro << "\n" << run.errors;
    }
}

// A game may keep scripts in its second and third script archives: a target
// one of them holds is found when the build is told of them, by their
// archive or by their source folder, whichever way the jumps go.
TEST_F(ScriptBuildTest, ATargetInAnotherScriptArchiveOfTheGameIsFound) {
    dir_.write("main/_start.s", "@JMP INTRO\n");
    dir_.write("main/stitle.s", "@JMP INTRO\n");
    dir_.write("main/INTRO.S", "@JMP EXTRA:Bonus\n");
    dir_.write("more/EXTRA.S", ":bonus\n@JMP INTRO\n");
    const std::string main = dir_.file("main"), more = dir_.file("more");
    const std::string first = dir_.file("tn_scr.trn"), second = dir_.file("tn_scr2.trn");
    struct Case {
        std::string arguments;
        bool builds;
        std::string says;
    };
    const Case cases[] = {
        {"compile " + main + " -o " + first, false, "INTRO(1):(COMPILE) @JMP EXTRA:BONUS: no script EXTRA"},
        // The second archive goes back to the first, which is not built yet.
        {"compile " + more + " -o " + second + " --also " + main, true, ""},
        {"compile " + main + " -o " + first + " --also " + second, true, ""},
        {"compile " + main + " -o " + first + " --also " + more, true, ""},
        {"compile " + main + " -o " + first + " --also " + dir_.file("missing.trn"), false,
         "missing.trn: cannot be opened"},
        {"compile " + main + " -o " + first + " --also " + main + "/INTRO.S", false, "--also " + main + "/INTRO.S: "},
    };
    for (const Case& c : cases) {
        CommandRun run = RunBuildCommand(c.arguments, dir_);
        EXPECT_EQ(run.status == 0, c.builds) << c.arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.arguments << "\n" << run.errors;
    }
    // A misspelt label is still refused when its script is in the other archive.
    dir_.write("main/INTRO.S", "@JMP EXTRA:BONSU\n");
    CommandRun run = RunBuildCommand("compile " + main + " -o " + first + " --also " + second, dir_);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find("@JMP EXTRA:BONSU: no label BONSU in EXTRA; nearest: bonus"), std::string::npos)
        << run.errors;
}

// Released games keep their script archives scrambled: the names, labels and
// table lines of such an archive are read as the engine reads them, and a
// damaged member is named rather than taken for a script without labels.
TEST_F(ScriptBuildTest, AnotherScriptArchiveIsReadScrambledOrPlain) {
    CompiledScript extra;
    extra.code = {kCodeEndByte};
    extra.labelNames = {"Bonus"};
    extra.labelOffsets = {0};
    extra.strings = {":STARS"};
    const std::vector<writers::DataArchiveMember> members = {{"EXTRA", WriteCompiledScript(extra)}};
    std::string error;
    for (auto kind : {writers::DataArchiveWriteKind::ScriptScrambled, writers::DataArchiveWriteKind::ScriptPlain}) {
        ASSERT_TRUE(writers::WriteDataArchive(dir_.file("tn_scr3.trn"), kind, members, error)) << error;
        std::vector<writers::KnownScript> known;
        ASSERT_TRUE(writers::AddOtherScripts(dir_.file("tn_scr3.trn"), {}, known, error)) << error;
        ASSERT_EQ(known.size(), 1u);
        EXPECT_EQ(known[0].name, "EXTRA");
        EXPECT_EQ(known[0].labels, std::vector<std::string>{"Bonus"});
        EXPECT_EQ(known[0].strings, std::vector<std::string>{":STARS"});
    }
    std::vector<writers::DataArchiveMember> damaged = members;
    damaged[0].bytes.resize(20);
    ASSERT_TRUE(writers::WriteDataArchive(dir_.file("tn_scr3.trn"), writers::DataArchiveWriteKind::ScriptPlain,
                                          damaged, error));
    std::vector<writers::KnownScript> known;
    EXPECT_FALSE(writers::AddOtherScripts(dir_.file("tn_scr3.trn"), {}, known, error));
    EXPECT_NE(error.find("EXTRA is damaged"), std::string::npos) << error;
}

namespace {

// A game whose INTRO.S holds the lines under test, built by the host
// command over an old archive: a refused build leaves the old one there.
struct RefusalCase {
    std::string intro;
    bool builds;
    std::vector<std::string> says;  // each a whole line of the report, or a part of one
    std::vector<std::pair<std::string, std::string>> more = {};
};

void ExpectBuildsOrIsRefused(const RefusalCase& c) {
    testing_support::TempFolder dir;
    dir.write("src/_start.s", "@JMP INTRO\n");
    dir.write("src/stitle.s", "@JMP INTRO\n");
    dir.write("src/_sprset.s", "#RULE_SPR\nPREFIX:SHIORI,SH_\n{\nBODY:A,BODY_A\nFACE:1,FACE_SMILE\n}\n#END\n");
    dir.write("src/_bgset.s", "#RULE_BG\n#END\n");
    dir.write("src/INTRO.S", c.intro);
    for (const auto& [file, source] : c.more) dir.write("src/" + file, source);
    dir.write("out.trn", "the old archive");
    CommandRun run = RunBuildCommand("compile " + dir.file("src") + " --utf8 -o " + dir.file("out.trn"), dir);
    EXPECT_EQ(run.status == 0, c.builds) << c.intro << "\n" << run.errors;
    EXPECT_EQ(dir.read("out.trn") == "the old archive", !c.builds) << c.intro;
    for (const std::string& say : c.says)
        EXPECT_NE(run.errors.find(say), std::string::npos) << c.intro << "\n" << run.errors;
    if (c.builds) {
        EXPECT_EQ(run.errors, "") << c.intro;
    }
}

}  // namespace

// A condition the engine cannot read as written (it would take it as false,
// or a missing side as 0, in silence) is refused at its line with the fix.
TEST_F(ScriptBuildTest, AConditionTheEngineCannotReadIsRefusedWithTheFix) {
    const std::string operators = "comparisons are = <> < <= > >= (or == =< =>), joined by & or |";
    const RefusalCase cases[] = {
        {"@BG S000\n@IF V20=>>3 @JMP INTRO\n", false,
         {"INTRO(2):(COMPILE) @IF V20=>>3: \"=>>\" is no operator; " + operators, "1 failed line(s)"}},
        {"@IF V20 ~ 3 @JMP INTRO\n", false, {"INTRO(1):(COMPILE) @IF V20~3: \"~\" is no operator"}},
        {"@IF V20!=2 @JMP INTRO\n", false,
         {"INTRO(1):(COMPILE) @IF V20!=2: \"!=\" is no operator (the \"!\" ends the condition): write <> for \"not "
          "equal\""}},
        {"@IF V20>= @JMP INTRO\n", false,
         {"INTRO(1):(COMPILE) @IF V20>=: the comparison \">=\" has nothing on its right"}},
        {"@IF =3 @JMP INTRO\n", false, {"@IF =3: the comparison \"=\" has nothing on its left"}},
        {"@IF V20\n{\n}\n", false,
         {"INTRO(1):(COMPILE) @IF V20: the condition compares nothing; write a comparison such as V1=1"}},
        {"@IF @JMP INTRO\n", false, {"@IF : no condition"}},
        {"@IF V1=1 &\n{\n}\n", false, {"@IF V1=1&: a term is empty at the end"}},
        {"@IF V1=1=2\n{\n}\n", false, {"a term compares twice (\"=\" and \"=\")"}},
        {"@IF FLAG=1\n{\n}\n", false, {"\"FLAG\" is no variable or number"}},
        {"@IF V1＝1\n{\n}\n", false, {"\"＝\" means nothing in a condition"}},
        {"@IF V1+=1\n{\n}\n", false, {"an operator has nothing after it"}},
        {"@LOOP V1<>>3\n{\n}\n", false, {"INTRO(1):(COMPILE) @LOOP V1<>>3: \"<>>\" is no operator"}},
        {"@SELECT V1\n{\n<(V1~2)Yes\n<No\n}\n", false,
         {"INTRO(3):(COMPILE) the option's condition V1~2: \"~\" is no operator"}},
        // Every condition the engine reads as written builds.
        {"@IF V1==5 @JMP INTRO\n@IF V1=>2 @JMP INTRO\n@IF V1=<2 @JMP INTRO\n@IF V1<>2 @JMP INTRO\n"
         "@IF V1=1|V2=2&V3=3 !V4=1\n@IF V1 = -1 && F20 = 1 || E5 = 0 @JMP INTRO\n@IF $FF=V1+2*D3 @JMP INTRO\n"
         "@IF (V1=1) @JMP INTRO\n@IF Q3<1 @JMP INTRO\n@LOOP\n{\n@BREAK\n}\n@LOOP V1<3\n{\n!V1=V1+1\n}\n"
         "@SELECT V1\n{\n<(V1>=10)Many\n<( V2 = 0 )None\n}\n",
         true, {}},
    };
    for (const RefusalCase& c : cases) ExpectBuildsOrIsRefused(c);
}

// Every command is held to its form: how many arguments, which may be left
// out, which are numbers, variables or one of a few words. The engine would
// read a missing number or a word as 0, or drop an extra argument.
TEST_F(ScriptBuildTest, ArgumentsThatDoNotFitTheCommandsFormAreRefused) {
    const RefusalCase cases[] = {
        {"@BG S000\n@SHAKE 1,8\n", false,
         {"INTRO(2):(COMPILE) @SHAKE 1,8: 2 arguments where the command takes 3 arguments; the form is @SHAKE kind, "
          "amplitude, length",
          "1 failed line(s)"}},
        {"@OBJ_SET 0,OB_KEY\n", false,
         {"@OBJ_SET 0,OB_KEY: 2 arguments where the command takes 4 to 5 arguments; the form is @OBJ_SET slot, "
          "picture, x, y[, unused]"}},
        {"@SLEEP 800,200\n", false,
         {"@SLEEP 800,200: 2 arguments where the command takes 1 argument; the form is @SLEEP ms"}},
        {"@SE A,B\n", false, {"@SE A,B: 2 arguments where the command takes 1 argument; the form is @SE name"}},
        {"@SLEEP long\n", false, {"INTRO(1):(COMPILE) @SLEEP LONG: \"LONG\" where a number (ms) goes; the form is @SLEEP ms"}},
        {"@SHAKE side,10,200\n", false, {"@SHAKE SIDE,10,200: \"SIDE\" where a number (kind) goes"}},
        {"@MUSIC two\n", false, {"@MUSIC TWO: \"TWO\" where a number (n) goes; the form is @MUSIC n"}},
        {"@BG X,fast\n", false, {"@BG X,FAST: \"FAST\" where a number (effect) goes; the form is @BG picture[, effect]"}},
        {"@SHAKE 0,,200\n", false, {"@SHAKE 0,,200: argument 2 is empty where a number (amplitude) goes"}},
        {"@TITLEMODE 4\n", false, {"@TITLEMODE 4: \"4\" where 0, 1, 2 or 3 goes; the form is @TITLEMODE 0|1|2|3"}},
        {"@UNTIL VOICE\n", false, {"\"VOICE\" where CV, SE or BGZ goes"}},
        {"@GAMEOVER\n", false, {"@GAME OVER: 1 argument where the command takes no arguments; the form is @GAME"}},
        {"@SPR #SHIORIA1,#SHIORIA1,#SHIORIA1,#SHIORIA1,#SHIORIA1,#SHIORIA1\n", false,
         {"6 sprites where the command shows at most 5"}},
        {"@SPR A,B,C,D,E,2,3\n", false, {"7 arguments where the command takes at most 6 arguments"}},
        {"@SYNC 700,M,SPARK\n", false, {"3 arguments fit none of the command's forms; the form is @SYNC ms, B, picture, effect or @SYNC ms, F, picture or "}},
        {"@WATCH 3,X5\n", false, {"\"X5\" where a variable or a number goes"}},
        {"@SELECT\n{\n<A\n}\n", false, {"@SELECT: 0 arguments where the command takes 1 argument"}},
        // An inline command of an IF is held to its form too.
        {"@IF V1=1 @SLEEP 1,2\n", false, {"INTRO(1):(COMPILE) @SLEEP 1,2: 2 arguments"}},
        // Every form the engine reads, left-out and empty arguments included.
        {"@BG S000\n@BG S000,2\n@BGKEEP #X,1000\n@SPR #SHIORIA1,-,,11\n@SPR\n@SPR #SHIORIA1@SWEAT\n@CLRS\n@CLRB 0\n"
         "@SET_SPR X,200,,600\n@SET_SPR R\n@BRING FAST,1,2\n@IN_SPR 0,400,-100\n@OBJ_SET 0,OB,819,51,0\n"
         "@OBJ_IN 0,480,896,-128,0\n@OBJ 0,V10,V11,128\n@FACE\n@FACE FC,0\n@SETNAME ,0\n@MANPU ,0\n@SEOFF\n"
         "@SEOFF 2\n@UNTIL\n@UNTIL BGZ\n@SYNC 700,M,SPARK,0\n@SYNC 700,T,#SHIORIA1,2,1\n@SYNC 900,W\n"
         "@ROLLMODE 1,400,640\n@ROLLMODE 0\n@WATCH ON\n@WATCH 3,V5\n@FLAGSET E,100,120,1\n@FLAGSET2 V,10,1,2,3\n"
         "@MUSIC -20\n@MUSIC $10\n@TITLE 第一話: 春, 夏\n@CV SHI001\n@BGCV A.B\n@SELTREE\n@SELTREE CONTINUE\n"
         "@CJMP\n{\n<A\n}\n@CJMP V3\n{\n<A\n}\n@SELECT 3\n{\n<A\n<B\n}\n@CHG_TW TW,100,80,40,40,600,400,0,-40,560,420\n"
         "@WEB http:www.example.org\n@LOAD\n@SCROLL TOWER,0\n@UPDATE\n@WIN_OPEN\n@JMP INTRO:AGAIN\n:again\n@END\n",
         true, {}},
    };
    for (const RefusalCase& c : cases) ExpectBuildsOrIsRefused(c);
}

// A menu whose block has no option could never be left, and a sprite set
// _sprset does not make shows nothing: both are known when the game is built.
TEST_F(ScriptBuildTest, AnEmptyOptionBlockOrAnUnknownSpriteSetIsRefused) {
    const std::string clickMaps = "#RULE_ETC\n:STARS\nTYPE:0\n";
    const RefusalCase cases[] = {
        {"@BG S000\n@SELECT V1\n{\n}\n", false,
         {"INTRO(2):(COMPILE) @SELECT V1: the block has no option: a menu with nothing to choose cannot be left; write "
          "each option as a \"<\" line inside the { }"}},
        // Options of an inner block are not the menu's.
        {"@SELECT V1\n{\n@IF V1=1\n{\n<A\n}\n}\n", false, {"INTRO(1):(COMPILE) @SELECT V1: the block has no option"}},
        {"@CLICKMAP STARS\n{\n}\n", false, {"@CLICKMAP STARS: the block has no option"}, {{"_MAP.S", clickMaps}}},
        {"@SWITCH\n{\n}\n", false, {"@SWITCH: the block has no option, so the command does nothing"}},
        {"@CJMP V1\n{\n}\n", false, {"@CJMP V1: the block has no option"}},
        // A menu of the right click alone is left by it.
        {"@SELECT V1\n{\n<CANCEL\n}\n", true, {}},
        {"@BG S000\n@SPR #SHIORIA2,11\n", false,
         {"INTRO(2):(COMPILE) @SPR #SHIORIA2: no sprite set #SHIORIA2 in _sprset; nearest: #SHIORIA1",
          "1 unknown target(s)"}},
        {"@SPR #SHIORIB1@SWEAT\n", false, {"@SPR #SHIORIB1@SWEAT: no sprite set #SHIORIB1 in _sprset"}},
        {"@SPR #shioriA1@SWEAT,SH_BODY_A,-\n", true, {}},
    };
    for (const RefusalCase& c : cases) ExpectBuildsOrIsRefused(c);
}
