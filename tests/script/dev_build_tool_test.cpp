/*
 * Checks that RunDevBuildTool returns 0 for each of the modes 0 through 3.
 */
#include "script/dev_build_tool.h"

#include <gtest/gtest.h>

using namespace tsuzuri;

namespace {

TEST(DevBuildTool, DevBuildCommandDoesNothingInTheEngine) {
    for (int mode : {0, 1, 2, 3}) EXPECT_EQ(RunDevBuildTool(mode), 0);
}

}  // namespace
