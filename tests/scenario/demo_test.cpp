// The demo game, built from its own sources in demo/, starts, runs its start
// script and waits for the player; built whole with its assets, its story
// runs to the end and everything it names is there.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "core/engine_state.h"
#include "core/mode_words.h"
#include "data/configuration.h"
#include "data/data_archive.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "engine/screen_modes.h"
#include "kit/file_layer.h"
#include "kit/headless.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/sound.h"
#include "kit/window_menu.h"
#include "presentation/manpu.h"
#include "presentation/sound_channels.h"
#include "presentation/wady_music.h"
#include "screens/backlog.h"
#include "screens/character_viewer.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/font_chooser.h"
#include "screens/gallery.h"
#include "screens/picture_viewer.h"
#include "screens/seltree.h"
#include "screens/staff_roll.h"
#include "screens/system_definitions.h"
#include "screens/save_load_screen.h"
#include "support/child_processes.h"
#include "support/demo_checkpoints.h"
#include "support/demo_game.h"
#include "support/scenario.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario_testing;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

GameSources DemoSources() {
    const fs::path demo = fs::path(TSUZURI_SOURCE_DIR) / "demo";
    GameSources game;
    game.config = ReadText(demo / "config.txt");
    for (const auto& entry : fs::directory_iterator(demo / "scripts")) {
        if (entry.path().extension() != ".s") continue;
        std::vector<std::string> lines;
        std::istringstream text(ReadText(entry.path()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        game.scripts[entry.path().stem().string()] = lines;
    }
    return game;
}

// The names of pictures, sounds, music and files the demo's scripts and
// definitions give, read from the sources (UTF-8) as a player's run would
// meet them.
struct DemoNames {
    std::set<std::string> voices, sounds, pictures, files;
    std::set<int> music;
};

// The arguments of a line that begins with prefix, split at ","; empty
// when it does not begin so. A ";" starts a comment.
std::vector<std::string> ArgumentsAfter(const std::string& line, const std::string& prefix) {
    std::vector<std::string> args;
    if (line.rfind(prefix, 0) != 0) return args;
    std::istringstream list(line.substr(prefix.size(), line.find(';') - std::min(line.find(';'), prefix.size())));
    for (std::string arg; std::getline(list, arg, ',');) args.push_back(arg);
    return args;
}

DemoNames ReadDemoNames() {
    DemoNames names;
    const fs::path scripts = fs::path(TSUZURI_SOURCE_DIR) / "demo" / "scripts";
    for (const auto& entry : fs::directory_iterator(scripts)) {
        std::istringstream text(ReadText(entry.path()));
        int galleryPageType = -1;  // TYPE of the gallery page being read
        for (std::string line; std::getline(text, line);) {
            if (line.rfind(":", 0) == 0) galleryPageType = -1;
            if (const auto args = ArgumentsAfter(line, "TYPE:"); !args.empty() && entry.path().filename() == "_view.s")
                galleryPageType = std::atoi(args[0].c_str());
            for (const char* word : {"@CV ", "@SE ", "@MULTI ", "@SELOOP ", "@LPSEFI ", "@LPSEXF "}) {
                const auto args = ArgumentsAfter(line, word);
                if (args.empty()) continue;
                (std::string(word) == "@CV " ? names.voices : names.sounds).insert(args[0]);
            }
            for (const char* word : {"@MASK ", "@FACE "}) {
                const auto args = ArgumentsAfter(line, word);
                if (!args.empty()) names.pictures.insert(args[0]);
            }
            if (const auto args = ArgumentsAfter(line, "@OBJ_SET "); args.size() > 1) names.pictures.insert(args[1]);
            if (const auto args = ArgumentsAfter(line, "@MUSIC "); !args.empty() && std::stoi(args[0]) > 0)
                names.music.insert(std::stoi(args[0]));
            if (const auto args = ArgumentsAfter(line, "@BG_ANIM "); !args.empty())
                names.files.insert("tn_jpg\\" + args[0] + "1.JPG");
            if (const auto args = ArgumentsAfter(line, "@ANIM "); !args.empty()) {
                // The movie, and the picture sequence with its sound that
                // stands in for it when the player chose pictures.
                const std::string base = args[0].substr(0, args[0].find('.'));
                names.files.insert("tn_anim\\" + args[0]);
                names.files.insert("tn_jpg\\" + base + "10.JPG");
                names.files.insert("tn_jpg\\" + base + "01.JPG");
                names.sounds.insert(base);
            }
            for (std::size_t at = line.find("[cv "); at != std::string::npos; at = line.find("[cv ", at + 1))
                names.voices.insert(line.substr(at + 4, line.find(']', at) - at - 4));
            if (const auto args = ArgumentsAfter(line, "GRA_C:"); args.size() > 1) {
                for (int k = 1; k <= std::stoi(args[1]); ++k) names.pictures.insert(args[0] + std::to_string(k));
            }
            for (const std::string& name : ArgumentsAfter(line, "SE:")) names.sounds.insert(name);
            if (const auto args = ArgumentsAfter(line, "GRA:"); galleryPageType == 4) {
                // The character page's backgrounds: label, picture, ...; its
                // "#" sets are the background sets'.
                for (std::size_t k = 1; k < args.size(); k += 2)
                    if (args[k].rfind("#", 0) != 0) names.pictures.insert(args[k]);
            } else if (args.size() > 1) {
                // An empty base: a click map over the scene.
                if (!args[0].empty()) names.pictures.insert(args[0]);
                names.pictures.insert(args[1]);
            }
        }
    }
    return names;
}

// What the engine looked for through its file layer and did not find: every
// open that failed, as the engine asked for it. The watch wraps the hooks
// the engine installed at start-up, so it sees the lookups of every loader
// (pictures, sounds, voices, movies) while a test drives the game.
kit::FileLayerHooks g_unwatchedLayer;
std::vector<std::string> g_failedOpens;

std::int64_t OpenWatched(std::string_view path) {
    const std::int64_t handle = g_unwatchedLayer.open(path);
    if (handle == 0) g_failedOpens.emplace_back(path);
    return handle;
}

class FileLayerWatch {
public:
    FileLayerWatch() {
        g_failedOpens.clear();
        g_unwatchedLayer = kit::GetFileLayerHooks();
        kit::FileLayerHooks watched = g_unwatchedLayer;
        watched.open = OpenWatched;
        kit::SetFileLayerHooks(watched);
    }
    ~FileLayerWatch() { Stop(); }
    FileLayerWatch(const FileLayerWatch&) = delete;
    FileLayerWatch& operator=(const FileLayerWatch&) = delete;
    // The engine's own hooks back; the failed opens so far.
    std::vector<std::string> Stop() {
        if (watching_) kit::SetFileLayerHooks(g_unwatchedLayer);
        watching_ = false;
        return g_failedOpens;
    }

private:
    bool watching_ = true;
};

// The folder part of an engine path (up to its last separator) matches one
// of the engine's media folders.
bool InFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.rfind(folder, 0) != 0) return false;
    return path.find_first_of("\\/", folder.size()) == std::string::npos;
}

