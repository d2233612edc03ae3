/*
 * Starts, draws and ends the two kinds of full-screen media that ANIM can start: a movie opened as
 * a movie graph, or a picture sequence of numbered JPEG files loaded one frame at a time. All
 * state lives in the single g_playback record. StartAnim picks the kind from the movie type
 * setting, opens the media and sets the busy-effect word. The composer calls DrawFullScreenMedia,
 * which draws the media and notices its end, and StopPictureSequence, CloseMovieByClick and
 * FinishEndedMovie delete the graphs. A sequence counts as running while its frames per second is
 * not 0, and a movie is open while its graph is not -1.
 */
#include "presentation/movies.h"

#include <cstdio>

#include "core/engine_runtime.h"
#include "core/engine_state.h"
#include "core/entries/system_menu_entries.h"
#include "core/mode_words.h"
#include "core/script_message.h"
#include "core/script_problems.h"
#include "core/script_variables.h"
#include "data/picture_lookup.h"
#include "kit/clock.h"
#include "kit/draw.h"
#include "kit/graph.h"
#include "kit/image_decode.h"
#include "kit/movie.h"
#include "kit/sjis.h"
#include "presentation/sound_channels.h"

namespace tsuzuri {

namespace es = engine_state;

namespace {

constexpr int kMovieTypeSetting = 52;   // UserConfiguration words
// Multiplied by the sound effect word and divided by 2048 in OpenAnimMovie to give the movie
// volume.
constexpr int kMasterVolume = 90;
constexpr int kSoundEffectVolume = 93;
// Values of the movie type setting: 0 plays a picture sequence and 2 a movie; StartAnim starts
// nothing for any other value.
constexpr int kMovieTypeSequence = 0;
constexpr int kMovieTypeMovie = 2;
// Used when the engine state word for the ANIM rate is 0.
constexpr int kDefaultFramesPerSecond = 30;
// ProbeDigitCount tries one to five digits, so unpadded numbers up to 10000 and padding of up to
// five places.
constexpr int kLargestDigitCount = 5;
// Passed to the window menu enable while a sequence plays; DrawSequence passes 0 when the sequence
// ends.
constexpr int kMovieWindowMenuRestriction = 3;

// The one playback record that every function here reads and writes; GetMoviePlayback hands it to
// other code.
MoviePlayback g_playback;

// Example: name OP, frame 7 and digits 3 give tn_jpg\OP007.JPG; digits 1 give OP7, and a digit
// count of 0 also writes the number unpadded.
std::string FramePath(std::string_view name, int frame, int digits) {
    char number[16];
    std::snprintf(number, sizeof number, "%0*d", digits, frame);
    return "tn_jpg\\" + std::string(name) + number + ".JPG";
}

// -1 means no graph throughout this file; resetting to -1 makes a second call on the same handle
// do nothing.
void DeleteGraph(int& graph) {
    if (graph != -1) kit::DeleteGraphHandle(graph);
    graph = -1;
}

// The digit count of the sequence's frame names: the first plain number 1,
// 10, 100 ... that loads, else the first zero-padded frame 1 (01, 001 ...),
// so that a short padded sequence is found too. 0 when none loads.
int ProbeDigitCount(std::string_view name) {
    // Each pass loads frame 10^(digits-1) written unpadded, so digits 3 loads name100. The first
    // file that loads fixes the count, and its graph is deleted at once because only its existence
    // matters.
    for (int digits = 1, number = 1; digits <= kLargestDigitCount; ++digits, number *= 10) {
        int probe = kit::LoadImageFileToGraph(FramePath(name, number, 1), 0);
        if (probe == -1) continue;
        DeleteGraph(probe);
        return digits;
    }
    // Starts at 2 because one digit was already tried as frame 1 above.
    for (int digits = 2; digits <= kLargestDigitCount; ++digits) {
        int probe = kit::LoadImageFileToGraph(FramePath(name, 1, digits), 0);
        if (probe == -1) continue;
        DeleteGraph(probe);
        return digits;
    }
    return 0;
}

void DrawOverGameArea(int graph) {
    const EngineRuntime& rt = GetEngineRuntime();
    // Alpha blending is set to full level, then the graph is stretched over the game area at the
    // letterbox offset, whatever its own size.
    kit::SetBlendModeAndLevel(kit::BlendModeAlpha, 255);
    kit::DrawGraphStretched(rt.letterboxX, rt.letterboxY, rt.letterboxX + rt.gameWidth,
                            rt.letterboxY + rt.gameHeight, graph, 0);
}

// The movie as the composer sees it; true when it covered the frame.
bool DrawMovie() {
    MoviePlayback& p = g_playback;
    EngineRuntime& rt = GetEngineRuntime();
    // Any state other than 1 counts as stopped: the movie is paused, marked ended and no longer
    // blocks. Its last picture is still drawn this frame.
    if (kit::GetGraphMovieState(p.movieGraph) != 1) {
        kit::PauseGraphMovie(p.movieGraph);
        rt.movieEnded = 1;
        GetModeWords().effectBusy = kEffectNone;
    }
    DrawOverGameArea(p.movieGraph);
    return true;
}

bool DrawSequence() {
    ImageSequence& s = g_playback.sequence;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps.
    const std::uint32_t elapsed = kit::GetNowMs() - s.startMs;
    // The product is widened to 64 bits before the multiply. Example: 2500 ms at 30 frames per
    // second gives frame 75, whose file is numbered 76 because file numbers start at 1.
    const int frame = static_cast<int>(std::uint64_t{elapsed} * static_cast<std::uint32_t>(s.framesPerSecond) / 1000);
    // A file is loaded only when the frame changes, so frames passed over by a slow draw are never
    // loaded.
    if (frame != s.currentFrame) {
        s.currentFrame = frame;
        DeleteGraph(s.frameGraph);
        s.frameGraph = kit::LoadImageFileToGraph(FramePath(s.name, frame + 1, s.digitCount), 0);
        // A missing file ends the sequence: the rate goes to 0, the blocking effect is cleared,
        // the window menu is enabled again and false reports that nothing covered this frame.
        if (s.frameGraph == -1) {
            s.framesPerSecond = 0;
            GetModeWords().effectBusy = kEffectNone;
            GetSystemMenuEntries().updateWindowMenuEnable(0);
            return false;
        }
    }
    DrawOverGameArea(s.frameGraph);
    return true;
}

}  // namespace

MoviePlayback& GetMoviePlayback() { return g_playback; }

bool IsMovieOpen() { return g_playback.movieGraph != -1; }
bool IsPictureSequenceRunning() { return g_playback.sequence.framesPerSecond != 0; }

int OpenAnimMovie(std::string_view name) {
    if (name.empty()) return -1;
    // The name is upper-cased first, so the extension test and both load paths use that form; the
    // plain path is tried before tn_anim.
    std::string path = kit::UpperSjis(name);
    if (kit::FindSjisChar(path, '.') == std::string::npos) path += ".MPG";
    int graph = kit::LoadImageFileToGraph(path, 0);
    if (graph == -1) graph = kit::LoadImageFileToGraph("tn_anim\\" + path, 0);
    if (graph == -1) {
        ReportScriptMessage(kScriptError, "ANIM:" + std::string(name) + kit::Sj(" を再生できない"));
        return -1;
    }
    // Example: both words 128 give 16384 / 2048 = 8, then 8 * 120 + 6280 = 7240. A product below
    // 2048 divides to 0, and 0 is passed on unchanged.
    int volume = GetUserConfigurationWord(kMasterVolume) * GetUserConfigurationWord(kSoundEffectVolume) / 2048;
    if (volume != 0) volume = volume * 120 + 6280;
    kit::SetGraphMovieVolume(volume, graph);
    return graph;
}

void StartAnimImageSequence(std::string_view name) {
    if (name.empty()) return;
    std::string upper = kit::UpperSjis(name);
    // Only the first .MPG found is removed, wherever it stands in the name.
    const std::size_t mpg = kit::FindSjis(upper, ".MPG");
    if (mpg != std::string::npos) upper.erase(mpg, 4);
    ImageSequence& s = g_playback.sequence;
    s.name = upper;
    // An empty name, including one that was only .MPG, turns the sequence off before the rate
    // test.
    if (upper.empty()) s.framesPerSecond = 0;
    // A rate of 0 means no caller armed a sequence; StartAnim sets the rate before it calls here.
    if (s.framesPerSecond == 0) return;
    s.digitCount = ProbeDigitCount(upper);
    if (s.digitCount == 0) {
        // The rate stays; the composer finds no frame and ends the sequence.
        ReportScriptProblem("ANIM:" + std::string(name) + kit::Sj(" がない"));
        return;
    }
    DeleteGraph(s.frameGraph);
    // Frame 1 is loaded here, so the first draw shows it without a load.
    s.frameGraph = kit::LoadImageFileToGraph(FramePath(upper, 1, s.digitCount), 0);
    if (s.frameGraph == -1) {
        s.framesPerSecond = 0;
        return;
    }
    // The sound effect played has the same name as the sequence.
    PlaySe(s.name);
    GetModeWords().effectBusy = kEffectBlocking;
    GetSystemMenuEntries().updateWindowMenuEnable(kMovieWindowMenuRestriction);
    // The clock starts after the probing and the first load, so their time does not count as
    // played frames. currentFrame 0 tells DrawSequence that frame 1 is already in frameGraph.
    s.startMs = kit::GetNowMs();
    s.currentFrame = 0;
}

void StartAnim(std::string_view name) {
    StopVoice();
    StopSeOneShot();
    MoviePlayback& p = g_playback;
    const int rate = GetEngineStateWord(es::kAnimFramesPerSecond);
    // The rate is set before StartAnimImageSequence, which returns at once when the rate is 0.
    p.sequence.framesPerSecond = rate != 0 ? rate : kDefaultFramesPerSecond;
    p.movieDisplayKind = GetUserConfigurationWord(kMovieTypeSetting);
    std::string movieName(name);
    if (p.movieDisplayKind == kMovieTypeSequence) {
        // Everything from the first dot on is cut, so the sequence name has no extension.
        const std::size_t dot = kit::FindSjisChar(movieName, '.');
        if (dot != std::string::npos) movieName.erase(dot);
        StartAnimImageSequence(movieName);
        return;
    }
    // Nothing else plays a sequence; a rate left standing would hold the
    // wheel and the window menu as if one ran.
    p.sequence.framesPerSecond = 0;
    if (p.movieDisplayKind != kMovieTypeMovie) return;
    // Because .ogv is added to a name without an extension, the .MPG default in OpenAnimMovie is
    // never reached from here.
    if (kit::FindSjisChar(movieName, '.') == std::string::npos) movieName += ".ogv";
    // Cleared before the movie opens, so the draw path treats the new graph as playing.
    GetEngineRuntime().movieEnded = 0;
    DeleteGraph(p.movieGraph);
    // A movie that is missing or cannot be played is skipped as if it had
    // ended: nothing blocks and the game goes on.
    p.movieGraph = OpenAnimMovie(movieName);
    if (p.movieGraph == -1) return;
    GetModeWords().effectBusy = kEffectBlocking;
    kit::PlayGraphMovie(p.movieGraph, 1, 0);
}

void StopPictureSequence() {
    DeleteGraph(g_playback.sequence.frameGraph);
    g_playback.sequence.framesPerSecond = 0;
}

void CloseMovieByClick() {
    kit::PauseGraphMovie(g_playback.movieGraph);
    g_playback.sequence.framesPerSecond = 0;
    DeleteGraph(g_playback.movieGraph);
}

bool DrawFullScreenMedia() {
    const MoviePlayback& p = g_playback;
    // The movie branch needs the movie type, an open graph and no recorded end. After the end, the
    // movie type returns false at the next test.
    if (p.movieDisplayKind == kMovieTypeMovie && p.movieGraph != -1 && GetEngineRuntime().movieEnded == 0)
        return DrawMovie();
    if (p.movieDisplayKind != kMovieTypeSequence) return false;
    if (p.sequence.framesPerSecond == 0) return false;
    return DrawSequence();
}

void FinishEndedMovie() {
    // The rate is zeroed too, so no sequence outlasts the movie's end.
    g_playback.sequence.framesPerSecond = 0;
    DeleteGraph(g_playback.movieGraph);
    DeleteExtractedMovie();
}

}  // namespace tsuzuri
