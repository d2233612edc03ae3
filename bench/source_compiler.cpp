// Compiling a source whose defines double the line each time: the expansion
// stops at the line bound with a report, so the time stays that of a small
// script however many such lines follow. The counter errors shows the lines
// refused.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/script_message.h"
#include "script/source_compiler.h"

namespace {

// Line k defines #Dk as the values of every earlier define: 3 * 2^(k-1) - 1
// characters, past the line bound from line 16 on.
std::vector<std::string> DoublingDefines() {
    auto name = [](int k) { return std::string("#D") + char('0' + k / 10) + char('0' + k % 10); };
    std::vector<std::string> lines = {name(0) + "\tx"};
    for (int k = 1; k <= 24; ++k) {
        std::string line = name(k) + "\t";
        for (int i = 0; i < k; ++i) line += name(i) + "_";
        lines.push_back(line);
    }
    lines.push_back("text " + name(24));
    return lines;
}

void BM_DefinesThatDoubleALine(benchmark::State& state) {
    const std::vector<std::string> lines = DoublingDefines();
    tsuzuri::SetScriptMessagesQuiet(true);
    tsuzuri::SetCompilerSettings({});
    for (auto _ : state) {
        tsuzuri::ClearRecentScriptMessages();
        tsuzuri::ResetGlobalDefines();
        tsuzuri::CompileSourceLines("TEST", lines);
        benchmark::DoNotOptimize(tsuzuri::GetCompilerState());
    }
    state.counters["errors"] = tsuzuri::GetCompilerState().errorCount;
}
BENCHMARK(BM_DefinesThatDoubleALine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
