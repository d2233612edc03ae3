// Arbitrary bytes as the code of a compiled script whose targets are
// checked, with a string pool and labels cut from the same bytes, and as a
// script of another archive: the check reads only inside the records and
// strings it is given, and reports rather than faults.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/compiled_script.h"
#include "writers/script_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    const std::size_t codeSize = std::min<std::size_t>(size, kMaxCodeSize - 1);
    CompiledScript script;
    script.code.assign(data, data + codeSize);
    script.code.push_back(kCodeEndByte);
    // Short texts from the bytes: targets for the string operands to name.
    for (std::size_t at = 0; at + 4 <= size && script.strings.size() < 64; at += 4)
        script.strings.emplace_back(reinterpret_cast<const char*>(data + at), 4);
    for (std::size_t i = 0; i < script.strings.size() && i < 8; ++i) {
        script.labelNames.push_back(script.strings[i]);
        script.labelOffsets.push_back(0);
    }
    const std::vector<std::uint8_t> compiled = WriteCompiledScript(script);

    std::vector<writers::KnownScript> others;
    writers::AddKnownScript(others, "_MAP", compiled);
    writers::AddKnownScript(others, std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 6)),
                            std::vector<std::uint8_t>(data, data + size));
    const std::vector<writers::DataArchiveMember> members = {{"FUZZ", compiled}};
    for (const writers::MissingTarget& target : writers::FindMissingTargets(members, others)) {
        if (target.script != "FUZZ" || target.message.empty()) __builtin_trap();
    }
    return 0;
}