// The names behind the failed opens that no source of the game holds, each
// checked again by the engine's own lookup of its kind (UTF-8, with the
// kind first): a picture is tried in the PNG folder before the picture
// archive, and a sound or a voice in several folders, so a failed open is
// only a missing name when the whole lookup finds nothing.
std::set<std::string> NamesNotFound(const std::vector<std::string>& failedOpens) {
    std::set<std::string> missing;
    std::set<std::string> checked;
    for (const std::string& path : failedOpens) {
        if (!checked.insert(path).second) continue;
        const std::size_t slash = path.find_last_of("\\/");
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string stem = file.substr(0, file.rfind('.'));
        std::string kind = "file";
        bool found = false;
        for (int k = 0; k < tsuzuri::kArchiveFolderCount && kind == "file"; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (tsuzuri::PngArchivePresent[i] && InFolder(path, tsuzuri::PngFolders[i])) {
                kind = "picture";
                found = tsuzuri::ImageExists(stem);
            } else if (InFolder(path, tsuzuri::SeFolders[i])) {
                kind = "sound";
                const int sound = tsuzuri::LoadSoundFile(stem);
                found = sound >= 0;
                kit::DeleteSoundHandle(sound);
            } else if (tsuzuri::VoiceArchivePresent[i] && InFolder(path, tsuzuri::VoiceFolders[i])) {
                // MULTI looks for a voice first and then for a sound effect.
                kind = "voice";
                int sound = tsuzuri::LoadVoiceSound(stem);
                if (sound < 0) sound = tsuzuri::LoadSoundFile(stem);
                found = sound >= 0;
                kit::DeleteSoundHandle(sound);
            }
        }
        if (kind == "file") found = kit::FileLayerExists(path);
        if (!found) missing.insert(kind + " " + kit::Cp932ToUtf8Lossy(kind == "file" ? path : stem));
    }
    return missing;
}

// What the engine looks for that the demo leaves out on purpose (the start
// of the name as NamesNotFound gives it), with the reason.
struct LeftOut {
    const char* name;
    const char* why;
};
constexpr LeftOut kLeftOut[] = {
    {"picture CFG_OM", "the settings' pop-up notes: the demo's settings have none"},
    {"picture SYS_CFG_SAMPLE", "the settings' text sample: the demo shows none"},
    {"picture SYS_LD3", "the load screen's slot frame: it takes the save screen's"},
    {"picture SYS_LD4", "the load screen's hovered slot frame: it takes the save screen's"},
    {"picture PERCENT", "the gallery's completion percentage: the demo's pictures page counts instead"},
    {"picture charview_ax_c", "the character viewer's axis buttons: the demo's page shows one character"},
    {"picture charview_text", "the character viewer's text-window switch: the demo's page has none"},
    {"picture thm1_", "a background's own save thumbnail: the demo's saves show the screen"},
    // A picture sequence is counted by looking for the number after its
    // last picture, and a one-digit first name is tried before two digits.
    {"file tn_jpg\\RAIN9.", "the end of the rain sequence"},
    {"file tn_jpg\\INKDROP1.", "the movie's stand-in sequence has two-digit numbers"},
    {"file tn_jpg\\INKDROP25.", "the end of the movie's stand-in sequence"},
};

bool LeftOutOnPurpose(const std::string& name) {
    for (const LeftOut& entry : kLeftOut)
        if (name.rfind(entry.name, 0) == 0) return true;
    return false;
}

// A click held as a player holds it, then frames for the screen to answer.
void ClickAndRun(Scenario& s, int x, int y, int frames, int button = 1) {
    s.MoveMouse(x, y);
    s.RunFrames(1);
    s.Click(x, y, button, 4);
    s.RunFrames(frames);
}

