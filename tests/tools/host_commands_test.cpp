// The host tools as an author runs them: bad arguments and bad folders get a
// message and a failure status, never a crash, and a failed write leaves the
// old output as it was.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/png_writer.h"
#include "support/child_processes.h"
#include "support/le_bytes.h"
#include "support/temp_folder.h"
#include "support/traced_kill.h"

namespace {

struct ToolRun {
    bool exited = false;  // false: killed by a signal
    int status = -1;
    std::string errors;
};

// Runs "PREFIX tools/TOOL ARGS" through the shell in the temporary folder;
// the prefix may set limits for the run.
ToolRun RunTool(const std::string& tool, const std::string& arguments, const testing_support::TempFolder& dir,
                const std::string& prefix = "") {
    std::string command = "cd " + dir.path() + " && " + prefix + std::string(TSUZURI_BINARY_DIR) + "/tools/" + tool +
                          " " + arguments + " >/dev/null 2>" + dir.file("stderr.txt");
    int raw = std::system(command.c_str());
    ToolRun run;
    run.exited = raw != -1 && WIFEXITED(raw);
    run.status = run.exited ? WEXITSTATUS(raw) : -1;
    run.errors = dir.read("stderr.txt");
    return run;
}

bool LooksLikeACrash(const std::string& errors) {
    for (const char* sign : {"terminate called", "Sanitizer", "runtime error", "Aborted", "Segmentation"}) {
        if (errors.find(sign) != std::string::npos) return true;
    }
    return false;
}

TEST(HostCommands, BadArgumentsAndInputsAreReportedWithAFailureStatus) {
    testing_support::TempFolder dir;
    dir.write("src/a.txt", "alpha");
    dir.write("src/_bgset.s", "#RULE_BG\n#ROOM\nroom\n#END\n");
    dir.write("blocker", "a file where a folder should be");
    dir.write("bad/_bgset.s", "#RULE_BG\n#ROOM\nroom\xE2\x82\xAC\n#END\n");  // a character Shift-JIS lacks
    struct Case {
        const char* tool;
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"tsuzuri-config", "write src out.trn", 1},       // a folder is no text file
        {"tsuzuri-config", "print src", 1},               // nor a record
        {"tsuzuri-config", "write", 2},
        {"tsuzuri-build", "frobnicate", 2},
        {"tsuzuri-build", "compile", 2},
        {"tsuzuri-build", "compile missing", 1},
        {"tsuzuri-build", "compile src --config src", 1},
        {"tsuzuri-build", "composites missing", 1},
        {"tsuzuri-build", "composites src --size 0x0", 2},
        {"tsuzuri-build", "composites src -o blocker", 1},  // no bitmap can be written there
        {"tsuzuri-build", "composites bad --utf8", 1},
        {"tsuzuri-build", "pack-folder missing", 1},
        {"tsuzuri-build", "pack-folder src --version abc", 2},
        {"tsuzuri-build", "pack-folder src --version 9", 1},
        {"tsuzuri-build", "pack-folder src -o missing/out.trn", 1},
        {"tsuzuri-build", "pack-pictures missing", 1},
        {"tsuzuri-build", "pack-pictures src --depth abc", 2},
        {"tsuzuri-build", "pack-pictures src --depth -5", 2},
        {"tsuzuri-build", "pack-pictures src --flags zz", 2},
        {"tsuzuri-build", "pack-pictures src -o missing/out.trn", 1},
        {"tsuzuri-build", "pack-music", 2},
        {"tsuzuri-build", "pack-music missing", 1},
        {"tsuzuri-build", "pack-music src --rate 5", 2},
        {"tsuzuri-build", "pack-music src", 1},  // a.txt is no music
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.tool) + " " + c.arguments;
        ToolRun run = RunTool(c.tool, c.arguments, dir);
        ASSERT_TRUE(run.exited) << what;
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.errors;
        EXPECT_FALSE(run.errors.empty()) << what;
        EXPECT_FALSE(LooksLikeACrash(run.errors)) << what << "\n" << run.errors;
    }
    // Refused arguments write nothing.
    EXPECT_FALSE(std::system(("test -e " + dir.file("src.trn")).c_str()) == 0);
    EXPECT_FALSE(std::system(("test -e " + dir.file("out.trn")).c_str()) == 0);
    EXPECT_FALSE(std::system(("test -e " + dir.file("tn_bgm.trn")).c_str()) == 0);
}

