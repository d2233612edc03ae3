// The end of a scene replay reaches the gallery from the interpreter's flow
// commands; the gallery registers the row, until then it does nothing.
#pragma once

namespace tsuzuri {

struct GalleryEntries {
    void (*returnToGallery)() = [] {};                                       // `ReturnToGallery`
};

GalleryEntries& GetGalleryEntries();

}  // namespace tsuzuri