// At a stop of the story: every screen the message window, the wheel and
// the right click open there, each opened, looked at and closed again.
void VisitTheStorysScreens(Scenario& s) {
    namespace dc = demo_checkpoints;
    const tsuzuri::ModeWords& modes = tsuzuri::GetModeWords();
    // The window menu's strip above the game area: the story has allowed
    // it, so its "設定" opens the settings as a player's click on it would;
    // a right click closes them again.
    kit::WindowMenuBox box{};
    ASSERT_EQ(kit::GetWindowMenuItemBox(kit::Sj("設定"), &box), 0) << "no window menu strip";
    kit::HeadlessPushMouseMove(box.x + box.width / 2, box.y + box.height / 2);
    kit::HeadlessPushMouseButton(box.x + box.width / 2, box.y + box.height / 2, 1, true);
    kit::HeadlessPushMouseButton(box.x + box.width / 2, box.y + box.height / 2, 1, false);
    kit::HeadlessPushFrameBreak();
    s.RunFrames(30);
    EXPECT_EQ(modes.systemScreenState, 4) << "the window menu's 設定 did not open the settings";
    ClickAndRun(s, 512, 742, 60, 2);
    EXPECT_EQ(modes.systemScreenState, 0) << "the settings from the window menu did not close";
    // The settings, their voice page and the font chooser; each right click
    // goes back one level.
    ClickAndRun(s, dc::kSettingsButtonX, dc::kSettingsButtonY, 30);
    EXPECT_NE(modes.systemScreenState, 0) << "the settings did not open";
    ClickAndRun(s, dc::kSettingsVoicePageX, dc::kSettingsVoicePageY, 30);
    EXPECT_EQ(tsuzuri::GetConfigScreen().page, 1) << "the voice page did not open";
    ClickAndRun(s, 512, 742, 30, 2);
    ClickAndRun(s, dc::kSettingsFontX, dc::kSettingsFontY, 30);
    EXPECT_TRUE(tsuzuri::GetFontChooser().open) << "the font chooser did not open";
    ClickAndRun(s, 512, 742, 30, 2);
    ClickAndRun(s, 512, 742, 60, 2);
    EXPECT_EQ(modes.systemScreenState, 0) << "the settings did not close";
    // The save screen, a save into its first slot, the load screen.
    ClickAndRun(s, dc::kSaveButtonX, dc::kSaveButtonY, dc::kSaveScreenOpenFrames);
    EXPECT_EQ(modes.systemScreenState, 5) << "the save screen did not open";
    ClickAndRun(s, dc::kSaveSlots[0][0], dc::kSaveSlots[0][1], 10);
    EXPECT_TRUE(s.HasGameFile("save/save01.sav"));
    ClickAndRun(s, dc::kLoadSwitchX, dc::kLoadSwitchY, 10);
    EXPECT_EQ(tsuzuri::GetSaveLoadScreen().isSaveScreen, 0) << "the load screen did not open";
    ClickAndRun(s, dc::kSaveCloseX, dc::kSaveCloseY, 30);
    EXPECT_EQ(modes.systemScreenState, 0) << "the save and load screen did not close";
    // Both backlogs.
    ClickAndRun(s, dc::kLogButtonX, dc::kLogButtonY, 10);
    EXPECT_EQ(modes.systemScreenState, 2) << "the text backlog did not open";
    ClickAndRun(s, dc::kNextClickX, dc::kNextClickY, 30, 2);
    EXPECT_EQ(modes.systemScreenState, 0) << "the text backlog did not close";
    s.MoveMouse(dc::kNextClickX, dc::kNextClickY);
    s.TurnWheel(1);
    s.RunFrames(30);
    EXPECT_EQ(modes.systemScreenState, 3) << "the scene backlog did not open";
    ClickAndRun(s, dc::kNextClickX, dc::kNextClickY, 60, 2);
    EXPECT_EQ(modes.systemScreenState, 0) << "the scene backlog did not close";
    // The pop-up's quick save and its notice.
    ClickAndRun(s, dc::kPopupX, dc::kPopupY, 10, 2);
    EXPECT_EQ(modes.systemMenuMode, 1) << "the pop-up did not open";
    ClickAndRun(s, dc::kPopupX + 40, dc::kPopupQuickSaveY, 10);
    EXPECT_EQ(modes.confirmPanelKind, tsuzuri::kPanelQuickSaved) << "the quick save's notice did not show";
    for (int n = 0; n < 600 && modes.confirmPanelKind != tsuzuri::kPanelNone; ++n) s.RunFrames(1);
    EXPECT_TRUE(s.HasGameFile("save/save25.sav")) << "no quick save on page 5";
}

// On the title: the top bar, the gallery's five pages with both viewers,
// the scenario tree and the load screen, each left again for the title.
void VisitTheTitlesScreens(Scenario& s) {
    namespace dc = demo_checkpoints;
    const tsuzuri::ModeWords& modes = tsuzuri::GetModeWords();
    s.PressKey(0x11);  // W: out of window mode, where the top bar drops in
    s.RunFrames(10);
    s.MoveMouse(512, 2);
    s.RunFrames(10);
    EXPECT_EQ(modes.systemMenuMode, 2) << "the top bar did not drop in";
    s.MoveMouse(512, 384);
    s.RunFrames(10);
    s.PressKey(0x11);
    s.RunFrames(10);

    ClickAndRun(s, dc::kGalleryMenuX, dc::kGalleryMenuY, 90);
    EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneGallery) << "the gallery did not open";
    EXPECT_EQ(tsuzuri::GetGalleryScreen().page, 1);
    ClickAndRun(s, 192, 224, 40);  // the logo's item: the picture viewer
    EXPECT_GT(tsuzuri::GetPictureViewer().openState, 0) << "the picture viewer did not open";
    for (int n = 0; n < 4 && tsuzuri::GetPictureViewer().openState > 0; ++n) ClickAndRun(s, 512, 384, 40);
    const struct {
        int x, y, page;
    } tabs[] = {{dc::kGalleryScenesTabX, dc::kGalleryTabY, 2},
                {dc::kGalleryMusicTabX, dc::kGalleryTabY, 3},
                {dc::kGalleryNotesTabX, dc::kGalleryNotesTabY, 5},
                {448, dc::kGalleryTabY, 4}};
    for (const auto& tab : tabs) {
        ClickAndRun(s, tab.x, tab.y, 90);
        EXPECT_EQ(tsuzuri::GetGalleryScreen().page, tab.page) << "the gallery's page " << tab.page << " did not open";
        if (tab.page != 5) continue;
        // A card of the notes page is only to be read: its click leaves the
        // page as it was.
        ClickAndRun(s, dc::kGalleryNoteX, dc::kGalleryNoteY, 30);
        EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneGallery);
        EXPECT_EQ(tsuzuri::GetGalleryScreen().page, 5);
        EXPECT_EQ(tsuzuri::GetGalleryPage().type, tsuzuri::kGalleryStatic);
    }
    ClickAndRun(s, 312, 266, 30);  // the character viewer's face row, stepped on
    ClickAndRun(s, 512, 384, 60, 2);
    for (int n = 0; n < 3 && s.SceneMode() == tsuzuri::kSceneGallery; ++n) ClickAndRun(s, 512, 384, 60, 2);
    EXPECT_EQ(s.MainScriptName(), "TITLE") << "the gallery did not go back to the title";

    ClickAndRun(s, dc::kTreeItemX, dc::kTreeItemY, 60);
    EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneScenarioTree) << "the scenario tree did not open";
    ClickAndRun(s, 512, 250, 30);  // the first chapter
    ClickAndRun(s, 512, 211, 30);  // its first branch
    for (int n = 0; n < 4 && s.SceneMode() == tsuzuri::kSceneScenarioTree; ++n) ClickAndRun(s, 512, 512, 30, 2);
    s.RunFrames(60);
    EXPECT_EQ(s.MainScriptName(), "TITLE") << "the scenario tree did not go back to the title";

    ClickAndRun(s, 147, 672, 60);  // "つづきから"
    EXPECT_EQ(modes.systemScreenState, 5) << "the load screen did not open from the title";
    ClickAndRun(s, 512, 384, 120, 2);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
}

