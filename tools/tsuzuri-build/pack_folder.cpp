// tsuzuri-build pack-folder: packs a folder into the archive that stands in
// for it ("tn_pg" -> "tn_pg.trn" beside it).
#include <cstdio>
#include <string>
#include <vector>

#include "build_commands.h"
#include "writers/folder_archive_writer.h"

namespace tsuzuri::build {

namespace {

int RunPackFolder(const std::vector<std::string>& args) {
    writers::FolderArchiveWriteOptions options;
    auto compression = writers::FolderArchiveCompression::WhenSmaller;
    std::string folder, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--version" && hasValue) {
            if (!ParseOptionNumber(args[++i], options.version)) {
                std::fprintf(stderr, "pack-folder: --version takes a number from 0 to 6, not '%s'\n", args[i].c_str());
                return 2;
            }
        } else if (a == "--store") {
            compression = writers::FolderArchiveCompression::Store;
        } else if (a == "--compress") {
            compression = writers::FolderArchiveCompression::Compress;
        } else if (a == "-o" && hasValue) {
            output = args[++i];
        } else if (!a.empty() && a[0] != '-' && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "pack-folder: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "pack-folder: no folder given\n");
        return 2;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (output.empty()) output = folder + ".trn";
    std::string error;
    if (!writers::PackFolderIntoArchive(folder, output, options, compression, &error)) {
        std::fprintf(stderr, "pack-folder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

const bool kRegistered = RegisterBuildCommand(
    {"pack-folder", "FOLDER [-o ARCHIVE] [--version 0-6] [--store|--compress]: pack a folder into FOLDER.trn",
     RunPackFolder});

}  // namespace

}  // namespace tsuzuri::build
