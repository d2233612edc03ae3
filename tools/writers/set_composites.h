// Composite pictures of a game's set definitions written as bitmaps, for
// checking the definitions by eye: the host command tsuzuri-build
// composites draws them with the engine's picture operations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/picture_lookup.h"
#include "presentation/soft_image_helpers.h"

namespace tsuzuri::writers {

// The picture operations a composite is made with: the caller's picture
// loader, and the engine's composite and bitmap writer unless the caller
// puts others in their place.
struct CompositePictureOperations {
    // A soft image owned by the loader (never freed here), -1 when missing.
    int (*loadPicture)(std::string_view name, int* width, int* height) = nullptr;
    // Composites source onto destination at (x, y), clipped.
    int (*blendSoftImageAlpha)(int destination, int x, int y, int source) = BlendSoftImageAlpha;
    // Writes a 32-bit bitmap file; true when written.
    bool (*saveSoftImageAsBitmap)(std::string_view path, int image) = SaveSoftImageAsBitmap;
};

// The composite picture of a name on a new game-size ARGB soft image
// (transparent black): a "#" name is looked up in bgSetList (up to five
// layer lines after it), any other name is a single picture. -1 with a
// report when a "#" name is not in the list.
int BuildCompositeImage(std::string_view name, const std::vector<std::string>& bgSetList, int gameWidth,
                        int gameHeight, const CompositePictureOperations& ops);

// Writes "FOLDER\#NAME.BMP" for every entry of the background sets (up to
// "#END"); returns the number of pictures written.
int ExportBackgroundSets(const std::vector<std::string>& bgSetList, int gameWidth, int gameHeight,
                         const CompositePictureOperations& ops, std::string_view folder = "BMP");

// Draws every sprite-set entry with its first layer standing at the bottom
// centre of a white transparent game-size canvas. Each "#" line writes the
// canvas to the file of the "#" line before it (the first write, named by the
// list's first line, is blank), and the end writes it to a file named by the
// list's last line. Returns the number of files written.
int ExportSpriteSets(const std::vector<std::string>& spriteSetList, int gameWidth, int gameHeight,
                     const CompositePictureOperations& ops, std::string_view folder = "BMP");

}  // namespace tsuzuri::writers
