// The image cache and the restore of the graphs. The capability registers
// its rows at start-up; until then they do nothing.
#pragma once

namespace tsuzuri {

struct ImageCacheEntries {
    // The kit calls it after a lost device.
    void (*onGraphicsLost)() = [] {};                                        // `OnGraphicsLost`
    void (*recreateGraphics)(int full) = [](int) {};                         // `RecreateGraphics`
    void (*emptyImageCache)() = [] {};                                       // `LoadImageCached` with ""
};

ImageCacheEntries& GetImageCacheEntries();

}  // namespace tsuzuri
