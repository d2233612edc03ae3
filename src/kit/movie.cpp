#include "kit/movie.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/file_layer.h"
#include "kit/graph.h"
#include "kit/graph_store.h"
#include "kit/movie_decoder.h"
#include "kit/soft_image_store.h"
#include "kit/sound.h"
#include "kit/system.h"

namespace kit {

namespace {

void Report(std::string_view path, std::string_view why) {
    std::string line = "movie ";
    line += path;
    line += ": ";
    line += why;
    LogToStderr(line);
}

const MovieHost kHost = {
    FileLayerOpen,
    FileLayerClose,
    FileLayerRead,
    FileLayerSeek,
    FileLayerTell,
    FileLayerSize,
    CreatePcmRingBuffer,
    DeletePcmRingBuffer,
    PlayPcmRingBuffer,
    StopPcmRingBuffer,
    GetPcmRingBufferPosition,
    SetPcmRingBufferPosition,
    WritePcmRingBuffer,
    SetPcmRingBufferVolume,
    GetNowMs,
    LogToStderr,
    IsPictureSizeAllowed,
};

// The folder of the running program, where the module is installed beside
// it; empty when it cannot be told.
std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Set once the module has loaded; it stays loaded.
const MovieDecoder* g_decoder = nullptr;

// The module beside the program, else where this build put it (the tests
// and benchmarks run from folders of their own). A failure is reported
// with each movie asked for, as the file may be put back meanwhile.
const MovieDecoder* Decoder(std::string_view moviePath) {
    if (g_decoder) return g_decoder;
    std::vector<std::string> candidates;
    if (const std::string folder = ProgramFolder(); !folder.empty())
        candidates.push_back(folder + "/" + kMovieDecoderFile);
#ifdef TSUZURI_MOVIE_DECODER_PATH
    candidates.emplace_back(TSUZURI_MOVIE_DECODER_PATH);
#endif
    std::string errors;
    for (const std::string& file : candidates) {
        if (::access(file.c_str(), F_OK) != 0) continue;
        std::string error;
        g_decoder = LoadMovieDecoder(file, error);
        if (g_decoder) return g_decoder;
        if (!errors.empty()) errors += "; ";
        errors += error;
    }
    if (errors.empty()) errors = std::string(kMovieDecoderFile) + " is not beside the program";
    Report(moviePath, "the movie decoder cannot be loaded (" + errors + "); the movie is not shown");
    return nullptr;
}

MoviePlayer* FindMovie(int graph) {
    Graph* g = FindGraph(graph);
    return g ? g->movie.get() : nullptr;
}

}  // namespace

const MovieDecoder* LoadMovieDecoder(const std::string& file, std::string& error) {
    // Kept loaded for the life of the program: players may outlive any one
    // caller.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = why ? why : file + ": cannot be loaded";
        return nullptr;
    }
    const auto entry = reinterpret_cast<MovieDecoderEntry>(::dlsym(module, kMovieDecoderEntry));
    const MovieDecoder* decoder = entry ? entry(&kHost, kMovieDecoderVersion) : nullptr;
    if (!decoder) {
        error = file + ": not a movie decoder of this program's version";
        ::dlclose(module);
        return nullptr;
    }
    return decoder;
}

void AdvanceMovieGraph(Graph& graph) {
    // A movie graph exists only once the decoder has loaded.
    if (graph.movie) g_decoder->advance(*graph.movie, graph);
}

int OpenMovieGraph(std::string_view path, int flags) {
    (void)flags;
    const MovieDecoder* decoder = Decoder(path);
    if (!decoder) return -1;
    Graph g;
    MoviePlayer* player = decoder->open(path, g);
    if (!player) return -1;
    g.movie = std::shared_ptr<MoviePlayer>(player, decoder->close);
    return AddGraph(std::move(g));
}

int PlayGraphMovie(int graph, int playType, int flags) {
    (void)playType;
    (void)flags;
    MoviePlayer* m = FindMovie(graph);
    if (!m) return -1;
    g_decoder->play(*m);
    return 0;
}

int PauseGraphMovie(int graph) {
    MoviePlayer* m = FindMovie(graph);
    if (!m) return -1;
    g_decoder->pause(*m);
    return 0;
}

int GetGraphMovieState(int graph) {
    MoviePlayer* m = FindMovie(graph);
    if (!m) return -1;
    return g_decoder->playing(*m) ? 1 : 0;
}

int SetGraphMovieVolume(int volume, int graph) {
    MoviePlayer* m = FindMovie(graph);
    if (!m) return -1;
    g_decoder->setVolume(*m, volume);
    return 0;
}

int TellGraphMovieMs(int graph) {
    MoviePlayer* m = FindMovie(graph);
    if (!m) return -1;
    return static_cast<int>(std::min<std::int64_t>(g_decoder->tellMs(*m), 0x7FFFFFFF));
}

}  // namespace kit