TEST(HostCommands, AnInputFileThatCannotBeReadFailsTheCommandAndIsNamed) {
    testing_support::TempFolder dir;
    const std::uint32_t pixel = 0xFF000000u;
    ASSERT_TRUE(kit::CreateFolder(dir.file("pics")));
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir.file("pics/room.png"), &pixel, 1, 1, 1));
    dir.write("pics/notes.txt", "not a picture");
    dir.write("src/_bgset.s", "#RULE_BG\n#ROOM\nroom\nlamp,1,1\n#END\n");
    dir.write("pics.trn", "the old archive");
    struct Case {
        const char* arguments;
        const char* named;  // the file the message names
    };
    const Case cases[] = {
        {"composites src --pictures pics -o bmp --size 4x4", "pics/LAMP"},
        {"pack-pictures pics", "pics/notes.txt"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool("tsuzuri-build", c.arguments, dir);
        ASSERT_TRUE(run.exited) << c.arguments;
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << c.arguments << "\n" << run.errors;
        EXPECT_FALSE(LooksLikeACrash(run.errors)) << c.arguments << "\n" << run.errors;
    }
    EXPECT_EQ(dir.read("pics.trn"), "the old archive");
}

TEST(HostCommands, AWriteThatFailsLeavesTheOldOutput) {
    testing_support::TempFolder dir;
    dir.write("config.txt", "title = \"new\"\nfont_size = 16\n");
    dir.write("_CONFIG.TRN", "the old record");
    dir.write("src/a.txt", std::string(700, 'x'));  // stored: about 800 bytes of archive
    dir.write("src.trn", "the old archive");
    // The file size limit makes every write past 300 bytes fail, as a full
    // disk would; the signal it raises is ignored so the write reports it.
    const std::string limited = "trap '' XFSZ; prlimit --fsize=300:300 ";
    struct Case {
        const char* tool;
        const char* arguments;
        const char* output;
        const char* old;
    };
    const Case cases[] = {
        {"tsuzuri-config", "write config.txt _CONFIG.TRN", "_CONFIG.TRN", "the old record"},
        {"tsuzuri-build", "pack-folder src --store", "src.trn", "the old archive"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.tool, c.arguments, dir, limited);
        ASSERT_TRUE(run.exited) << c.arguments;
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.errors;
        EXPECT_FALSE(run.errors.empty()) << c.arguments;
        EXPECT_EQ(dir.read(c.output), c.old) << c.arguments;
        // No temporary file is left beside it.
        EXPECT_NE(std::system(("ls " + dir.path() + " | grep -q tmp").c_str()), 0) << c.arguments;
    }
}

// A short silent 16-bit PCM WAV file, field by field.
std::string SilentWav() {
    using testing_support::PutU16;
    using testing_support::PutU32;
    const std::string data(2 * 2205, '\0');
    std::string out = "RIFF";
    PutU32(out, static_cast<unsigned>(36 + data.size()));
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, 22050);
    PutU32(out, 22050 * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, static_cast<unsigned>(data.size()));
    return out + data;
}

// The names in the folder that begin with the prefix.
std::vector<std::string> NamesBeginningWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with(prefix)) names.push_back(e.path().filename());
    return names;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Each tool killed as it flushes its output's temporary file (the kill of
