/*
 * Builds composite pictures from set-definition lists and writes them as bitmaps.
 * BuildCompositeImage turns a "#" entry's following lines into layers (the first line as the base,
 * later ones parsed by ParseLayerLine) and draws them in order on a fresh transparent canvas;
 * ExportBackgroundSets calls it for each entry, then saves and frees each result. ExportSpriteSets
 * instead keeps one canvas, which it saves and then clears at each "#" line, and places each entry
 * relative to its first layer. All loading, drawing and saving go through the
 * CompositePictureOperations the caller passes.
 */
#include "writers/set_composites.h"

#include <set>

#include "core/script_message.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "script/command_arguments.h"
#include "script/command_compiler.h"

namespace tsuzuri::writers {

namespace {

// Counts the lines after a "#" entry that BuildCompositeImage looks at, blank lines included, so
// blank lines use up places.
constexpr int kMaxCompositeLayers = 5;
// Both canvas colours have a zero alpha byte; they differ only in the colour that shows through
// where no layer is drawn.
constexpr std::uint32_t kTransparentBlack = 0x00000000;
constexpr std::uint32_t kTransparentWhite = 0x00FFFFFF;

struct Layer {
    std::string picture;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A layer line: a picture name, optionally followed by "," x "," y. A
// position that is not a decimal number is reported and the layer left out.
bool ParseLayerLine(const std::string& line, Layer& layer) {
    // A line without a comma is taken whole as the picture name, placed at 0,0.
    if (kit::FindSjisChar(line, ',') == std::string::npos) {
        layer = {line, 0, 0};
        return true;
    }
    layer.picture = GetArgument(line, 0);
    if (!ParseStrictDecimal(GetArgument(line, 1), layer.x) || !ParseStrictDecimal(GetArgument(line, 2), layer.y)) {
        ReportScriptMessage(kScriptError, kit::Sj("座標が不正: ") + line);
        return false;
    }
    return true;
}

void DrawLayer(int canvas, const Layer& layer, int baseX, int baseY, const CompositePictureOperations& ops) {
    // Without a loader or a blender, nothing is drawn and no error is raised.
    if (!ops.loadPicture || !ops.blendSoftImageAlpha) return;
    int w = 0, h = 0;
    int picture = ops.loadPicture(layer.picture, &w, &h);
    // A missing picture (-1) is skipped silently. The picture belongs to the loader and is not
    // freed here.
    if (picture >= 0) ops.blendSoftImageAlpha(canvas, layer.x + baseX, layer.y + baseY, picture);
}

int NewCanvas(int width, int height, std::uint32_t colour) {
    int canvas = kit::CreateArgbSoftImage(width, height);
    if (canvas >= 0) kit::FillSoftImageColor(canvas, colour);
    return canvas;
}

std::string BitmapPath(std::string_view folder, std::string_view name) {
    // For example, folder "BMP" and name "#HOUSE" give "BMP\#HOUSE.BMP"; the "#" stays in the file
    // name.
    return std::string(folder) + "\\" + std::string(name) + ".BMP";
}

bool SaveBitmap(std::string_view folder, std::string_view name, int image, const CompositePictureOperations& ops) {
    if (!ops.saveSoftImageAsBitmap || image < 0) return false;
    // The folder is created before every write, so the caller need not prepare it.
    kit::CreateFolder(folder);
    return ops.saveSoftImageAsBitmap(BitmapPath(folder, name), image);
}

}  // namespace

int BuildCompositeImage(std::string_view name, const std::vector<std::string>& bgSetList, int gameWidth,
                        int gameHeight, const CompositePictureOperations& ops) {
    std::string upper = kit::UpperSjis(name);
    std::vector<Layer> layers;
    if (upper.starts_with("#")) {
        std::size_t at = 0;
        while (at < bgSetList.size() && !kit::EqualsSjisNoCase(bgSetList[at], upper)) ++at;
        if (at == bgSetList.size()) {
            ReportScriptMessage(kScriptError, "GRA:" + upper + kit::Sj(" がない"));
            return -1;
        }
        for (std::size_t i = at + 1; i < bgSetList.size() && i <= at + kMaxCompositeLayers; ++i) {
            const std::string& line = bgSetList[i];
            if (line.starts_with("#")) break;
            if (line.empty()) continue;
            Layer layer;
            // The base is the whole line, even with a comma in it.
            if (layers.empty()) layers.push_back({line, 0, 0});
            else if (ParseLayerLine(line, layer)) layers.push_back(layer);
        }
    } else {
        layers.push_back({upper, 0, 0});
    }
    int canvas = NewCanvas(gameWidth, gameHeight, kTransparentBlack);
    if (canvas < 0) return -1;
    // Layers are drawn in list order, so later lines cover earlier ones. The caller owns the
    // returned canvas and must delete it.
    for (const auto& layer : layers) DrawLayer(canvas, layer, 0, 0, ops);
    return canvas;
}

int ExportBackgroundSets(const std::vector<std::string>& bgSetList, int gameWidth, int gameHeight,
                         const CompositePictureOperations& ops, std::string_view folder) {
    int written = 0;
    for (const auto& line : bgSetList) {
        if (!line.starts_with("#")) continue;
        // The comparison is exact, so a lower-case "#end" does not stop the loop.
        if (line == "#END") break;
        int image = BuildCompositeImage(line, bgSetList, gameWidth, gameHeight, ops);
        if (image < 0) continue;
        if (SaveBitmap(folder, line, image, ops)) ++written;
        // The image is freed whether or not it was saved; only successful saves are counted.
        kit::DeleteSoftImageHandle(image);
    }
    return written;
}

int ExportSpriteSets(const std::vector<std::string>& spriteSetList, int gameWidth, int gameHeight,
                     const CompositePictureOperations& ops, std::string_view folder) {
    if (spriteSetList.empty()) return 0;
    int canvas = NewCanvas(gameWidth, gameHeight, kTransparentWhite);
    if (canvas < 0) return 0;
    // A set, so a name saved twice counts once in the result.
    std::set<std::string> written;
    auto write = [&](const std::string& name) {
        if (SaveBitmap(folder, name, canvas, ops)) written.insert(name);
    };
    // Every "#" line writes what was drawn before it, so the first entry gets
    // a blank picture first and its real one when the next entry begins.
    std::string target = spriteSetList.front();
    int layerCount = 0, baseX = 0, baseY = 0;
    for (const auto& line : spriteSetList) {
        if (line.starts_with("#")) {
            write(target);
            target = line;
            layerCount = 0;
            kit::FillSoftImageColor(canvas, kTransparentWhite);
            continue;
        }
        Layer layer;
        // A line that fails to parse does not advance layerCount, so the next good line still sets
        // the base.
        if (!ParseLayerLine(line, layer)) continue;
        if (layerCount == 0) {
            int w = 0, h = 0;
            if (ops.loadPicture) ops.loadPicture(layer.picture, &w, &h);
            // For a 640x480 game and a 200x300 first picture, the base is (220, 180): centred,
            // with its bottom on the canvas edge. Later layers of the entry are offset from this
            // same base.
            baseX = gameWidth / 2 - w / 2;
            baseY = gameHeight - h;
        }
        DrawLayer(canvas, layer, baseX, baseY, ops);
        ++layerCount;
    }
    // The last write is named after the last line: "#END" gets a blank
    // picture, and a list without it names the last entry after its last layer.
    write(spriteSetList.back());
    kit::DeleteSoftImageHandle(canvas);
    return int(written.size());
}

}  // namespace tsuzuri::writers
