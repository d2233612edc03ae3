// tsuzuri-build pack-pictures: encodes a folder of pictures into a picture
// archive of compressed pictures ("tn_gra" -> "tn_gra.trn" beside it).
#include <cstdio>
#include <string>
#include <vector>

#include "build_commands.h"
#include "kit/sjis.h"
#include "writers/picture_archive_writer.h"

namespace tsuzuri::build {

namespace {

// Reads the arguments, checks the flags, converts both paths to Shift-JIS and hands them to
// PackPictureFolder. It returns 2 for a usage error, 1 when packing fails, and 0 after printing a
// one-line summary.
int RunPackPictures(const std::vector<std::string>& args) {
    writers::CompressedImageEncodeOptions options;
    std::string folder, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "-o" && hasValue) {
            output = args[++i];
        } else if (a == "--flags" && hasValue) {
            // An unreadable number becomes -2, which the flags check after the loop refuses, so it
            // is never taken as -1, the value that means trying every combination.
            if (!ParseOptionNumber(args[++i], options.flags)) options.flags = -2;  // refused below
        } else if (a == "--depth" && hasValue) {
            if (!ParseOptionNumber(args[++i], options.searchDepth) || options.searchDepth < 0) {
                std::fprintf(stderr, "pack-pictures: --depth takes a whole number from 0, not '%s'\n", args[i].c_str());
                return 2;
            }
        } else if (!a.empty() && a[0] != '-' && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "pack-pictures: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "pack-pictures: no folder given\n");
        return 2;
    }
    // Of these, -1, the default, lets the encoder choose among the four stage combinations.
    if (options.flags != -1 && options.flags != 0 && options.flags != 0x40 && options.flags != 0x80 &&
        options.flags != 0xC0) {
        std::fprintf(stderr, "pack-pictures: --flags takes 0, 0x40, 0x80 or 0xC0\n");
        return 2;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (output.empty()) output = folder + ".trn";
    std::string folderPath, outputPath;
    // The converted paths go to the packer, while messages show the UTF-8 forms as typed.
    if (!kit::Utf8ToCp932(folder, folderPath) || !kit::Utf8ToCp932(output, outputPath)) {
        std::fprintf(stderr, "pack-pictures: a path has characters that Shift-JIS cannot hold\n");
        return 2;
    }
    writers::PicturePackReport report;
    std::string error;
    if (!writers::PackPictureFolder(folderPath, outputPath, options, report, error)) {
        std::fprintf(stderr, "pack-pictures: %s; %s not written\n", error.c_str(), output.c_str());
        return 1;
    }
    std::printf("%s: %d pictures, %zu bytes of pixels in %zu bytes\n", output.c_str(), report.packed,
                report.rawBytes, report.packedBytes);
    return 0;
}

// The initializer runs during static initialization, so the command is registered without any
// call.
const bool kRegistered = RegisterBuildCommand(
    {"pack-pictures", "FOLDER [-o ARCHIVE] [--flags 0|0x40|0x80|0xC0] [--depth N]: encode a folder of pictures into FOLDER.trn",
     RunPackPictures});

}  // namespace

}  // namespace tsuzuri::build