// The whole demo game as demo/build.sh makes it: its pictures, sounds,
// music and movie from the recipes in demo/assets, built into a private
// folder with this build's tools. Empty when the build failed (the reason
// went to standard error).
std::map<std::string, std::string> BuildDemoFiles(const std::string& folder) {
    const std::string game = folder + "/game";
    const std::string command = "DEMO_ASSETS_DIR='" + folder + "/assets' '" + std::string(TSUZURI_SOURCE_DIR) +
                                "/demo/build.sh' '" + std::string(TSUZURI_BINARY_DIR) + "' '" + game + "' >/dev/null";
    std::map<std::string, std::string> files;
    if (std::system(command.c_str()) != 0) return files;
    for (const auto& entry : fs::directory_iterator(game)) {
        const std::string name = entry.path().filename().string();
        // The harness writes these two from the sources itself.
        if (name == "_CONFIG.TRN" || name == "tn_scr.trn") continue;
        files[name] = ReadText(entry.path());
    }
    return files;
}

TEST(DemoGame, StartsRunsItsStartScriptAndWaitsForThePlayer) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_FALSE(tsuzuri::SpriteSetList.empty());
    EXPECT_FALSE(tsuzuri::BgSetList.empty());
    s.RunFrames(30);
    EXPECT_EQ(s.V(1), 1);
    EXPECT_EQ(s.MainScriptName(), "_START");  // still waiting for the click
    EXPECT_FALSE(s.Quit());
    s.Click(512, 384, 1, 4);  // held for four frames, as a player clicks
    s.RunFrames(10);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    s.RunFrames(60);
    EXPECT_EQ(s.MainScriptName(), "TITLE");  // the title waits for its own click
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 0);  // no game runs on the title
    // A tap: pressed and released within one frame.
    s.Click(512, 384, 1, 0);
    s.RunFrames(10);
    EXPECT_EQ(s.MainScriptName(), "SCENE");
    EXPECT_EQ(s.SceneMode(), 1);
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 1);  // the story is a game: its keys work
}

// The title's menu: "おわる" along the bottom asks before the program ends,
// and a right click (no) leaves the title waiting on its menu again.
TEST(DemoGame, TheTitleMenusExitItemAsksFirst) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    s.Click(512, 384, 1, 4);
    s.RunFrames(90);
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    s.Click(890, 672, 1, 4);  // "おわる"
    s.RunFrames(60);
    EXPECT_EQ(tsuzuri::GetModeWords().confirmPanelKind, tsuzuri::kPanelExit);
    EXPECT_FALSE(s.Quit());
    s.Click(512, 384, 2, 4);
    s.RunFrames(120);
    EXPECT_EQ(tsuzuri::GetModeWords().confirmPanelKind, tsuzuri::kPanelNone);
    EXPECT_FALSE(s.Quit());
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneClickMap);
}

// The title's scenario tree: the first scene of the first branch replays
// from its own script and comes back to the tree where it was chosen; the
// tree left level by level goes back to the title.
TEST(DemoGame, TheScenarioTreeReplaysAScene) {
    testing_support::TempFolder folder;
    GameSources game = DemoSources();
    game.files = BuildDemoFiles(folder.path());
    ASSERT_FALSE(game.files.empty()) << "demo/build.sh failed";
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    s.Click(512, 384, 1, 4);
    s.RunFrames(90);
    s.Click(646, 672, 1, 4);  // "シナリオツリー"
    s.RunFrames(60);
    ASSERT_EQ(s.SceneMode(), tsuzuri::kSceneScenarioTree);
    EXPECT_EQ(s.MainScriptName(), "TITLE_TREE");
    s.Click(512, 250, 1, 4);  // the first chapter
    s.RunFrames(10);
    s.Click(512, 211, 1, 4);  // its first branch
    s.RunFrames(10);
    s.Click(512, 237, 1, 4);  // its first scene
    s.RunFrames(120);
    EXPECT_EQ(s.MainScriptName(), "TREE_SCENES");
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 2);
    EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneScript);
    for (int n = 0; n < 10 && s.SceneMode() != tsuzuri::kSceneScenarioTree; ++n) {
        s.Click(77, 384, 1, 4);
        s.RunFrames(60);
    }
    ASSERT_EQ(s.SceneMode(), tsuzuri::kSceneScenarioTree);
    EXPECT_EQ(s.MainScriptName(), "TITLE_TREE");
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 0);
    for (int n = 0; n < 3; ++n) {
        s.Click(512, 512, 2, 4);
        s.RunFrames(20);
    }
    s.RunFrames(60);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    EXPECT_EQ(s.SceneMode(), tsuzuri::kSceneClickMap);
    for (const std::string& report : s.Reports()) EXPECT_EQ(report.find("GRA:"), std::string::npos) << report;
}

