// tsuzuri-config: writes a game's layout record _CONFIG.TRN from its readable
// text form, refusing values the engine cannot work with, and prints a
// record back in that form.
//
//   tsuzuri-config write TEXT_FILE RECORD_FILE
//   tsuzuri-config print RECORD_FILE [TEXT_FILE]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_config.h"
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

// A record is read as 4096 bytes whatever the file's size, as the engine
// reads it; the author hears when that is not what the file holds.
void ReportRecordSize(const char* path, std::size_t size) {
    constexpr std::size_t kRecordSize = tsuzuri::kGameConfigRecordSize;
    if (size == 0) {
        std::fprintf(stderr, "tsuzuri-config: %s is empty: every field reads as zero\n", path);
    } else if (size < kRecordSize) {
        std::fprintf(stderr, "tsuzuri-config: %s is %zu bytes, not %zu: the fields past byte %zu read as zero\n", path,
                     size, kRecordSize, size);
    } else if (size > kRecordSize) {
        std::fprintf(stderr, "tsuzuri-config: %s is %zu bytes, not %zu: the bytes past %zu are ignored\n", path, size,
                     kRecordSize, kRecordSize);
    }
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
        std::vector<std::size_t> byteLines;
        std::string error;
        if (!tsuzuri::tools::ParseConfigText(input, record, error, &byteLines)) {
            std::size_t start = 0;
            while (start < error.size()) {
                std::size_t end = std::min(error.find('\n', start), error.size());
                std::fprintf(stderr, "tsuzuri-config: %s: %.*s\n", argv[2], static_cast<int>(end - start),
                             error.data() + start);
                start = end + 1;
            }
            std::fprintf(stderr, "tsuzuri-config: %s not written\n", argv[3]);
            return 1;
        }
        const tsuzuri::tools::ConfigCheck check = tsuzuri::tools::CheckConfigRecord(record, byteLines, argv[2]);
        for (const std::string& warning : check.warnings) std::fprintf(stderr, "tsuzuri-config: %s\n", warning.c_str());
        for (const std::string& refusal : check.refusals) std::fprintf(stderr, "tsuzuri-config: %s\n", refusal.c_str());
        if (!check.refusals.empty()) {
            std::fprintf(stderr, "tsuzuri-config: %s not written\n", argv[3]);
            return 1;
        }
        if (!WriteFile(argv[3], record.data(), record.size())) {
            std::fprintf(stderr, "tsuzuri-config: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "print") == 0 && (argc == 3 || argc == 4)) {
        std::vector<std::uint8_t> bytes(input.begin(), input.end());
        const std::string foreign = tsuzuri::tools::ForeignRecordKind(bytes);
        if (!foreign.empty()) {
            std::fprintf(stderr, "tsuzuri-config: %s is %s, not a configuration record; nothing printed\n", argv[2],
                         foreign.c_str());
            return 1;
        }
        ReportRecordSize(argv[2], bytes.size());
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
