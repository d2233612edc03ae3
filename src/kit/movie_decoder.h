// Inside the kit: the boundary between the kit and its movie decoder. The
// decoder (movie_decoder.cpp, FFmpeg) is a shared module of its own,
// libtsuzuri-movie.so, loaded when a movie first opens: FFmpeg and the
// hundred-odd libraries behind it are most of what a program would load at
// start, and most games show no movie before their first text line. The
// module sees the kit only through the MovieHost table the kit hands it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

struct Graph;
struct MoviePlayer;  // the module's, opaque to the kit

// The kit's services the decoder calls back into: the file layer (a movie
// may sit inside an archive), the mixer's ring buffers, the clock and the
// report line.
struct MovieHost {
    std::int64_t (*fileOpen)(std::string_view path);
    int (*fileClose)(std::int64_t handle);
    std::int64_t (*fileRead)(std::int64_t handle, void* buffer, std::int64_t size);
    int (*fileSeek)(std::int64_t handle, std::int64_t offset, int origin);
    std::int64_t (*fileTell)(std::int64_t handle);
    std::int64_t (*fileSize)(std::int64_t handle);
    int (*createRing)(int rate, int channels, int bytes);
    int (*deleteRing)(int handle);
    int (*playRing)(int handle, int looping);
    int (*stopRing)(int handle);
    int (*ringPosition)(int handle);
    int (*setRingPosition)(int handle, int byteOffset);
    int (*writeRing)(int handle, int byteOffset, const void* bytes, int count);
    int (*setRingVolume)(int handle, int hundredthsOfDecibel);
    std::uint32_t (*nowMs)();
    void (*log)(std::string_view line);
    bool (*pictureSizeAllowed)(int width, int height);
};

// What the module offers: a player per movie, driven by kit/movie.cpp.
struct MovieDecoder {
    // A paused player on the movie at `path`, its first frame in `first`
    // (sized to it); null, with a report, when the file is missing, damaged
    // or no movie of the kinds played.
    MoviePlayer* (*open)(std::string_view path, Graph& first);
    void (*close)(MoviePlayer* player);
    // Brings the graph's pixels to the frame due now.
    void (*advance)(MoviePlayer& player, Graph& graph);
    void (*play)(MoviePlayer& player);
    void (*pause)(MoviePlayer& player);
    bool (*playing)(const MoviePlayer& player);
    void (*setVolume)(MoviePlayer& player, int volume);
    std::int64_t (*tellMs)(const MoviePlayer& player);
};

// The module's one exported function. It answers null to a kit built
// against another shape of these tables (a stale module beside a newer
// program).
inline constexpr const char* kMovieDecoderEntry = "TsuzuriMovieDecoder";
inline constexpr int kMovieDecoderVersion = 1;
using MovieDecoderEntry = const MovieDecoder* (*)(const MovieHost* host, int version);
inline constexpr const char* kMovieDecoderFile = "libtsuzuri-movie.so";

// Loads the module at `file` and hands it the kit's table; null, with the
// reason in `error`, when it cannot be loaded or is no movie decoder of
// this kit.
const MovieDecoder* LoadMovieDecoder(const std::string& file, std::string& error);

}  // namespace kit
