// The engine executable: the layers above the engine core register their
// entries, then the program entry does everything.
#include <string>

#include "engine/program_entry.h"
#include "kit/sjis.h"
#include "script/interpreter_frame_entries.h"

int main(int argc, char** argv) {
    tsuzuri::RegisterInterpreterFrameEntries();
    // The engine keeps the command line as one Shift-JIS text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return tsuzuri::WinMain(kit::Utf8ToCp932Dropping(commandLine));
}
