// A test fixture with the headless kit started on a back buffer of the given
// size, and everything the kit holds reset before and after.
#pragma once

#include <gtest/gtest.h>

#include "kit/headless.h"
#include "kit/window.h"

namespace testing_support {

template <int Width = 640, int Height = 480>
class HeadlessKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::HeadlessReset();
        kit::SetDisplayResolution(Width, Height, 32, 60);
        ASSERT_EQ(kit::InitializeKit(), 0);
    }
    void TearDown() override { kit::HeadlessReset(); }
};

}  // namespace testing_support
