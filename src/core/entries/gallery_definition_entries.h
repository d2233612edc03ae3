// The picture registry, reached from the background layer (seen pictures)
// and SEENFLAG (registry numbers); registered by its owner, until then
// nothing is registered and no picture is found.
#pragma once

#include <string_view>

namespace tsuzuri {

struct GalleryDefinitionEntries {
    void (*markPictureSeen)(std::string_view name) = [](std::string_view) {};  // `MarkPictureSeen`
    // Position of a picture in the picture registry; -1 when absent.
    int (*findGalleryPicture)(std::string_view name) = [](std::string_view) { return -1; };  // `FindGalleryPicture`
};

GalleryDefinitionEntries& GetGalleryDefinitionEntries();

}  // namespace tsuzuri
