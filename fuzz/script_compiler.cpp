// Arbitrary bytes as a script source: the compiler must report, never fault,
// every record it writes must be framed inside the code, and defines must not
// expand a line past the compiler's line bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/script_message.h"
#include "script/compiled_script.h"
#include "script/source_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    SetScriptMessagesQuiet(true);
    ClearRecentScriptMessages();
    CompilerSettings settings;
    if (size > 0) {
        settings.autoWait = data[0] % 3;
        settings.speakerSyntax = (data[0] / 3) % 3;
    }
    std::vector<std::string> lines;
    SplitSourceLines(std::string_view(reinterpret_cast<const char*>(data), size), SourceEncoding::kShiftJis, lines);
    ResetGlobalDefines();
    if (lines.size() > 1) ReadGlobalDefines({lines.begin(), lines.begin() + 2});
    SetCompilerSettings(settings);
    CompileSourceLines("FUZZ", lines);
    const auto& code = GetCompilerState().code;
    if (code.empty() || code.size() > std::size_t(kMaxCodeSize) || code.back() != 0) std::abort();
    std::size_t p = 0;
    while (p + 1 < code.size()) {
        if (p + 3 > code.size()) std::abort();
        std::size_t n = code[p + 2];
        if (n == 0 || p + 3 + n > code.size() - 1) std::abort();
        p += 3 + n;
    }
    if (p != code.size() - 1) std::abort();
    // A line the source holds as it is may be as long as the input; only
    // define substitution makes longer ones.
    std::size_t longest = std::max(kMaxLineBytes, size);
    for (const auto& text : GetCompilerState().stringPool) {
        if (text.size() > longest) std::abort();
    }
    CompiledScript script;
    if (!ReadCompiledScript(WriteCompiledScript(GetCompiledScript()), script)) std::abort();
    return 0;
}
