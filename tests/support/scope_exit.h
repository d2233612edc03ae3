// Runs a function when it goes out of scope: a hook a test puts in is taken
// out again even when a failed ASSERT leaves the test early.
#pragma once

#include <utility>

namespace testing_support {

template <typename Undo>
class ScopeExit {
public:
    explicit ScopeExit(Undo undo) : undo_(std::move(undo)) {}
    ~ScopeExit() { undo_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Undo undo_;
};

}  // namespace testing_support
