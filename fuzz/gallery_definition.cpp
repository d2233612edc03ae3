// Arbitrary bytes as the lines of the gallery definition "_VIEW" (split at
// LF): the picture registry, FULLOPEN and the page the first byte picks must
// stay inside their tables, however the sections, set blocks and numbers are
// damaged. One page an input: every page is read by the same code, and a
// run that read them all would spend its time reading the same lines again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_lines.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "screens/gallery_definition.h"

namespace {

using namespace tsuzuri;

constexpr std::string_view kWords[] = {
    ":VIEW_0\n", ":VIEW_1\n", ":VIEW_2\n", ":VIEW_4\n", "{\n", "}\n", "TYPE:", "SET:", "GRA:", "1:", "0:", "50:",
    "51:", "P1:", "P40:", "M1:", "TRACKS:", "TR_LIMITED:", "CHARA:", "BODY:", "FACE:", "CONDITION:", "AXIS_BTN:",
    "CHR_FIX:", "MUSIC:", "THM_SIZE:", "SABUN_TYPE:", "PER_NUM:", "A,", "B,", "\x81\xaa", "\x81\x9b", "0,", "1,",
    "4,", "-1,", "$FF,", "99999999999,", ",", "\n", "\n",
};

void CheckPage(const GalleryPage& page) {
    if (page.itemSlots < 0 || page.itemSlots > kGalleryItemMax) std::abort();
    if (page.trackPictures.size() > kGalleryTrackMax) std::abort();
    if (page.viewer.characters.size() > kCharacterViewerCharacterMax + 1) std::abort();
    if (page.viewer.backgrounds.size() > kCharacterViewerListMax) std::abort();
    for (const GallerySet& set : page.sets) {
        for (const GalleryItem& item : set.items) {
            if (item.seenCount < 0 || item.seenCount > item.variantCount) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        SetScriptMessagesQuiet(true);
        return true;
    }();
    (void)ready;
    ClearRecentScriptMessages();
    if (size < 1) return 0;
    GetScriptVariables() = ScriptVariables{};

    std::string text;
    if ((data[0] & 0x80) != 0) {
        for (std::size_t i = 1; i < size; ++i) text += kWords[data[i] % std::size(kWords)];
    } else {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    std::vector<std::string> lines = {"#RULE_VIEWER"};
    AppendFuzzLines(text, lines, 2000);

    BuildGalleryPictureRegistryFromLines(lines);
    if (GetGalleryPictureRegistry().names.size() > kGalleryRegistryMax) std::abort();
    OpenAllGalleryEntriesFromLines(lines);
    GalleryPage page;
    ReadGalleryPage(lines, (data[0] & 0x7F) % (kGalleryPageMax + 2), page);
    CheckPage(page);
    return 0;
}
