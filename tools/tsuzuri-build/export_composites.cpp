// tsuzuri-build composites: the composite pictures of a game's sprite and
// background sets, written as bitmaps for checking the set definitions.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "build_commands.h"
#include "core/script_message.h"
#include "data/configuration_record.h"
#include "data/picture_lookup.h"
#include "data/set_definitions.h"
#include "kit/files.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "script/script_message_format.h"
#include "script/set_definition_expansion.h"
#include "writers/script_build.h"
#include "writers/set_composites.h"

namespace tsuzuri::build {

namespace {

// Shift-JIS folder that LoadPicture searches; RunComposites sets it before exporting, because the
// loader callback receives only a picture name.
std::string g_pictureFolder;
// A failed load is stored as -1 too, so a missing picture is reported and counted once however
// many sets use it; RunComposites frees the handles and empties the map after exporting.
std::map<std::string, int> g_pictures;  // the host's picture cache, by name
int g_unreadable = 0;                   // pictures that could not be read

// Tries the name as written, then with .PNG, .BMP and .JPG appended, and the first readable file
// wins: "BG01" tries folder/BG01, then folder/BG01.PNG and so on. Returns the cached handle, or a
// negative value when none loads.
int LoadPicture(std::string_view name, int* width, int* height) {
    std::string key(name);
    auto it = g_pictures.find(key);
    int image = -1;
    if (it != g_pictures.end()) {
        image = it->second;
    } else {
        // The name as written comes first, so a name that already carries its extension is read
        // without anything appended.
        for (const char* extension : {"", ".PNG", ".BMP", ".JPG"}) {
            image = LoadPngAsArgbImage(g_pictureFolder + "/" + key + extension);
            if (image >= 0) break;
        }
        // Cached whether or not a file was found, so the search and the error message happen once
        // per name.
        g_pictures[key] = image;
        if (image < 0) {
            // A missing layer would pass unseen in the bitmap: the run fails.
            ++g_unreadable;
            const std::string file = kit::Cp932ToUtf8Lossy(g_pictureFolder + "/" + key);
            std::fprintf(stderr, "tsuzuri-build composites: no readable picture file %s[.PNG|.BMP|.JPG]\n",
                         file.c_str());
        }
    }
    // On failure width and height are left as the caller passed them.
    if (image >= 0) kit::GetSoftImageDimensions(image, width, height);
    return image;
}

// Reset to 0 in RunComposites before each export.
int g_unwritten = 0;  // bitmaps that could not be written

// Wraps the save only to count failures; the result is still handed back to the exporter.
bool SaveBitmap(std::string_view path, int image) {
    if (SaveSoftImageAsBitmap(path, image)) return true;
    ++g_unwritten;
    return false;
}

// "1024x768" gives 1024 and 768; "800" lacks a second number, and "0x600" or a side above
// kit::kMaxPictureSide is refused.
bool ParseSize(const std::string& text, int& width, int& height) {
    return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
           width <= kit::kMaxPictureSide && height <= kit::kMaxPictureSide;
}

// The set list of a definition script, expanded as the engine does: "{ }"
// blocks become one entry per combination, other lines stand as written.
bool ReadSetList(std::string_view name, SetDefinitionMode mode, const CompilerSettings& settings,
                 std::vector<std::string>& list) {
    // Cleared first, so a definition script that does not exist leaves an empty list.
    list.clear();
    // Settings must be in place before the source is looked up and compiled, since --utf8 decides
    // how it is read.
    SetCompilerSettings(settings);
    // A game without this definition script simply has no sets of this kind; that is not an error.
    if (FindScriptSource(name) < 0) return true;  // no such set definition
    // Both the return code and the compiler's error count are checked, since either can signal a
    // failed compile.
    if (CompileScriptSource(name) != 0 || GetCompilerState().errorCount > 0) {
        std::fprintf(stderr, "tsuzuri-build composites: the set definition %s cannot be read\n",
                     std::string(name).c_str());
        return false;
    }
    // Expansion reads the compiled string pool and fills SpriteSetList or BgSetList by mode; the
    // matching one is copied out next.
    ExpandSetDefinitions(GetCompilerState().stringPool, mode);
    list = mode == kSpriteSets ? SpriteSetList : BgSetList;
    return true;
}

int RunComposites(const std::vector<std::string>& args) {
    std::string folder, pictures, output = "BMP", config;
    // Default canvas; --size replaces it, and --config, applied after all arguments are read,
    // overrides --size whatever their order.
    int width = 800, height = 600;
    CompilerSettings settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--utf8") {
            settings.encoding = SourceEncoding::kUtf8;
        } else if (a == "--size" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], width, height)) {
                std::fprintf(stderr, "tsuzuri-build composites: bad size '%s'\n", args[i].c_str());
                return 2;
            }
        } else if ((a == "-o" || a == "--pictures" || a == "--config") && i + 1 < args.size()) {
            (a == "-o" ? output : a == "--config" ? config : pictures) = args[++i];
        } else if (!a.starts_with("-") && folder.empty()) {
            folder = a;
        } else {
            std::fprintf(stderr, "tsuzuri-build composites: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    std::string engineFolder, enginePictures, engineOutput, error;
    // Pictures default to the source folder; a missing folder and an unconvertible path share one
    // message.
    if (folder.empty() || !kit::Utf8ToCp932(folder, engineFolder) ||
        !kit::Utf8ToCp932(pictures.empty() ? folder : pictures, enginePictures) ||
        !kit::Utf8ToCp932(output, engineOutput)) {
        std::fprintf(stderr, "tsuzuri-build composites: give a source folder (paths in Shift-JIS characters)\n");
        return 2;
    }
    // The record is decoded, and its gameWidth and gameHeight replace any --size value.
    if (!config.empty()) {
        // The canvas is the game size the configuration gives.
        std::string engineConfig;
        std::vector<std::uint8_t> record;
        if (!kit::Utf8ToCp932(config, engineConfig) || !kit::ReadWholeFile(engineConfig, record)) {
            std::fprintf(stderr, "tsuzuri-build composites: cannot read %s\n", config.c_str());
            return 1;
        }
        GameConfig game = DecodeGameConfigRecord(record);
        width = game.gameWidth;
        height = game.gameHeight;
    }
    if (!writers::ListScriptSources(engineFolder, error)) {
        std::fprintf(stderr, "tsuzuri-build composites: %s\n", error.c_str());
        return 1;
    }
    SetScriptMessagesQuiet(false);
    InstallScriptMessageFormatter();
    SetCompileMessagesForAuthors(true);
    ResetGlobalDefines();
    std::vector<std::string> sprites, backgrounds;
    // Sprite sets are read first; if _SPRSET fails, _BGSET is not read and no bitmap is written.
    if (!ReadSetList("_SPRSET", kSpriteSets, settings, sprites) ||
        !ReadSetList("_BGSET", kBackgroundSets, settings, backgrounds)) {
        return 1;
    }
    // The callbacks read these globals, so they are set just before the export uses them.
    g_pictureFolder = enginePictures;
    g_unwritten = 0;
    g_unreadable = 0;
    const writers::CompositePictureOperations ops{.loadPicture = LoadPicture, .saveSoftImageAsBitmap = SaveBitmap};
    // The count reported is the sum of what both exports return.
    int written = writers::ExportSpriteSets(sprites, width, height, ops, engineOutput) +
                  writers::ExportBackgroundSets(backgrounds, width, height, ops, engineOutput);
    // Only handles that loaded are freed; the cleared map leaves no stale handles behind.
    for (auto& [name, image] : g_pictures) {
        if (image >= 0) kit::DeleteSoftImageHandle(image);
    }
    g_pictures.clear();
    std::fprintf(stderr, "tsuzuri-build composites: %d picture(s) written to %s\n", written, output.c_str());
    if (g_unreadable > 0) {
        std::fprintf(stderr, "tsuzuri-build composites: %d picture(s) could not be read; their layers are left out\n",
                     g_unreadable);
    }
    if (g_unwritten > 0) {
        std::fprintf(stderr, "tsuzuri-build composites: %d picture(s) could not be written\n", g_unwritten);
    }
    // Exit status is 1 when any picture was unreadable or unwritten, even if other bitmaps were
    // written.
    return g_unreadable > 0 || g_unwritten > 0 ? 1 : 0;
}

const bool kRegistered = RegisterBuildCommand(
    {"composites", "FOLDER [--pictures DIR] [-o BMP] [--size 800x600 | --config _CONFIG.TRN] [--utf8]: write the set composites as bitmaps",
     RunComposites});

}  // namespace

}  // namespace tsuzuri::build