// a build an author stops, or of a machine that goes down) leaves
// "OUTPUT.tmp-" and six letters or digits in the game folder, and the old
// output whole. The tool's next write of that output removes it, and the
// names like it that a kill leaves, but nothing that merely looks alike.
TEST(HostCommands, AKilledToolsLeftoverGoesWhenItWritesTheOutputAgain) {
    testing_support::TempFolder dir;
    dir.write("config.txt", "title = \"killed\"\nfont_size = 16\n");
    dir.write("scripts/_start.s", "@END\n");
    dir.write("scripts/stitle.s", "@END\n");
    const std::uint32_t pixels[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    ASSERT_TRUE(kit::CreateFolder(dir.file("pics")));
    ASSERT_TRUE(kit::SaveArgbPixelsAsPng(dir.file("pics/room.png"), pixels, 2, 2, 2));
    dir.write("tn_pg/face.txt", std::string(4000, 'f'));
    dir.write("music/M01.wav", SilentWav());
    struct Tool {
        const char* tool;
        std::vector<std::string> arguments;
        const char* output;
    };
    const Tool tools[] = {
        {"tsuzuri-config", {"write", "config.txt", "_CONFIG.TRN"}, "_CONFIG.TRN"},
        {"tsuzuri-build", {"compile", "scripts", "-o", "tn_scr.trn"}, "tn_scr.trn"},
        {"tsuzuri-build", {"pack-pictures", "pics", "-o", "tn_gra.trn"}, "tn_gra.trn"},
        {"tsuzuri-build", {"pack-folder", "tn_pg"}, "tn_pg.trn"},
        {"tsuzuri-build", {"pack-music", "music", "-o", "tn_bgm.trn"}, "tn_bgm.trn"},
    };
    // Beside each output: a kill's names (removed) and names only like them.
    struct Planted {
        const char* before;  // the output's name comes between
        const char* after;
        bool removed;
    };
    const Planted planted[] = {
        {"", ".tmp-Ab12Cd", true},
        {"", ".tmp-000000", true},
        {"", ".TMP-Ab12Cd", false},  // other case of the mark
        {"", ".tmp-Ab12C", false},   // other suffix lengths
        {"", ".tmp-Ab12Cde", false},
        {"", ".tmp-Ab-2Cd", false},
        {"x", ".tmp-Ab12Cd", false},  // other beginnings
        {"old-", ".tmp-Ab12Cd", false},
        {"", ".bak.tmp-Ab12Cd", false},
        {"", ".tmp", false},
    };
    const std::string program = std::string(TSUZURI_BINARY_DIR) + "/tools/";
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.output);
        std::string arguments;
        for (const std::string& a : t.arguments) arguments += " " + a;
        ToolRun first = RunTool(t.tool, arguments, dir);
        ASSERT_TRUE(first.exited && first.status == 0) << first.errors;
        const std::string whole = dir.read(t.output);

        std::vector<std::string> argv = {program + t.tool};
        argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
        const traced_kill::Outcome kill = traced_kill::RunAndKillAtCall(
            argv, child_processes::Environment({{"ASAN_OPTIONS", "detect_leaks=0"}}, {}), dir.path(),
            dir.file("killed.log"), SYS_fsync, "/" + std::string(t.output) + ".tmp-", std::chrono::seconds(120));
        ASSERT_TRUE(kill.killed) << kill.failure << "\n" << dir.read("killed.log");
        const std::string mark = std::string(t.output) + ".tmp-";
        const std::vector<std::string> left = NamesBeginningWith(dir.path(), mark);
        ASSERT_EQ(left.size(), 1u) << "the kill left no temporary file, or more than one";
        EXPECT_EQ(left[0].size(), mark.size() + 6) << left[0];
        EXPECT_TRUE(std::all_of(left[0].begin() + mark.size(), left[0].end(), IsAlnum)) << left[0];
        EXPECT_EQ(dir.read(t.output), whole) << "the kill damaged the old output";

        for (const Planted& p : planted) dir.write(p.before + std::string(t.output) + p.after, "half");
        // The output's name in other letter case names the same file to the
        // tool, which finds its output in either case as the engine finds
        // its files in the game folder: a kill may have left that spelling.
        std::string otherCase = t.output;
        for (char& c : otherCase)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
        otherCase += ".tmp-Ab12Cd";
        dir.write(otherCase, "half");
        ToolRun again = RunTool(t.tool, arguments, dir);
        ASSERT_TRUE(again.exited && again.status == 0) << again.errors;
        EXPECT_EQ(dir.read(t.output), whole);
        EXPECT_FALSE(std::filesystem::exists(dir.file(left[0]))) << left[0] << " is left for good";
        for (const Planted& p : planted) {
            const std::string name = p.before + std::string(t.output) + p.after;
            EXPECT_EQ(!std::filesystem::exists(dir.file(name)), p.removed) << name;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(otherCase))) << otherCase;
    }
}

// Packed into a sound-effect or voice archive, a sound the engine will not
// play from there is named with the reason; the archive is still written.
TEST(HostCommands, PackingASoundTheEngineWillNotPlayIsWarnedOf) {
    const std::string wav = SilentWav();
    const std::string damaged = "OggS" + std::string(60, '\x01');
    struct Case {
        const char* file;  // in the folder packed
        std::string bytes;
        const char* arguments;
        const char* archive;
        const char* warning;  // "" none
    };
    const Case cases[] = {
        {"tn_se/SE_FIND.wav", wav, "pack-folder tn_se", "tn_se.trn", "the engine reads a sound effect as NAME.ogg"},
        {"sounds/SE_FIND.wav", wav, "pack-folder sounds -o tn_se2.trn", "tn_se2.trn",
         "the engine reads a sound effect as NAME.ogg"},
        {"tn_cv/V001.mp3", wav, "pack-folder tn_cv", "tn_cv.trn", "the engine reads a voice as NAME.ogg"},
        {"tn_se/SE_BAD.ogg", damaged, "pack-folder tn_se", "tn_se.trn", "it cannot be decoded"},
        // Sounds are told apart by their content, not their names.
        {"tn_se/SE_FIND.ogg", wav, "pack-folder tn_se", "tn_se.trn", ""},
        {"tn_se/SE_FIND.mp3", wav, "pack-folder tn_se", "tn_se.trn", ""},
        {"tn_pg/SE_FIND.wav", wav, "pack-folder tn_pg", "tn_pg.trn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::TempFolder dir;
        dir.write(c.file, c.bytes);
        ToolRun run = RunTool("tsuzuri-build", c.arguments, dir);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(std::system(("test -s " + dir.file(c.archive)).c_str()), 0) << "the archive is written";
        if (*c.warning == '\0') {
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_NE(run.errors.find(std::string("pack-folder: warning: ") + c.file + " will not be played"),
                      std::string::npos)
                << run.errors;
            EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
        }
    }
}

}  // namespace
