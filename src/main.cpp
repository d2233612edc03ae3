// The engine executable: the capabilities register what lower layers call,
// then the program entry does everything.
#include <string>

#include "engine/capability_registration.h"
#include "engine/program_entry.h"
#include "kit/sjis.h"

int main(int argc, char** argv) {
    tsuzuri::RegisterCapabilityEntries();
    // The engine keeps the command line as one Shift-JIS text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return tsuzuri::WinMain(kit::Utf8ToCp932Dropping(commandLine));
}
