// The WEB command opens addresses and files with the desktop through this,
// so that tests and the fuzzer can put in an opener that starts no program.
#pragma once

#include <string_view>

namespace tsuzuri {

using DesktopOpener = int (*)(std::string_view text);

// nullptr goes back to kit::OpenWithDesktop.
void SetDesktopOpener(DesktopOpener opener);
// 0 when the desktop took the text.
int OpenTextWithDesktop(std::string_view text);

}  // namespace tsuzuri
