// Runs a fuzz target without libFuzzer: the empty input, the files named
// after the run count (inputs that once failed), then a number of
// pseudo-random inputs from a fixed seed (short and long, some of them
// repetitive, as real formats are). Used by the test build as a smoke run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::mt19937 rng(20261212);
    std::vector<std::uint8_t> input;
    LLVMFuzzerTestOneInput(input.data(), 0);
    for (int a = 2; a < argc; ++a) {
        std::ifstream file(argv[a], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        input.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    for (int i = 0; i < runs; ++i) {
        std::size_t size = rng() % (i % 10 == 0 ? 65536 : 512);
        input.resize(size);
        int style = static_cast<int>(rng() % 3);
        for (std::size_t k = 0; k < size; ++k) {
            if (style == 0) input[k] = static_cast<std::uint8_t>(rng());
            else if (style == 1) input[k] = static_cast<std::uint8_t>(rng() % 4);  // small values: counts, codes
            else input[k] = k ? input[k - 1] + static_cast<std::uint8_t>(rng() % 3) : 0;
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
