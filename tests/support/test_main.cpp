// The main of every test program: Google Test with a listener that resets
// the whole engine around each test, so that running a program whole, in
// order or shuffled, gives each test the start it gets alone. The four XDG
// folders point into a temporary folder of the program's own for the whole
// run, set back to it around each test and to the developer's at the end:
// a test never touches the developer's settings, saves or caches, and
// leaves nothing behind.
#include <gtest/gtest.h>

#include <utility>

#include "support/engine_reset.h"
#include "support/temp_folder.h"

namespace {

class EngineResetListener : public ::testing::EmptyTestEventListener {
public:
    explicit EngineResetListener(testing_support::XdgFolders programs) : programs_(std::move(programs)) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        programs_.Restore();
        testing_support::ResetEngineForTest();
    }
    // The engine's reset first: what it stops may still write settings.
    void OnTestEnd(const ::testing::TestInfo&) override {
        testing_support::ResetEngineForTest();
        programs_.Restore();
    }

    testing_support::XdgFolders programs_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        const testing_support::TempFolder programsFolders;
        testing_support::NoteProcessStart();
        ::testing::UnitTest::GetInstance()->listeners().Append(
            new EngineResetListener(testing_support::XdgFolders::Now()));
        status = RUN_ALL_TESTS();
    }
    return status;
}