// The title's "つづきから" opens the load screen: closed, it leaves the
// title waiting; a game saved at stop 2 (by the message window's SAVE
// button, in an earlier run) is loaded from it and goes on from there.
TEST(DemoGame, TheTitlesContinueLoadsAGameSavedInTheStory) {
    std::string saved;
    {
        Scenario a;
        ASSERT_TRUE(a.CopyGame(testing_support::DemoGameFolder()));
        ASSERT_TRUE(a.Start()) << a.StartupMessage();
        for (const demo_checkpoints::Step& step : demo_checkpoints::StoryTo(2)) {
            if (step.kind == demo_checkpoints::StepKind::Click) a.Click(step.x, step.y, 1, 4);
            a.RunFrames(step.kind == demo_checkpoints::StepKind::Frames ? step.count : 5);
        }
        a.Click(demo_checkpoints::kSaveButtonX, demo_checkpoints::kSaveButtonY, 1, 4);
        a.RunFrames(60);
        ASSERT_EQ(tsuzuri::GetModeWords().systemScreenState, 5);
        a.Click(demo_checkpoints::kSaveSlots[0][0], demo_checkpoints::kSaveSlots[0][1], 1, 4);
        a.RunFrames(10);
        ASSERT_TRUE(a.HasGameFile("save/save01.sav"));
        saved = a.ReadGameFile("save/save01.sav");
    }
    Scenario s;
    ASSERT_TRUE(s.CopyGame(testing_support::DemoGameFolder()));
    fs::create_directories(s.GameFile("save"));
    std::ofstream(s.GameFile("save/save01.sav"), std::ios::binary) << saved;
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    s.RunFrames(30);
    s.Click(512, 384, 1, 4);
    s.RunFrames(90);
    ASSERT_EQ(s.MainScriptName(), "TITLE");
    s.Click(147, 672, 1, 4);  // "つづきから"
    s.RunFrames(60);
    EXPECT_EQ(s.MainScriptName(), "TITLE_LOAD");
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 5);
    EXPECT_EQ(tsuzuri::GetSaveLoadScreen().isSaveScreen, 0);
    s.Click(512, 384, 2, 4);  // closed: back to the title
    s.RunFrames(120);
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 0);
    EXPECT_EQ(s.MainScriptName(), "TITLE");

    s.Click(147, 672, 1, 4);
    s.RunFrames(60);
    s.Click(demo_checkpoints::kSaveSlots[0][0], demo_checkpoints::kSaveSlots[0][1], 1, 4);
    s.RunFrames(30);
    ASSERT_EQ(tsuzuri::GetModeWords().confirmPanelKind, tsuzuri::kPanelLoadSave);
    const tsuzuri::ConfirmPanel& panel = tsuzuri::GetConfirmPanel();
    if (panel.buttonWidth > 0) {
        s.Click(panel.button1X + panel.buttonWidth / 2, panel.button1Y + panel.buttonHeight / 2, 1, 4);
    } else {
        // A panel without pictures has no button to click: its yes as the
        // panel gives it.
        tsuzuri::PerformConfirmedSaveAction();
        tsuzuri::CloseConfirmPanel();
    }
    s.RunFrames(120);
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 0);
    EXPECT_EQ(s.MainScriptName(), "SCENE");
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 1);
    EXPECT_EQ(s.SceneMode(), 1);
}

// The demo's own definition tables: its confirmation texts and its backlog
// style differ from the engine's built-in ones, so a game author sees where
// they take effect.
TEST(DemoGame, ItsDefinitionTablesReplaceTheBuiltInTexts) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(kit::Cp932ToUtf8Lossy(tsuzuri::GetConfirmText(tsuzuri::kConfirmTextExit)), "インクの庭をとじますか？");
    EXPECT_EQ(kit::Cp932ToUtf8Lossy(tsuzuri::GetConfirmText(tsuzuri::kConfirmTextChangeName)),
              "きみの名前をおしえてね");
    EXPECT_EQ(kit::Cp932ToUtf8Lossy(tsuzuri::GetConfirmText(tsuzuri::kConfirmTextLoad)), "ロードしますか？");  // not given
    const tsuzuri::SystemLayout& layout = tsuzuri::GetSystemLayout();
    EXPECT_EQ(std::vector<int>(layout.backlogDark.begin(), layout.backlogDark.end()), (std::vector<int>{16, 12, 30, 208}));
    EXPECT_EQ(layout.backlogExit.x1, 845);
    EXPECT_EQ(layout.backlogExit.y2, 737);
}

// Looking back on the story at stop 7: the wheel shows the last message
// again as a scene with its voice; the "LOG" quick button lists the
// messages, and a row's replay button plays its voice again.
TEST(DemoGame, APlayerLooksBackAndHearsAVoiceAgain) {
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, {"stop 7", demo_checkpoints::StoryTo(7)}));
    tsuzuri::StopVoice();
    s.MoveMouse(demo_checkpoints::kNextClickX, demo_checkpoints::kNextClickY);
    s.RunFrames(1);
    s.TurnWheel(1);
    s.RunFrames(2);
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 3) << "scene " << s.SceneMode() << " wait " << s.WaitState() << " game " << s.S(1) << " script " << s.MainScriptName();
    EXPECT_TRUE(tsuzuri::IsVoicePlaying()) << "the scene backlog did not replay the message's voice";
    s.Click(demo_checkpoints::kNextClickX, demo_checkpoints::kNextClickY, 2, 4);  // a right click leaves
    s.RunFrames(60);
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 0);
    tsuzuri::StopVoice();

    s.Click(demo_checkpoints::kLogButtonX, demo_checkpoints::kLogButtonY, 1, 4);
    s.RunFrames(10);
    ASSERT_EQ(tsuzuri::GetModeWords().systemScreenState, 2);
    const tsuzuri::TextBacklog& log = tsuzuri::GetTextBacklog();
    int row = -1;
    for (int r = 0; r < log.visibleRows && row < 0; ++r)
        if (!log.rowVoices[static_cast<std::size_t>(r)].empty()) row = r;
    ASSERT_GE(row, 0) << "no row of the text backlog has a voice";
    // The row's button, as config.txt places it: x 44, rows 40 apart from
    // the page's top at 50; the button is 32 x 32.
    s.Click(56 + 20, 64 + 51 * row + 20, 1, 4);
    s.RunFrames(3);
    EXPECT_TRUE(tsuzuri::IsVoicePlaying()) << "the replay button of row " << row << " played nothing";
    s.Click(909, 714, 1, 4);  // "もどる"
    s.RunFrames(10);
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 0);
}

