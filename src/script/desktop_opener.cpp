/*
 * Sends texts to the opener set last, or to kit::OpenWithDesktop while none is set.
 */
#include "script/desktop_opener.h"

#include "kit/system.h"

namespace tsuzuri {

namespace {
DesktopOpener g_opener = nullptr;
}

void SetDesktopOpener(DesktopOpener opener) { g_opener = opener; }

int OpenTextWithDesktop(std::string_view text) {
    return g_opener != nullptr ? g_opener(text) : kit::OpenWithDesktop(text);
}

}  // namespace tsuzuri
