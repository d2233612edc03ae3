// The engine program's start loads no movie decoding: FFmpeg and the
// libraries behind it come with the movie decoder module, when a movie
// first opens.
#include <gtest/gtest.h>

#include <string>

#include "support/child_processes.h"

namespace {

TEST(ProgramLibraries, TheEngineStartsWithoutFfmpeg) {
    const std::string engine = std::string(TSUZURI_BINARY_DIR) + "/tsuzuri";
    bool ok = false;
    // The dynamic loader lists every library the program would load at
    // start, and stops there.
    const std::string loaded = child_processes::Output("LD_TRACE_LOADED_OBJECTS=1 '" + engine + "' 2>&1", &ok);
    ASSERT_TRUE(ok) << loaded;
    ASSERT_NE(loaded.find("libSDL2"), std::string::npos) << loaded;
    for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libswresample"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " is loaded at start:\n" << loaded;
}

}  // namespace