// The story from the logo to its end, clicking wherever it waits, with
// every screen it offers opened on the way (at its first line) and from the
// title after it: every picture, set, sound, voice, sequence and movie the
// story and its screens look for is found, the staff roll runs over its two
// backgrounds with its music played once, and the story comes back to the
// title.
TEST(DemoGame, TheWholeStoryRunsToItsEndWithEverythingItNamesFound) {
    testing_support::TempFolder folder;
    GameSources game = DemoSources();
    game.files = BuildDemoFiles(folder.path());
    ASSERT_FALSE(game.files.empty()) << "demo/build.sh failed";
    Scenario s;
    ASSERT_TRUE(s.Build(game));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    FileLayerWatch watch;
    s.RunFrames(10);
    int width = 0, height = 0;
    std::vector<std::uint32_t> frame = s.Frame(&width, &height);
    ASSERT_EQ(width * height, 1024 * 768);
    EXPECT_EQ(frame[10 * 1024 + 10], 0xFF18161Eu);  // the logo's ground colour
    s.Click(512, 384, 1, 4);
    s.RunFrames(60);  // past the title's fade, which a click would only cut short
    s.Click(512, 384, 1, 4);
    // Waits for a click at every text line once the message window shows
    // text; until then the story runs straight through. At the choice and
    // on the click map the click goes to the middle of the option the
    // engine laid out: the second choice (V12 = 2, which also plays the
    // paper sound) and the third constellation (V11 = 3; a map left without
    // a choice would give 2).
    // The title's TITLEMODE 1 clears the game's variables in the very step
    // that jumps back to it: the branches taken are noted while the story
    // runs, and its end is the jump back to the title.
    // The name entry gets a typed name and its OK; in the duel the player
    // guards every strike, brushes at level 1 whenever the gauge allows and
    // strikes with 一閃 once it lights.
    int frames = 0, choices = 0, maps = 0, branch = 0, region = 0, nameEntries = 0, duelFrames = 0, result = 0;
    bool inStory = false, ended = false, rolled = false, rollMusicOnce = false, visited = false;
    std::set<std::string> rollBackgrounds;
    while (!ended && frames < 20000 && !s.Quit()) {
        for (int i = 0; i < 8 && !ended; ++i) {
            frames += s.RunFrames(1);
            if (s.MainScriptName() == "SCENE" || s.MainScriptName() == "DUEL") {
                inStory = true;
                branch = std::max(branch, s.V(12));
                region = std::max(region, s.V(11));
                result = std::max(result, s.V(100));
            } else if (inStory && s.MainScriptName() == "TITLE") {
                ended = true;
            }
            if (s.SceneMode() == tsuzuri::kSceneStaffRoll) {
                rolled = true;
                rollMusicOnce = rollMusicOnce || s.S(tsuzuri::engine_state::kBgmPlayOnce) == 1;
                for (const tsuzuri::StaffRollBackground& background : tsuzuri::GetStaffRoll().backgrounds)
                    if (!background.name.empty()) rollBackgrounds.insert(background.name);
            }
        }
        const int mode = s.SceneMode();
        if (tsuzuri::GetModeWords().confirmPanelKind == tsuzuri::kPanelChangeName) {
            ++nameEntries;
            frames += s.RunFrames(20);  // the panel opens
            s.CommitText("ゆき");
            frames += s.RunFrames(2);
            s.Click(demo_checkpoints::kPanelNoX, demo_checkpoints::kPanelButtonY, 1, 4);
            frames += s.RunFrames(6);
            EXPECT_EQ(tsuzuri::GetModeWords().confirmPanelKind, tsuzuri::kPanelNone) << "the name was not taken";
        } else if (mode == tsuzuri::kSceneBattle) {
            const testing_support::DuelOutcome duel = testing_support::PlayDemoDuel(
                s, {testing_support::DuelPlayer::Guard::kEveryStrike, 1, true});
            duelFrames += duel.frames;
            frames += duel.frames;
        } else if (mode == 2 || mode == 3) {
            const int option = mode == 2 ? 2 : 3;
            int x = 0, y = 0;
            ASSERT_TRUE(testing_support::OpenOptionMiddle(s, option, x, y))
                << (mode == 2 ? "the choice" : "the click map") << " has no option " << option;
            (mode == 2 ? choices : maps) += 1;
            // The menu or map fades in first (a click then only ends the
            // fade); a player's pointer rests on the option before the click.
            frames += s.RunFrames(60);
            s.MoveMouse(x, y);
            frames += s.RunFrames(2);
            s.Click(x, y, 1, 4);
            // The decided button may blink a while before the menu closes.
            for (int wait = 0; wait < 120 && s.SceneMode() == mode; ++wait) frames += s.RunFrames(1);
            EXPECT_NE(s.SceneMode(), mode) << "the click on option " << option << " did not decide";
        } else if (s.WaitState() != 0) {
            if (!visited && s.MainScriptName() == "SCENE" && s.S(tsuzuri::engine_state::kTextWindowShown) != 0) {
                // The first line of the story: every screen the story
                // offers is opened here once.
                visited = true;
                frames += s.RunFrames(120);
                VisitTheStorysScreens(s);
            }
            s.Click(77, 384, 1, 4);
        }
    }
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(maps, 1);
    EXPECT_EQ(branch, 2) << "the second choice's branch did not run";
    EXPECT_EQ(region, 3) << "the third region's branch did not run";
    EXPECT_EQ(nameEntries, 1) << "the name entry did not open once";
    EXPECT_EQ(kit::Cp932ToUtf8Lossy(tsuzuri::GetConfigurationState().playerNames[0]), "ゆき");
    EXPECT_GT(duelFrames, 0) << "the duel did not open";
    EXPECT_EQ(result, 1) << "guarding and brushing, Shiori wins the duel";
    EXPECT_TRUE(ended) << "the story did not reach its end in " << frames << " frames";
    EXPECT_TRUE(rolled) << "no staff roll after the story";
    EXPECT_TRUE(rollMusicOnce);
    EXPECT_EQ(rollBackgrounds, (std::set<std::string>{"BG_GARDEN", "BG_STUDY"}));
    EXPECT_EQ(s.S(tsuzuri::engine_state::kBgmPlayOnce), 0);
    s.RunFrames(30);
    EXPECT_EQ(s.MainScriptName(), "TITLE");
    // Back on the title the game has ended, and nothing of the story is left
    // over it: no manga symbol runs, no message window shows.
    EXPECT_EQ(s.S(tsuzuri::engine_state::kGameMode), 0);
    EXPECT_EQ(s.S(tsuzuri::engine_state::kTextWindowShown), 0);
    for (const tsuzuri::ManpuSlot& slot : tsuzuri::GetManpuSlots()) EXPECT_TRUE(slot.name.empty()) << slot.name;
    EXPECT_TRUE(visited) << "the story never waited at a line with its window shown";
    EXPECT_TRUE(s.HasGameFile("save/save19.sav")) << "no automatic save on page 4 from the choice";
    VisitTheTitlesScreens(s);
    // Every picture, sound, voice and file the story and its screens looked
    // for is in the game folder: the screens' own pictures (settings, save
    // and load, backlogs, quick buttons, panels, gallery, tree, battle,
    // staff roll) as much as the story's.
    const std::set<std::string> notFound = NamesNotFound(watch.Stop());
    for (const std::string& name : notFound)
        if (!LeftOutOnPurpose(name)) ADD_FAILURE() << name << " was looked for and not found";
    for (const std::string& report : s.Reports()) {
        EXPECT_EQ(report.find("がない"), std::string::npos) << report;  // a name that was not found
        EXPECT_EQ(report.find("GRA:"), std::string::npos) << report;
    }

    // What the run cannot show yet (sound stays silent until the player's
    // volumes exist, and the click map and movie are still to come): every
    // name the sources give is found by the engine's own lookups in the
    // game folder, the engine's current folder.
    const DemoNames names = ReadDemoNames();
    EXPECT_GE(names.voices.size(), 5u);
    EXPECT_GE(names.sounds.size(), 5u);
    EXPECT_GE(names.pictures.size(), 5u);
    for (const std::string& name : names.voices) {
        const int sound = tsuzuri::LoadVoiceSound(kit::Sj(name.c_str()));
        EXPECT_GE(sound, 0) << "voice " << name;
        kit::DeleteSoundHandle(sound);
    }
    for (const std::string& name : names.sounds) {
        const int sound = tsuzuri::LoadSoundFile(kit::Sj(name.c_str()));
        EXPECT_GE(sound, 0) << "sound " << name;
        kit::DeleteSoundHandle(sound);
    }
    for (const std::string& name : names.pictures) EXPECT_TRUE(tsuzuri::ImageExists(name)) << "picture " << name;
    for (const std::string& file : names.files) EXPECT_TRUE(kit::FileLayerExists(file)) << file;
    for (int n : names.music) {
        char member[8];
        std::snprintf(member, sizeof member, "M%02d", n);
        const int entry = tsuzuri::FindArchiveEntryUpper(tsuzuri::BgmArchiveIndex, member);
        ASSERT_GE(entry, 0) << member;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(tsuzuri::ReadArchiveMember(tsuzuri::BgmArchiveIndex, entry, bytes)) << member;
        tsuzuri::WadyHeader header;
        EXPECT_TRUE(tsuzuri::ParseWadyHeader(bytes.data(), bytes.size(), header)) << member;
        char ogg[32];
        std::snprintf(ogg, sizeof ogg, "tn_ogmBGM%02d.OGG", n);
        const int sound = kit::CreateSoundFromFile(ogg);
        EXPECT_GE(sound, 0) << ogg;
        kit::DeleteSoundHandle(sound);
    }
}

