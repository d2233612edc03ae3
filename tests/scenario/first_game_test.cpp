// The tools' README walks an author through a first game. Its commands, run
// as written, must build a game that starts without a complaint, shows its
// lines and its choice, saves by itself at the choice, takes a quick save
// and goes where the pick says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mode_words.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "presentation/message_window.h"
#include "presentation/text_choices.h"
#include "screens/save_files.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

using scenario_testing::Scenario;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first block indented by four blanks after the heading, without the
// indent.
std::string FirstBlockAfter(const std::string& markdown, const std::string& heading) {
    std::istringstream lines(markdown.substr(std::min(markdown.find(heading), markdown.size())));
    std::string line;
    std::string block;
    bool inside = false;
    while (std::getline(lines, line)) {
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented) {
            block += line.substr(4) + "\n";
            inside = true;
        } else if (inside && !line.empty()) {
            break;
        } else if (inside) {
            block += "\n";
        }
    }
    return block;
}

std::string Utf8MessageLines() {
    std::string text;
    for (const std::string& line : tsuzuri::GetMessageLines()) text += kit::Cp932ToUtf8Lossy(line) + "\n";
    return text;
}

TEST(FirstGame, TheReadmeCommandsBuildAGameThatPlays) {
    const std::string commands =
        FirstBlockAfter(ReadText(std::string(TSUZURI_SOURCE_DIR) + "/tools/README.md"), "## Your first game");
    ASSERT_NE(commands.find("tsuzuri-build compile"), std::string::npos) << commands;
    testing_support::TempFolder dir;
    dir.write("commands.sh", commands);
    // The commands name the release build's tools: here they are this build's.
    const std::string run = "cd " + dir.path() + " && mkdir build && ln -s " + TSUZURI_BINARY_DIR +
                            " build/release && bash -e commands.sh >out.txt 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << dir.read("out.txt");

    Scenario s;
    ASSERT_TRUE(s.CopyGame(dir.file("first/game")));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunUntilScriptWaits(200);
    EXPECT_NE(Utf8MessageLines().find("庭の門が開いている。"), std::string::npos);
    // A click shows the rest of a line still appearing, the next goes on.
    for (int i = 0; i < 10 && s.SceneMode() != tsuzuri::kSceneChoices; ++i) {
        s.Click(400, 300);
        s.RunFrames(30);
    }
    ASSERT_EQ(s.SceneMode(), tsuzuri::kSceneChoices);
    EXPECT_NE(Utf8MessageLines().find("水の流れる音がする。"), std::string::npos);
    // Six slots a page: the automatic saves rotate from the first file of
    // page 4, the quick saves from that of page 5.
    EXPECT_TRUE(kit::FileExists(tsuzuri::SaveFilePath(19)));

    const tsuzuri::ChoiceRegion& stay = tsuzuri::GetChoiceRegions().regions[1];
    s.Click((stay.x1 + stay.x2) / 2, (stay.y1 + stay.y2) / 2);
    s.RunFrames(60);
    s.RunUntilScriptWaits(200);
    EXPECT_EQ(s.V(11), 2);
    EXPECT_NE(Utf8MessageLines().find("小道にとどまった。"), std::string::npos);
    s.PressKey(0x1F);  // S
    s.RunFrames(3);
    EXPECT_TRUE(kit::FileExists(tsuzuri::SaveFilePath(25)));
    EXPECT_EQ(s.Reports(), std::vector<std::string>{});
}

}  // namespace
