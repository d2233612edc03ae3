// The main of every test program: Google Test with a listener that resets
// the whole engine around each test, so that running a program whole, in
// order or shuffled, gives each test the start it gets alone.
#include <gtest/gtest.h>

#include "support/engine_reset.h"

namespace {

class EngineResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testing_support::ResetEngineForTest(); }
    void OnTestEnd(const ::testing::TestInfo&) override { testing_support::ResetEngineForTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::NoteProcessStart();
    ::testing::UnitTest::GetInstance()->listeners().Append(new EngineResetListener);
    return RUN_ALL_TESTS();
}
