// The sound commands run from compiled script lines in a headless game: what
// each leaves playing on the sound channels and in the scene's names.
#include "presentation/text_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/scene_names.h"
#include "core/script_variables.h"
#include "presentation/sound_channels.h"
#include "support/scenario.h"
#include "voiced_game.h"

namespace {

using scenario_testing::Scenario;
using tsuzuri::GetSceneNames;
using tsuzuri::GetSoundChannels;
namespace es = tsuzuri::engine_state;

int Word(int n) { return tsuzuri::GetEngineStateWord(n); }

int LoopHandle(int channel) { return GetSoundChannels().loopSe[static_cast<std::size_t>(channel)].handle; }
int LoopDelta(int channel) { return GetSoundChannels().loopSe[static_cast<std::size_t>(channel)].delta; }

struct SoundCase {
    const char* what;
    std::vector<std::string> lines;
    std::function<bool()> holds;
};

class SoundCommandLines : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundCommandLines, LeaveTheChannels) {
    const SoundCase& c = GetParam();
    std::vector<std::string> lines = c.lines;
    lines.push_back("!V1=1");
    lines.push_back("@STOP");
    Scenario s;
    ASSERT_TRUE(s.Build(voiced_game::VoicedGame(lines)));
    ASSERT_TRUE(s.Start()) << s.StartupMessage();
    for (int i = 0; i < 10 && s.V(1) == 0; ++i) s.RunFrames(1);
    ASSERT_EQ(s.V(1), 1);  // no sound command ends the frame's run
    EXPECT_TRUE(c.holds());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SoundCommandLines,
    ::testing::Values(
        SoundCase{"SePlays", {"@SE S01"}, [] { return GetSoundChannels().oneShotSe >= 0; }},
        SoundCase{"MultiPlays", {"@MULTI S01"}, [] { return GetSoundChannels().multiSe[0] >= 0; }},
        SoundCase{"SeloopPlaysOnItsChannel", {"@SELOOP S01,2"}, [] { return LoopHandle(2) >= 0 && LoopHandle(0) < 0; }},
        SoundCase{"SeloopZeroStopsTheChannel", {"@SELOOP S01,0", "@SELOOP 0,0"},
                  [] { return LoopHandle(0) < 0 && GetSceneNames().loopSeChannel0.empty(); }},
        SoundCase{"SeloopKeepsChannelZerosName", {"@SELOOP S01,0"},
                  [] { return GetSceneNames().loopSeChannel0 == "S01"; }},
        SoundCase{"SeoffStopsOneChannel", {"@SE S01", "@SELOOP S01,1", "@SELOOP S01,2", "@SEOFF 1"},
                  [] { return LoopHandle(1) < 0 && LoopHandle(2) >= 0 && GetSoundChannels().oneShotSe >= 0; }},
        // Stopping another channel must not make a save forget channel 0's loop.
        SoundCase{"SeoffOnAnotherChannelKeepsChannelZerosName", {"@SELOOP S01,0", "@SELOOP S01,2", "@SEOFF 2"},
                  [] { return LoopHandle(0) >= 0 && GetSceneNames().loopSeChannel0 == "S01"; }},
        SoundCase{"SeoffAloneStopsEveryLoopAndTheOneShot", {"@SE S01", "@SELOOP S01,1", "@SELOOP S01,2", "@SEOFF"},
                  [] { return LoopHandle(1) < 0 && LoopHandle(2) < 0 && GetSoundChannels().oneShotSe < 0; }},
        SoundCase{"LpsefiFadesIn", {"@LPSEFI S01,1000,3"}, [] { return LoopHandle(3) >= 0 && LoopDelta(3) > 0; }},
        SoundCase{"LpsefoFadesOut", {"@SELOOP S01,3", "@LPSEFO 1000,3"}, [] { return LoopDelta(3) < 0; }},
        SoundCase{"LpsexfCrossfades", {"@SELOOP S01,0", "@LPSEXF S01,1000"},
                  [] { return LoopDelta(0) < 0 && LoopHandle(1) >= 0; }},
        SoundCase{"BgcvPlaysAndIsNamed", {"@BGCV V01"},
                  [] { return GetSoundChannels().backgroundVoiceA >= 0 && GetSceneNames().bgVoice == "V01"; }},
        SoundCase{"MusicByNumber", {"@MUSIC 3"},
                  [] { return Word(es::kMusicRequested) == 3 && Word(es::kMusicPlaying) == 3; }},
        // A negative number fades the music out; it is no request for music 0.
        SoundCase{"MusicNegativeFadesOut", {"@MUSIC 3", "@MUSIC -20"},
                  [] { return Word(es::kMusicRequested) == 3 && Word(es::kMusicPlaying) == 0; }},
        SoundCase{"BgcvOffInAnyCaseStops", {"@BGCV V01", "@BGCV oFf"},
                  [] { return GetSoundChannels().backgroundVoiceA < 0 && GetSceneNames().bgVoice.empty(); }}),
    [](const auto& param) { return std::string(param.param.what); });

}  // namespace
