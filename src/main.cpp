// The engine executable: the capabilities register what lower layers call,
// then the program entry does everything.
#include <string>

#include "engine/capability_registration.h"
#include "engine/program_entry.h"
#include "kit/sjis.h"
#include "kit/system.h"

int main(int argc, char** argv) {
    // First of all: a quit asked for while the game is still starting is
    // kept and answered once its window is open.
    kit::CatchTerminationSignals();
    kit::StopAtEntryForTest();
    tsuzuri::RegisterCapabilityEntries();
    // The engine keeps the command line as one Shift-JIS text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return tsuzuri::WinMain(kit::Utf8ToCp932Dropping(commandLine));
}
