// A headless harness for interpreter tests: scripts compiled from source
// (UTF-8 in the test, Shift-JIS when compiled) and served from memory, a
// trace of every record handed to a handler, a recorder for the calls into
// higher capabilities, and a frame's script run as the frame function does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/compiled_script.h"

namespace interpreter_testing {

struct TraceEntry {
    int slot;
    int line;
    int opcode;
};

// Trace of the records run since the last reset, and the recorded calls
// ("name(args)") into higher capabilities.
std::vector<TraceEntry>& Trace();
std::vector<std::string>& Calls();

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles UTF-8 source lines as the script called name; fails the test
    // when the compiler reports an error.
    void AddScript(const std::string& name, const std::vector<std::string>& lines);
    // Serves a compiled script built by hand.
    void AddCompiled(const std::string& name, const tsuzuri::CompiledScript& script);
    // Jumps to "NAME" or "NAME:LABEL" and sets the scene mode to the script's.
    void Start(const std::string& target);
    // One frame's script run (the budget loop without the clock: at most
    // maxSteps records). Returns the records stepped.
    int RunFrame(int maxSteps = 2000);
    // Frames until the script stops, waits or leaves scene mode 1.
    int RunUntilStopped(int maxFrames = 100);

    // Source lines of the main slot's trace, in order.
    std::vector<int> MainLines() const;
    // Texts of the reports since the last reset, UTF-8.
    std::vector<std::string> Reports() const;
    bool Reported(const std::string& utf8Fragment) const;

    static std::int32_t V(int n);
    static void SetV(int n, std::int32_t value);
    static std::int32_t S(int n);
    static void SetS(int n, std::int32_t value);
};

// Builds a compiled script record by record, for malformed code.
struct CodeBuilder {
    std::vector<std::uint8_t> code;
    std::int32_t Record(int line, std::vector<std::uint8_t> opcodeAndOperands);
    tsuzuri::CompiledScript Finish(std::vector<std::string> strings = {});
};

}  // namespace interpreter_testing