// The font chooser over the settings at stop 2, as its golden frame shows
// it: a player clicks the first font and then "適用終了" once, each click as
// a player makes it (the pointer moved there first, the button held a few
// frames); the font is applied and the settings are there again.
TEST(DemoGame, OneClickOnApplyTakesTheChosenFont) {
    namespace dc = demo_checkpoints;
    const auto& table = dc::DemoCheckpoints();
    const auto chooser = std::find_if(table.begin(), table.end(), [](const dc::Checkpoint& c) { return c.name == "font_chooser"; });
    ASSERT_NE(chooser, table.end());
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, *chooser));
    const tsuzuri::FontChooser& font = tsuzuri::GetFontChooser();
    ASSERT_TRUE(font.open);
    ASSERT_EQ(font.hover, tsuzuri::kFontChooserHoverApply) << "the checkpoint rests on 適用終了";
    ClickAndRun(s, font.x + 20, font.y + 32 + 10, 10);  // the first font, IPAゴシック
    ASSERT_EQ(font.selected, 1);
    ClickAndRun(s, dc::kChooserApplyX, dc::kChooserApplyY, 10);
    EXPECT_FALSE(font.open) << "the first click on 適用終了 did not close the chooser";
    EXPECT_EQ(tsuzuri::GetConfigurationState().fontSettings.faceName, kit::Sj("IPAゴシック"));
    EXPECT_EQ(tsuzuri::GetModeWords().systemScreenState, 4) << "the settings stay open";
}

