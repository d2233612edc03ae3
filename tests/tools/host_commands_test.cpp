// The host tools as an author runs them: bad arguments and bad folders get a
// message and a failure status, never a crash, and a failed write leaves the
// old output as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "kit/files.h"
#include "kit/png_writer.h"
#include "support/le_bytes.h"
#include "support/temp_folder.h"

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

// A tenth of a second of silence as a 16-bit mono WAV file.
std::string SilentWav() {
    const unsigned rate = 22050, bytes = rate / 10 * 2;
    std::string out = "RIFF";
    testing_support::PutU32(out, 36 + bytes);
    out += "WAVEfmt ";
    testing_support::PutU32(out, 16);
    testing_support::PutU16(out, 1);
    testing_support::PutU16(out, 1);
    testing_support::PutU32(out, rate);
    testing_support::PutU32(out, rate * 2);
    testing_support::PutU16(out, 2);
    testing_support::PutU16(out, 16);
    out += "data";
    testing_support::PutU32(out, bytes);
    return out + std::string(bytes, '\0');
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
