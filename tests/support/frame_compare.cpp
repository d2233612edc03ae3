/*
 * Compares two frames exactly, pixel by pixel. FramesEqual copies both frames into packed buffers
 * while it builds a difference picture; on any mismatch it writes three PNG files and returns a
 * failure that gives the count, the first differing pixel and the file names. BackBufferEquals
 * checks the size and then hands the back buffer to FramesEqual. OutputFolder picks the folder,
 * and the naming depends on whether the caller's folder was picked.
 */
#include "support/frame_compare.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "kit/back_buffer.h"
#include "kit/png_writer.h"

namespace testing_support {

namespace {

// The environment variable wins when it is set and non-empty, then the caller's folder, then
// gtest's temporary folder with any trailing '/' dropped, so that into + "/" does not double it.
std::string OutputFolder(const std::string& folder) {
    if (const char* env = std::getenv("TSUZURI_FRAME_DIFF_DIR"); env && *env) return env;
    if (!folder.empty()) return folder;
    std::string tmp = ::testing::TempDir();
    if (!tmp.empty() && tmp.back() == '/') tmp.pop_back();
    return tmp;
}

// Each name a file can carry: letters, digits, '-' and '_'.
std::string FileStem(const std::string& name) {
    // Each byte outside that set, including each byte of a multibyte character, becomes '_':
    // "Title/a b" gives "Title_a_b", and an empty name gives "frame".
    std::string stem;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += plain ? c : '_';
    }
    return stem.empty() ? "frame" : stem;
}

// The pictures of one failure: named after the running test and the
// process, so that tests (and checkouts) running side by side in the same
// temporary folder keep each other's evidence.
std::string PictureStem(const std::string& name) {
    // With no running test only the name and the process id are used: suite Demo, test Start and
    // name "title" give "Demo_Start-title-1234" for process 1234, with '.' turned into '_'.
    std::string test;
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name() + "-";
    return FileStem(test + name) + "-" + std::to_string(::getpid());
}

}  // namespace

::testing::AssertionResult FramesEqual(const std::string& name, const std::uint32_t* actual, int actualPitch,
                                       const std::uint32_t* expected, int expectedPitch, int width, int height,
                                       const std::string& folder) {
    int differing = 0, firstX = -1, firstY = -1;
    // Packed copies with stride width, without the callers' pitch padding, are what the PNG writer
    // is given.
    std::vector<std::uint32_t> a(static_cast<std::size_t>(width) * height), e(a.size()), d(a.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pa = actual[static_cast<std::size_t>(y) * actualPitch + x];
            const std::uint32_t pe = expected[static_cast<std::size_t>(y) * expectedPitch + x];
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            a[i] = pa;
            e[i] = pe;
            // Differences in red on black, unchanged pixels as a faint grey picture.
            if (pa != pe) {
                d[i] = 0xFFFF0000u;
                // The post-increment makes the first mismatch, in row order, the only one whose
                // position is kept.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            } else {
                // The average of the three channels, quartered: 0xFF808080 gives 128 / 4 = 32, so
                // 0xFF202020.
                const std::uint32_t grey = (((pe & 0xFF) + ((pe >> 8) & 0xFF) + ((pe >> 16) & 0xFF)) / 3) / 4;
                d[i] = 0xFF000000u | grey * 0x010101u;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    // Only a folder of the caller's own keeps the plain name.
    const std::string into = OutputFolder(folder);
    // into equals folder when the caller's folder was picked, or when the environment names that
    // same folder.
    const std::string base = into + "/" + (into == folder ? FileStem(name) : PictureStem(name));
    const bool written = kit::SaveArgbPixelsAsPng(base + "-actual.png", a.data(), width, height, width) &&
                         kit::SaveArgbPixelsAsPng(base + "-expected.png", e.data(), width, height, width) &&
                         kit::SaveArgbPixelsAsPng(base + "-difference.png", d.data(), width, height, width);
    std::ostringstream out;
    // Hex is set first, then switched to decimal for the counts and coordinates and back to hex
    // for the two pixels; differing > 0 here, so firstX and firstY point at a real pixel.
    out << std::hex << std::uppercase;
    out << name << ": " << std::dec << differing << " of " << width * height << " pixels differ; first at (" << firstX
        << ", " << firstY << "): actual 0x" << std::hex
        << actual[static_cast<std::size_t>(firstY) * actualPitch + firstX] << ", expected 0x"
        << expected[static_cast<std::size_t>(firstY) * expectedPitch + firstX];
    // The && chain stops at the first file that fails to write, so a false here may leave fewer
    // than three files.
    if (written) out << "; pictures in " << base << "-{actual,expected,difference}.png";
    else out << "; the pictures could not be written to " << base;
    return ::testing::AssertionFailure() << out.str();
}

::testing::AssertionResult BackBufferEquals(const std::string& name, const std::vector<std::uint32_t>& expected,
                                            const std::string& folder) {
    const kit::BackBufferView b = kit::GetBackBuffer();
    // Checked before any pixel is read, so an expected vector of the wrong length fails without
    // being indexed.
    if (expected.size() != static_cast<std::size_t>(b.width) * b.height)
        return ::testing::AssertionFailure() << name << ": expected " << expected.size() << " pixels, the back buffer has "
                                             << b.width << "x" << b.height;
    // The expected pixels are packed, so their pitch is the width.
    return FramesEqual(name, b.pixels, b.pitch, expected.data(), b.width, b.width, b.height, folder);
}

}  // namespace testing_support
