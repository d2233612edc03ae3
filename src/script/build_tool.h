// The developer's build tool behind the script command MAINTENANCE: composite
// pictures of the set definitions written as bitmaps, and (with the archive
// writer of the host tools) the script archive. Inside the engine the command
// does nothing; the host command tsuzuri-build runs the same steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

// The handler of MAINTENANCE: switched off in the engine, it returns at once
// and writes nothing.
int RunDevBuildTool(int mode);

// Picture operations of the layers above the script engine that the tool
// uses: the image cache's loader, the soft-image composite and the bitmap
// writer. Registered by whoever runs the tool (the engine's picture modules,
// or the host command).
struct BuildToolPictureEntries {
    // A soft image owned by the loader (never freed here), -1 when missing.
    int (*loadImageCached)(std::string_view name, int* width, int* height) = nullptr;
    // Composites source onto destination at (x, y), clipped.
    int (*blendSoftImageAlpha)(int destination, int x, int y, int source) = nullptr;
    // Writes a 32-bit bitmap file; true when written.
    bool (*saveSoftImageAsBitmap)(std::string_view path, int image) = nullptr;
};
void SetBuildToolPictureEntries(const BuildToolPictureEntries& entries);

// The composite picture of a name on a new game-size ARGB soft image
// (transparent black): a "#" name is looked up in bgSetList (up to five
// layer lines after it), any other name is a single picture. -1 with a
// report when a "#" name is not in the list.
int BuildCompositeImage(std::string_view name, const std::vector<std::string>& bgSetList, int gameWidth,
                        int gameHeight);

// Writes "FOLDER\#NAME.BMP" for every entry of the background sets (up to
// "#END"); returns the number of pictures written.
int ExportBackgroundSets(const std::vector<std::string>& bgSetList, int gameWidth, int gameHeight,
                         std::string_view folder = "BMP");

// Draws every sprite-set entry with its first layer standing at the bottom
// centre of a white transparent game-size canvas. Each "#" line writes the
// canvas to the file of the "#" line before it (the first write, named by the
// list's first line, is blank), and the end writes it to a file named by the
// list's last line. Returns the number of files written.
int ExportSpriteSets(const std::vector<std::string>& spriteSetList, int gameWidth, int gameHeight,
                     std::string_view folder = "BMP");

}  // namespace tsuzuri
