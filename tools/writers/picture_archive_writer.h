// Packs a folder of pictures (PNG, BMP, JPEG, TIFF) into a picture archive of
// compressed pictures, one member per picture named by its upper-cased file
// name without extension.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writers/compressed_image_writer.h"

namespace tsuzuri::writers {

struct PicturePackReport {
    int packed = 0;
    std::size_t rawBytes = 0;      // the pictures' pixels, 4 bytes each
    std::size_t packedBytes = 0;   // the archive file
    std::vector<std::string> skipped;  // files that are no readable picture (host names)
};

// folder and archive are engine paths (Shift-JIS). A file that does not
// decode is an error (listed in skipped and named in error), and so are two
// files of the same name (other letter case or extension), as the archive
// could show only one of them; the archive is then not written.
bool PackPictureFolder(std::string_view folder, std::string_view archive,
                       const CompressedImageEncodeOptions& options, PicturePackReport& report, std::string& error);

}  // namespace tsuzuri::writers
