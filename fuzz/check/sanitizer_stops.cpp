// A fuzz target with undefined behaviour on the input "UB". The fuzz build
// runs it once (sanitizer_stops.cmake) to make sure that a sanitizer report
// ends the run and leaves the input behind, as a finding must.
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 2 && data[0] == 'U' && data[1] == 'B') {
        volatile int largest = INT_MAX;
        const int sum = largest + static_cast<int>(size);  // signed overflow
        return sum & 0;
    }
    return 0;
}
