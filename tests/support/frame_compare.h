// Compares a composed frame with expected pixels exactly. When they differ,
// the actual, expected and difference pictures are written as PNG files into
// $TSUZURI_FRAME_DIFF_DIR, or else into the given folder (the temporary
// folder when none is given), and the failure names them. Only in the given
// folder are they named after the check alone; elsewhere the test and the
// process are in the name too, so that runs side by side keep their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Pixels are 0xAARRGGBB words with a pitch in pixels.
::testing::AssertionResult FramesEqual(const std::string& name, const std::uint32_t* actual, int actualPitch,
                                       const std::uint32_t* expected, int expectedPitch, int width, int height,
                                       const std::string& folder = {});

// The whole back buffer against width x height expected pixels (packed).
::testing::AssertionResult BackBufferEquals(const std::string& name, const std::vector<std::uint32_t>& expected,
                                            const std::string& folder = {});

}  // namespace testing_support
