// tsuzuri-config: writes a game's layout record _CONFIG.TRN from its readable
// text form, and prints a record back in that form.
//
//   tsuzuri-config write TEXT_FILE RECORD_FILE
//   tsuzuri-config print RECORD_FILE [TEXT_FILE]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/files.h"
#include "kit/sjis.h"
#include "writers/config_writer.h"

namespace {

// Host arguments are UTF-8; the kit's file helpers take Shift-JIS paths.
// False for a folder, a missing file or a read error.
bool ReadFile(const char* path, std::string& out) {
    std::string enginePath;
    std::vector<std::uint8_t> bytes;
    if (!kit::Utf8ToCp932(path, enginePath) || !kit::ReadWholeFile(enginePath, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Through a temporary file, so a failed write leaves the old file whole.
bool WriteFile(const char* path, const void* data, std::size_t size) {
    std::string enginePath;
    return kit::Utf8ToCp932(path, enginePath) && kit::WriteFileAtomic(enginePath, data, size);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tsuzuri-config write TEXT_FILE RECORD_FILE\n"
                 "       tsuzuri-config print RECORD_FILE [TEXT_FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (argc < 3) return Usage();
    std::string input;
    if (!ReadFile(argv[2], input)) {
        std::fprintf(stderr, "tsuzuri-config: cannot read %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "write") == 0 && argc == 4) {
        std::vector<std::uint8_t> record;
        std::string error;
        if (!tsuzuri::tools::ParseConfigText(input, record, error)) {
            std::fprintf(stderr, "tsuzuri-config: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        if (!WriteFile(argv[3], record.data(), record.size())) {
            std::fprintf(stderr, "tsuzuri-config: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "print") == 0 && (argc == 3 || argc == 4)) {
        if (input.size() > 4096) std::fprintf(stderr, "tsuzuri-config: %s: bytes past 4096 are not part of the record\n", argv[2]);
        std::vector<std::uint8_t> bytes(input.begin(), input.end());
        std::string text = tsuzuri::tools::PrintConfigRecord(bytes);
        if (argc == 3) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        if (!WriteFile(argv[3], text.data(), text.size())) {
            std::fprintf(stderr, "tsuzuri-config: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
