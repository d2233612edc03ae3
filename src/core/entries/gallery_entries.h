// The gallery screen, registered by its owner; until then the rows do
// nothing.
#pragma once

namespace tsuzuri {

struct GalleryEntries {
    void (*openGallery)(int page) = [](int) {};                              // `OpenGallery`
    void (*returnToGallery)() = [] {};                                       // `ReturnToGallery`
    void (*closeGallery)() = [] {};                                          // `CloseGallery`
    void (*stepGallery)() = [] {};                                           // `StepGallery`
    void (*handleGalleryClick)(int flags) = [](int) {};                      // `HandleGalleryClick`
    void (*releaseGalleryButton)() = [] {};                                  // `ReleaseGalleryButton`
    void (*updateGalleryHover)() = [] {};                                    // `UpdateGalleryHover`
    void (*scrollGalleryByWheel)() = [] {};                                  // `ScrollGalleryByWheel`
};

GalleryEntries& GetGalleryEntries();

}  // namespace tsuzuri