// Pixels of the message window's text area in the orange of stop 3's last
// words ([C F80]), blended over the window as the glyphs are.
int OrangeTextPixels(const Scenario& s) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> frame = s.Frame(&width, &height);
    int count = 0;
    for (int y = 553; y < std::min(height, 553 + 205); ++y)
        for (int x = 13; x < std::min(width, 13 + 998); ++x) {
            const std::uint32_t p = frame[static_cast<std::size_t>(y * width + x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 180 && g > 80 && g < 190 && b < 90) ++count;
        }
    return count;
}

// A font applied at stop 3, whose last words are orange: the line laid out
// again in the new font keeps them orange.
TEST(DemoGame, AFontChangeKeepsTheLinesColouredWords) {
    namespace dc = demo_checkpoints;
    dc::Checkpoint stop3{"", dc::Then(dc::StoryTo(3), {})};
    stop3.steps.insert(stop3.steps.begin(), dc::Fonts(dc::kCheckpointFonts));
    Scenario s;
    ASSERT_TRUE(testing_support::RunDemoToCheckpoint(s, stop3));
    const int before = OrangeTextPixels(s);
    ASSERT_GT(before, 200) << "stop 3 shows no orange words";
    ClickAndRun(s, dc::kSettingsButtonX, dc::kSettingsButtonY, 30);
    ClickAndRun(s, dc::kSettingsFontX, dc::kSettingsFontY, 30);
    const tsuzuri::FontChooser& font = tsuzuri::GetFontChooser();
    ASSERT_TRUE(font.open);
    ClickAndRun(s, font.x + 20, font.y + 32 + 10, 10);  // IPAゴシック
    ClickAndRun(s, dc::kChooserApplyX, dc::kChooserApplyY, 10);
    ASSERT_FALSE(font.open);
    ASSERT_EQ(tsuzuri::GetConfigurationState().fontSettings.faceName, kit::Sj("IPAゴシック"));
    ClickAndRun(s, 512, 742, 60, 2);  // the settings closed
    ASSERT_EQ(tsuzuri::GetModeWords().systemScreenState, 0);
    ASSERT_NE(tsuzuri::GetModeWords().scriptWaitState, 0) << "the line moved on";
    // The page laid out again keeps its tags: the line's own pause before
    // the orange words ([W 400]) runs again first.
    s.RunFrames(150);
    EXPECT_GT(OrangeTextPixels(s), before / 2) << "the coloured words came back in another colour";
}

TEST(DemoGame, ItsSettingsSurviveARestart) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    ASSERT_EQ(tsuzuri::SetScreenMode(tsuzuri::kMaximizedMode), 0);
    s.Stop();
    kit::ReloadRegistry();  // a new run knows only the file
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    EXPECT_EQ(tsuzuri::GetConfigurationState().screenMode, tsuzuri::kMaximizedMode);
}

// Whether a process has its own handler for Ctrl+C (the caught-signal mask
// of its status).
bool CatchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (SIGINT - 1)) & 1u;
    }
    return false;
}

// The engine program on the demo, as a shell starts it: its exit status and
// what it says on standard error.
TEST(DemoGame, TheProgramsExitStatusSaysHowItEnded) {
    Scenario s;
    ASSERT_TRUE(s.Build(DemoSources()));
    const std::string folder = s.GameFolder();
    const std::string runtimeDir = folder + "/run";
    fs::create_directories(runtimeDir);
    const std::string env = "ASAN_OPTIONS=detect_leaks=0 XDG_RUNTIME_DIR=" + runtimeDir + " XDG_CONFIG_HOME=" + folder +
                            "/config XDG_DATA_HOME=" + folder + "/data ";
    const std::string engine = std::string(TSUZURI_BINARY_DIR) + "/tsuzuri";
    const std::string lockHolder = "flock " + runtimeDir + "/tsuzuri-" + std::to_string(::geteuid()) + "-TARN_EXEC.lock ";
    struct Case {
        const char* what;
        std::string command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"no display, no headless request", "env -u DISPLAY -u WAYLAND_DISPLAY -u TSUZURI_HEADLESS " + env + engine,
         1, "TSUZURI_HEADLESS=1"},
        {"second copy", lockHolder + "env " + env + "TSUZURI_HEADLESS=1 " + engine, 2, "already running"},
    };
    for (const Case& c : cases) {
        const std::string command = "cd '" + folder + "' && " + c.command + " 2>'" + folder + "/stderr.txt'";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.what;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.what;
        const std::string said = ReadText(fs::path(folder) / "stderr.txt");
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    }

    // Headless, a person ends the run with Ctrl+C: a normal quit. The key
    // is pressed once the engine catches it (from the first moment of its
    // entry, before the window opens), however slowly a busy machine starts
    // it.
    child_processes::Child run;
    ASSERT_TRUE(run.Spawn({engine},
                          child_processes::Environment({{"ASAN_OPTIONS", "detect_leaks=0"},
                                                        {"XDG_RUNTIME_DIR", runtimeDir},
                                                        {"XDG_CONFIG_HOME", folder + "/config"},
                                                        {"XDG_DATA_HOME", folder + "/data"},
                                                        {"TSUZURI_HEADLESS", "1"}},
                                                       {}),
                          folder, folder + "/quit.txt"));
    ASSERT_TRUE(child_processes::WaitUntil([&] { return !run.Running() || CatchesInterrupt(run.pid()); },
                                           std::chrono::seconds(120)))
        << "the engine never got ready: " << ReadText(fs::path(folder) / "quit.txt");
    ASSERT_TRUE(run.Running()) << "the engine ended by itself: " << ReadText(fs::path(folder) / "quit.txt");
    kill(run.pid(), SIGINT);
    EXPECT_TRUE(child_processes::WaitUntil([&] { return !run.Running(); }, std::chrono::seconds(60)));
    EXPECT_EQ(run.Stop(), 0) << ReadText(fs::path(folder) / "quit.txt");
}

}  // namespace
