// The largest single heap block asked for while a watch is open, seen
// through the sanitizer's allocation hook: a reader that trusts a size its
// input claims shows here long before it runs a machine out of memory.
#pragma once

#include <cstddef>

namespace testing_support {

class LargestAllocationWatch {
public:
    LargestAllocationWatch();
    ~LargestAllocationWatch();
    LargestAllocationWatch(const LargestAllocationWatch&) = delete;
    LargestAllocationWatch& operator=(const LargestAllocationWatch&) = delete;

    // False when the program runs without the sanitizer's allocator.
    static bool Available();
    // Bytes of the largest block since the watch opened.
    std::size_t Largest() const;
};

}  // namespace testing_support
