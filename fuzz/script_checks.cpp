// Arbitrary bytes as the argument text of a command the first byte picks,
// and as a condition: the build tool's form and condition checks read only
// inside the text and report rather than fault; a text that fits needs no
// report and one that does not gets one that names the command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "writers/script_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tsuzuri;
    if (size == 0) return 0;
    const auto forms = writers::CommandForms();
    const writers::CommandForm& row = forms[data[0] % forms.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int options = size > 1 ? int(data[1] % 3) - 1 : -1;
    const std::string problem = writers::CommandArgumentProblem(row.keyword, text, options);
    if (!problem.empty() && !problem.starts_with("@")) __builtin_trap();
    for (const std::string_view command : {"IF ", "LOOP", "<"}) writers::ConditionProblem(command, text);
    return 0;
}
