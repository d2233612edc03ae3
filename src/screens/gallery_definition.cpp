/*
 * Reads the "_VIEW" gallery table. Compiled strings or source lines become table lines. The common
 * section ":VIEW_0", then one page's header and its set blocks, are parsed into a GalleryPage, and
 * item statuses and the page's seen totals are counted as they are read. A registry of picture
 * names is also kept; a name's index is its picture-seen flag, so pages count seen variants only
 * after the registry has been built. The file also binds the GRA_ENTRY, SEENFLAG and FULLOPEN
 * commands and the hook a lower layer uses to mark pictures seen.
 */
#include "screens/gallery_definition.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/entries/screen_entries.h"
#include "core/script_message.h"
#include "core/script_variables.h"
#include "kit/sjis.h"
#include "script/command_arguments.h"
#include "script/compiled_script_loader.h"
#include "script/fixed_scripts.h"
#include "script/interpreter_commands.h"
#include "script/interpreter_step.h"
#include "script/source_compiler.h"
#include "script/variable_space.h"
#include "screens/save_files.h"

namespace tsuzuri {

namespace {

// Names in table order; the index k of a name is the flag tested by TestPictureSeenFlag(k).
// Cleared and rebuilt as a whole by BuildGalleryPictureRegistry.
GalleryPictureRegistry g_registry;

// Whether reports are written: the start-up pass over the pages, which only
// looks for variants, stays quiet so a fault is reported once, by the page.
bool g_quiet = false;

// Every message carries the "_VIEW: " prefix and is dropped while g_quiet is set.
void Report(std::string_view what) {
    if (!g_quiet) ReportScriptMessage(kScriptError, "_VIEW: " + std::string(what));
}

// `ViewerMarker`s, in the order they are removed.
const std::array<std::string, 7>& ViewerMarkers() {
    // Built once, on the first call, and shared by every later call.
    static const std::array<std::string, 7> marks = {kit::Sj("↑"), kit::Sj("↓"), kit::Sj("→"), kit::Sj("←"),
                                                     kit::Sj("○"), kit::Sj("◎"), kit::Sj("□")};
    return marks;
}

// A plain decimal integer: an optional "-" and digits, nothing else. A
// malformed number reads as 0 and is reported, so a damaged table opens
// what it can.
int Decimal(std::string_view text, std::string_view key) {
    // Leading spaces and TABs are skipped but trailing ones are not. So " -7" reads as -7, while
    // "7 " and "7a" leave ptr short of end and read as 0 with a report. A number outside int gives
    // result_out_of_range and also reads as 0.
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    text.remove_prefix(start);
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        Report(std::string(key) + kit::Sj(" の数が読めない: ") + std::string(text));
        return 0;
    }
    return value;
}

// Argument n of the value (counted from 0), read as a plain decimal and reported under key.
int DecimalArgument(std::string_view value, int n, std::string_view key) {
    return Decimal(GetArgument(value, n), key);
}

// Arguments 0 to 3 in the order of GalleryRect's members; each malformed one becomes 0 and is
// reported under the same key.
GalleryRect RectArgument(std::string_view value, std::string_view key) {
    return {DecimalArgument(value, 0, key), DecimalArgument(value, 1, key), DecimalArgument(value, 2, key),
            DecimalArgument(value, 3, key)};
}

// Key and value of a line: the text before and after its first ":".
struct KeyedLine {
    std::string_view key;
    std::string_view value;
};

// With no colon the key is empty and the whole line is the value; callers treat an empty key as
// "not a keyed line".
KeyedLine SplitKey(std::string_view line) {
    const std::size_t colon = kit::FindSjisChar(line, ':');
    if (colon == std::string_view::npos) return {{}, line};
    return {line.substr(0, colon), line.substr(colon + 1)};
}

// Only the first character is checked, so "1A" passes here and is then reported by Decimal.
bool StartsWithDigit(std::string_view key) { return !key.empty() && key[0] >= '0' && key[0] <= '9'; }

// The variant fields of an item line, from the first variant field up to the
// first empty one, markers removed.
void ForEachVariant(std::string_view value, int firstField, const std::function<void(std::string)>& each) {
    // A gap ends the list: fields after the first empty one are never seen, even if they hold
    // names.
    for (int field = firstField; field < kGalleryVariantFieldLimit; ++field) {
        std::string name = GetArgument(value, field);
        if (name.empty()) return;
        each(RemoveViewerMarkers(name));
    }
}

// Pairs of arguments (label, code) up to the first empty label, at most max.
std::vector<CharacterViewerEntry> LabelPairs(std::string_view value, std::size_t max, std::string_view key) {
    // Labels sit at even arguments and codes at the odd ones after them, so "A,1,B,2" gives
    // {A,1},{B,2}. A code may be empty. A label beyond max is reported once and ends the list.
    std::vector<CharacterViewerEntry> entries;
    for (int n = 0;; n += 2) {
        std::string label = GetArgument(value, n);
        if (label.empty()) break;
        if (entries.size() == max) {
            Report(std::string(key) + kit::Sj(" の項目が多すぎる"));
            break;
        }
        entries.push_back({std::move(label), GetArgument(value, n + 1)});
    }
    return entries;
}

// Whole-line, exact match. The result is lines.size() when absent, which every caller tests before
// using it.
std::size_t FindLine(const std::vector<std::string>& lines, std::string_view text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

// ---- The common section ----

void ReadCommonLine(KeyedLine l, GalleryPage& page) {
    // Keys not handled below are ignored without a report. The common section is read before the
    // page header, so a header key naming the same button slot overrides it.
    const std::string_view key = l.key;
    if (key.starts_with("M")) {
        if (key.size() != 2 || !StartsWithDigit(key.substr(1))) {
            Report(std::string(key) + kit::Sj(" はページタブではない"));
            return;
        }
        // The digit is the index itself, so "M3" writes pageTabs[3].
        page.pageTabs[static_cast<std::size_t>(key[1] - '0')] = RectArgument(l.value, key);
    } else if (key == "TRACKS") {
        // Argument 0 is x, argument 1 is y, and names follow from argument 2. An empty name ends
        // the list early. A name past kGalleryTrackMax is reported but not stored.
        page.hasTracks = true;
        page.tracksX = DecimalArgument(l.value, 0, key);
        page.tracksY = DecimalArgument(l.value, 1, key);
        page.trackPictures.clear();
        for (int n = 0; n < kGalleryTrackMax; ++n) {
            std::string picture = GetArgument(l.value, n + 2);
            if (picture.empty()) break;
            page.trackPictures.push_back(std::move(picture));
        }
        if (!GetArgument(l.value, kGalleryTrackMax + 2).empty()) Report(kit::Sj("TRACKS の曲が多すぎる"));
    } else if (key == "TR_LIMITED") {
        // trackLocked is indexed by the track number itself, 1 to kGalleryTrackMax. The flag is
        // tested when the page is read, so a later change shows only after the next reading.
        const int track = GetArgumentNumber(l.value, 0);
        const int flag = GetArgumentNumber(l.value, 1);
        if (track < 1 || track > kGalleryTrackMax) {
            Report(kit::Sj("TR_LIMITED の曲番号が範囲外: ") + std::to_string(track));
            return;
        }
        page.trackLocked[static_cast<std::size_t>(track)] = TestPersistentFlag(flag) == 0;
    } else if (key == "TR_PREV") {
        // Shares the kGalleryExtra2 slot with BTN_SP2; a BTN_SP2 in the page header replaces this
        // rectangle.
        page.buttons[kGalleryExtra2] = RectArgument(l.value, key);
    } else if (key == "TR_NEXT") {
        page.buttons[kGalleryTrackNext] = RectArgument(l.value, key);
    } else if (key == "STOP") {
        page.buttons[kGalleryStop] = RectArgument(l.value, key);
    } else if (key == "PAUSE") {
        page.buttons[kGalleryPause] = RectArgument(l.value, key);
    } else if (key == "PLAY") {
        page.buttons[kGalleryPlay] = RectArgument(l.value, key);
    }
}

// ---- The page header ----

void ReadCharacters(std::string_view value, GalleryPage& page) {
    // Rebuilt on each CHARA line; bodies and faces stay empty until the set blocks fill them.
    // AXIS_BTN has to come before CHARA in the header, because axisMode is only set by that line
    // and cleared at reset.
    CharacterViewerLayout& v = page.viewer;
    v.characters.clear();
    for (const CharacterViewerEntry& e : LabelPairs(value, kCharacterViewerCharacterMax, "CHARA"))
        v.characters.push_back({e.label, e.code, {}, {}});
    if (v.axisMode) {
        // Axes 1 and 3 start empty, axis 2 on character 1.
        const std::string none = kit::Sj("なし");
        // With two characters the extra entry lands at index 2, giving axisCharacters {0, 2, 1,
        // 2}.
        v.characters.push_back({none, none, {}, {}});
        const int noneIndex = static_cast<int>(v.characters.size()) - 1;
        v.axisCharacters = {0, noneIndex, 1, noneIndex};
    }
}

using HeaderReader = void (*)(std::string_view value, GalleryPage& page);

// One header key and its reader; kHeaderKeys is searched by exact key equality.
struct HeaderKey {
    std::string_view key;
    HeaderReader read;
};

// The lambda captures nothing, so it converts to the HeaderReader pointer; the body sees the value
// and page parameters.
#define HEADER(name, body) {name, [](std::string_view value, GalleryPage& page) { body; }}

// Tested in this order; a key beginning with a digit (an item position) is
// tested before them and one beginning with "P" (a set tab) after.
const HeaderKey kHeaderKeys[] = {
    HEADER("TYPE", page.type = DecimalArgument(value, 0, "TYPE")),
    HEADER("GRA",
           if (page.type == kGalleryCharacters) {
               // Depends on TYPE having been read earlier in the header, since page.type still
               // holds its reset value until then.
               page.viewer.backgrounds = LabelPairs(value, kCharacterViewerListMax, "GRA");
           } else {
               page.gra = std::string(value);
               // Field 0 of each item is then the thumbnail only, and variants start at field 1;
               // without GRA, field 0 is also counted as a variant.
               if (page.type >= kGalleryPictures && page.type <= kGalleryStatic) page.firstVariantField = 1;
           }),
    HEADER("CHARA", ReadCharacters(value, page)),
    HEADER("CHR_PANEL", page.viewer.panelX = DecimalArgument(value, 0, "CHR_PANEL");
           page.viewer.panelY = DecimalArgument(value, 1, "CHR_PANEL")),
    HEADER("CHR_TXT_OFS", page.viewer.textOffset = DecimalArgument(value, 0, "CHR_TXT_OFS")),
    HEADER("CHR_DARK", CharacterViewerLayout& v = page.viewer; v.darkDefined = true;
           v.darkRed = static_cast<std::uint8_t>(GetArgumentNumber(value, 0));
           v.darkGreen = static_cast<std::uint8_t>(GetArgumentNumber(value, 1));
           v.darkBlue = static_cast<std::uint8_t>(GetArgumentNumber(value, 2));
           v.darkAlpha = static_cast<std::uint8_t>(GetArgumentNumber(value, 3))),
    HEADER("AXIS_BTN", CharacterViewerLayout& v = page.viewer; v.axisMode = true;
           for (int k = 0; k < 3; ++k) v.axisX[static_cast<std::size_t>(k)] = DecimalArgument(value, k, "AXIS_BTN");
           v.axisY = DecimalArgument(value, 3, "AXIS_BTN"); v.axisWidth = DecimalArgument(value, 4, "AXIS_BTN");
           v.axisHeight = DecimalArgument(value, 5, "AXIS_BTN")),
    HEADER("SCROLL", page.viewer.scroll = DecimalArgument(value, 0, "SCROLL")),
    HEADER("CHR_FIX",
           for (int k = 0; k < 4; ++k) page.viewer.fix[static_cast<std::size_t>(k)] =
               DecimalArgument(value, k, "CHR_FIX")),
    HEADER("TEXTWIN", page.viewer.textWindow = RectArgument(value, "TEXTWIN")),
    HEADER("HELP", page.buttons[kGalleryHelp] = RectArgument(value, "HELP")),
    HEADER("SEL_Y",
           for (int k = 0; k < 4; ++k) page.viewer.rowY[static_cast<std::size_t>(k)] = GetArgumentNumber(value, k);
           page.viewer.rowHeight = GetArgumentNumber(value, 4)),
    HEADER("SEL_X", CharacterViewerLayout& v = page.viewer; v.leftArrowX = DecimalArgument(value, 0, "SEL_X");
           v.plateX = DecimalArgument(value, 1, "SEL_X"); v.rightArrowX = DecimalArgument(value, 2, "SEL_X");
           v.arrowWidth = DecimalArgument(value, 3, "SEL_X")),
    HEADER("PLATE2", page.plate2 = GetArgument(value, 0)),
    HEADER("PLATE", page.plate = GetArgument(value, 0)),
    HEADER("SET", page.setCount = DecimalArgument(value, 0, "SET")),
    HEADER("MUSIC", page.music = DecimalArgument(value, 0, "MUSIC")),
    HEADER("THM_SIZE", page.thumbWidth = DecimalArgument(value, 0, "THM_SIZE");
           page.thumbHeight = DecimalArgument(value, 1, "THM_SIZE")),
    HEADER("NEXT", page.buttons[kGalleryNext] = RectArgument(value, "NEXT")),
    HEADER("PREV", page.buttons[kGalleryPrev] = RectArgument(value, "PREV")),
    HEADER("EXIT", page.buttons[kGalleryExit] = RectArgument(value, "EXIT")),
    HEADER("PAUSE", page.buttons[kGalleryPause] = RectArgument(value, "PAUSE")),
    HEADER("PLAY", page.buttons[kGalleryPlay] = RectArgument(value, "PLAY")),
    HEADER("STOP", page.buttons[kGalleryStop] = RectArgument(value, "STOP")),
    HEADER("HIDE", page.buttons[kGalleryHide] = RectArgument(value, "HIDE")),
    HEADER("BTN_SP1", page.buttons[kGalleryExtra1] = RectArgument(value, "BTN_SP1")),
    HEADER("BTN_SP2", page.buttons[kGalleryExtra2] = RectArgument(value, "BTN_SP2")),
    HEADER("CAPTION", page.captionX = DecimalArgument(value, 0, "CAPTION");
           page.captionY = DecimalArgument(value, 1, "CAPTION");
           DecimalArgument(value, 2, "CAPTION"); DecimalArgument(value, 3, "CAPTION")),
    HEADER("CAP_FONTSIZE", page.captionFontSize = DecimalArgument(value, 0, "CAP_FONTSIZE")),
    HEADER("PER_NUM", page.perNum = GetArgument(value, 0)),
    HEADER("PER_POS", page.perPosX = DecimalArgument(value, 0, "PER_POS");
           page.perPosY = DecimalArgument(value, 1, "PER_POS")),
    HEADER("PER_MPOS", page.perMPosX = DecimalArgument(value, 0, "PER_MPOS");
           page.perMPosY = DecimalArgument(value, 1, "PER_MPOS")),
    HEADER("SABUN_TYPE", page.sabunType = DecimalArgument(value, 0, "SABUN_TYPE"); page.sabunFontSize = 0),
    HEADER("SABUN_FONTSIZE", page.sabunFontSize = DecimalArgument(value, 0, "SABUN_FONTSIZE")),
    HEADER("SABUN_FONT", page.sabunFont = GetArgument(value, 0)),
    HEADER("SABUN_POS", page.sabunDx = DecimalArgument(value, 0, "SABUN_POS");
           page.sabunDy = DecimalArgument(value, 1, "SABUN_POS")),
    HEADER("LOOP", page.loop = DecimalArgument(value, 0, "LOOP")),
    HEADER("FADETYPE", page.fadeType = DecimalArgument(value, 0, "FADETYPE")),
};

#undef HEADER

// Digit keys give item positions. For example "12: 40,60" stores {40, 60, true} at
// itemPositions[11] and raises itemSlots to at least 12.
void ReadHeaderLine(KeyedLine l, GalleryPage& page) {
    const std::string_view key = l.key;
    if (StartsWithDigit(key)) {
        // A malformed key such as "1A" reads as 0, is reported, and is then reported again below
        // as out of range.
        const int n = Decimal(key, key);
        if (n < 1 || n > kGalleryItemMax) {
            Report(kit::Sj("項目番号が範囲外: ") + std::string(key));
            return;
        }
        GalleryPoint& p = page.itemPositions[static_cast<std::size_t>(n - 1)];
        p = {DecimalArgument(l.value, 0, key), DecimalArgument(l.value, 1, key), true};
        page.itemSlots = std::max(page.itemSlots, n);
        return;
    }
    // Keys found neither here nor under the "P" rule below are ignored without a report.
    for (const HeaderKey& h : kHeaderKeys) {
        if (key == h.key) {
            h.read(l.value, page);
            return;
        }
    }
    // Reached only for keys not found in the table, so "PLATE", "PREV" and the like never get
    // here. "P" alone or "P123" gives -1 and is reported.
    if (key.starts_with("P")) {
        const std::string_view digits = key.substr(1);
        int n = digits.size() >= 1 && digits.size() <= 2 ? Decimal(digits, key) : -1;
        if (n == 0) n = 1;  // "P0" counts as "P1"
        if (n < 1 || n > kGallerySetTabCount) {
            Report(kit::Sj("セットタブが範囲外: ") + std::string(key));
            return;
        }
        page.setTabs[static_cast<std::size_t>(n - 1)] = RectArgument(l.value, key);
    }
}

// ---- Set blocks ----

void ReadPictureItem(std::string_view value, GalleryPage& page, GalleryItem& item) {
    // Markers are removed from the thumbnail too, so it matches the names the registry stores.
    item.thumbnail = RemoveViewerMarkers(GetArgument(value, 0));
    ForEachVariant(value, page.firstVariantField, [&item](const std::string& name) {
        ++item.variantCount;
        if (IsGalleryPictureSeen(name)) ++item.seenCount;
    });
    // An item with no variants has seenCount 0 and so counts as locked. With 3 variants of which 1
    // is seen, it is partial, and the page totals grow by 3 and 1.
    if (item.seenCount == 0)
        item.status = GalleryItemStatus::kLocked;
    else if (item.seenCount == item.variantCount)
        item.status = GalleryItemStatus::kComplete;
    else
        item.status = GalleryItemStatus::kPartial;
    page.total += item.variantCount;
    page.seenTotal += item.seenCount;
}

void ReadSceneItem(std::string_view value, GalleryPage& page, GalleryItem& item, std::string_view key) {
    // Fields are flag, label, caption and thumbnail in that order. Each scene item counts once in
    // total, and once in seenTotal when its persistent flag is set.
    item.flag = DecimalArgument(value, 0, key);
    item.label = GetArgument(value, 1);
    item.caption = GetArgument(value, 2);
    item.thumbnail = GetArgument(value, 3);
    const bool unlocked = TestPersistentFlag(item.flag) != 0;
    item.status = unlocked ? GalleryItemStatus::kComplete : GalleryItemStatus::kLocked;
    page.total += 1;
    if (unlocked) page.seenTotal += 1;
}

void ReadCharacterSetLine(KeyedLine l, GalleryPage& page, int setIndex) {
    // Set s describes character s. Lines are applied in order: a failing CONDITION blanks the
    // lists already read, but a BODY or FACE after it fills them again.
    std::vector<GalleryCharacter>& characters = page.viewer.characters;
    if (l.key != "CONDITION" && l.key != "BODY" && l.key != "FACE") return;
    if (setIndex >= static_cast<int>(characters.size())) {
        Report(std::string(l.key) + kit::Sj(" のキャラクターがない"));
        return;
    }
    GalleryCharacter& c = characters[static_cast<std::size_t>(setIndex)];
    if (l.key == "CONDITION") {
        if (TestPersistentFlag(GetArgumentNumber(l.value, 0)) == 0) {
            c.label = kit::Sj("？？？");
            c.prefix = c.label;
            c.bodies.clear();
            c.faces.clear();
        }
    } else if (l.key == "BODY") {
        c.bodies = LabelPairs(l.value, kCharacterViewerListMax, "BODY");
    } else {
        c.faces = LabelPairs(l.value, kCharacterViewerListMax, "FACE");
    }
}

// One set block from line i on; returns the index of the line after it.
std::size_t ReadSet(const std::vector<std::string>& lines, std::size_t i, GalleryPage& page, int setIndex) {
    // Sets past kGallerySetMax are still walked to their closing brace, so the line position stays
    // right, but nothing from them is stored.
    GallerySet* set = setIndex < kGallerySetMax ? &page.sets[static_cast<std::size_t>(setIndex)] : nullptr;
    // A key beginning with '0' takes the next automatic number, counted afresh at each "{"; lines
    // "0: a" and "0: b" become items 1 and 2.
    int automatic = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == "{") {
            automatic = 0;
            continue;
        }
        if (line == "}") return i + 1;
        const KeyedLine l = SplitKey(line);
        if (l.key.empty()) return i;  // ends this set and every remaining one
        if (set == nullptr) continue;
        if (page.type == kGalleryCharacters) {
            ReadCharacterSetLine(l, page, setIndex);
            continue;
        }
        // Types other than characters and those from pictures to static keep no set lines.
        if (page.type < kGalleryPictures || page.type > kGalleryStatic) continue;
        if (l.key == "GRA") {
            set->gra = std::string(l.value);
            continue;
        }
        if (!StartsWithDigit(l.key)) continue;
        const int n = l.key[0] == '0' ? ++automatic : Decimal(l.key, l.key);
        if (n < 1 || n > kGalleryItemMax) {
            Report(kit::Sj("項目番号が範囲外: ") + std::string(l.key));
            continue;
        }
        GalleryItem& item = set->items[static_cast<std::size_t>(n - 1)];
        // For scenes variantCount is 0, so the earlier line is taken back as 1 in total, plus 1 in
        // seenTotal if it was complete. For pictures it is taken back by its own variant and seen
        // counts.
        if (item.status != GalleryItemStatus::kAbsent) {
            // A number given twice: the later line stands, counted once.
            page.total -= item.variantCount + (page.type == kGalleryScenes ? 1 : 0);
            page.seenTotal -= item.seenCount +
                              (page.type == kGalleryScenes && item.status == GalleryItemStatus::kComplete ? 1 : 0);
        }
        // Cleared before filling, so no field of the earlier line survives into the new one.
        item = GalleryItem{};
        item.line = std::string(l.value);
        if (page.type == kGalleryPictures)
            ReadPictureItem(l.value, page, item);
        else if (page.type == kGalleryScenes)
            ReadSceneItem(l.value, page, item, l.key);
        else
            item.status = GalleryItemStatus::kPartial;
    }
    // Running off the end without a "}" also ends the set here; the caller's loop then stops
    // because i equals lines.size().
    return i;
}

// The values every opening starts afresh with; the rest stay from the page
// read before.
void ResetPageValues(GalleryPage& page) {
    // Fields not listed here, such as gra, music, loop, fadeType and the thumbnail size, keep
    // whatever the previous page set until a header line replaces them.
    page.buttons = {};
    page.pageTabs = {};
    page.setTabs = {};
    page.itemPositions = {};
    page.itemSlots = 0;
    page.hasTracks = false;
    page.tracksX = 0;
    page.tracksY = 0;
    page.trackPictures.clear();
    page.trackLocked = {};
    page.type = kGalleryPictures;
    page.setCount = 0;
    page.sabunType = 0;
    page.perNum = "100";
    page.perPosX = 0;
    page.perPosY = 0;
    page.perMPosX = -1;
    page.perMPosY = -1;
    page.captionFontSize = 0;
    page.captionX = 0;
    page.captionY = 0;
    page.sabunFont.clear();
    page.plate.clear();
    page.plate2.clear();
    page.firstVariantField = 0;
    // Cleared in place, keeping the strings' memory: a fresh table of every
    // set's items is a large temporary, and a page is read often (each page
    // at start-up and for FULLOPEN).
    for (GallerySet& set : page.sets) {
        set.gra.clear();
        for (GalleryItem& item : set.items) {
            item.line.clear();
            item.thumbnail.clear();
            item.caption.clear();
            item.label.clear();
            item.flag = 0;
            item.variantCount = 0;
            item.seenCount = 0;
            item.status = GalleryItemStatus::kAbsent;
        }
    }
    page.total = 0;
    page.seenTotal = 0;
    // The viewer's character lists are not cleared here; the CHARA reader clears them when it
    // runs.
    CharacterViewerLayout& v = page.viewer;
    v.darkDefined = false;
    v.textWindow = {};
    v.fix = {};
    v.scroll = 0;
    v.axisMode = false;
}

// The walk of the whole table at start-up and for FULLOPEN: picture item
// variants and scene item flags, page by page, as the header's TYPE and SET
// say.
void WalkDefinition(const std::vector<std::string>& lines, const std::function<void(std::string)>& onVariant,
                    const std::function<void(std::string_view value)>& onScene) {
    // A TYPE line opens a header and the next "}" closes it. Each further "}" counts down the SET
    // blocks, and the type is forgotten after the last one. Digit keys outside a header are items,
    // and codes 1 and 2 select the variant and scene callbacks.
    int typeCode = 0;
    bool header = false;
    int setsLeft = 0;
    // Never set back to 0, so once a picture page has GRA, every later picture page is also walked
    // from field 1. The per-page pass in ForEachPageVariant reads each page with its own value.
    int firstVariantField = 0;
    for (const std::string& line : lines) {
        if (line.empty() || line == "{") continue;
        if (line == "}") {
            if (header) {
                header = false;
            } else if (setsLeft > 0) {
                --setsLeft;
                if (setsLeft == 0) typeCode = 0;
            }
            continue;
        }
        // Label lines such as ":VIEW_1" and lines starting with '#' are skipped.
        if (line[0] == ':' || line[0] == '#') continue;
        const KeyedLine l = SplitKey(line);
        if (l.key.empty()) continue;
        if (l.key == "SET") {
            setsLeft = DecimalArgument(l.value, 0, "SET");
        } else if (l.key == "TYPE") {
            // Only pictures and scenes matter to the walk; any other number,
            // however large, is a page of neither.
            const int type = DecimalArgument(l.value, 0, "TYPE");
            typeCode = type == kGalleryPictures || type == kGalleryScenes ? type + 1 : 0;
            header = true;
        } else if (l.key == "GRA") {
            if (typeCode == 1 && header) firstVariantField = 1;
        } else if (StartsWithDigit(l.key) && !header) {
            if (typeCode == 1) ForEachVariant(l.value, firstVariantField, onVariant);
            if (typeCode == 2 && onScene) onScene(l.value);
        }
    }
}

// The variants of every picture page as the pages themselves read them.
void ForEachPageVariant(const std::vector<std::string>& lines, const std::function<void(std::string)>& onVariant) {
    // Reports are silenced for the pass and the earlier state is put back afterwards, so a caller
    // that was already quiet stays quiet.
    const bool wasQuiet = g_quiet;
    g_quiet = true;
    GalleryPage page;
    for (int n = 1; n <= kGalleryPageMax; ++n) {
        // Pages that do not exist, or are not picture pages, add nothing.
        if (!ReadGalleryPage(lines, n, page) || page.type != kGalleryPictures) continue;
        for (const GallerySet& set : page.sets) {
            for (const GalleryItem& item : set.items) {
                if (item.status != GalleryItemStatus::kAbsent)
                    ForEachVariant(item.line, page.firstVariantField, onVariant);
            }
        }
    }
    g_quiet = wasQuiet;
}

void AppendToRegistry(std::string name) {
    // Once kGalleryRegistryMax names are held, later names are dropped. The static flag lets the
    // overflow be reported at most once per run.
    static bool reported = false;
    if (static_cast<int>(g_registry.names.size()) >= kGalleryRegistryMax) {
        if (!reported) Report(kit::Sj("登録できる絵の数を超えた"));
        reported = true;
        return;
    }
    g_registry.names.push_back(std::move(name));
}

// The table's lines as the compiler keeps them: upper-cased, without TABs
// and comments, empty lines dropped.
std::vector<std::string> AsTableLines(const std::vector<std::string>& source) {
    // Lines starting with ';' are dropped whole. TABs are removed character by character, stepping
    // by Shift-JIS length. The text is upper-cased, then cut at the first ";;" and then at the
    // first "//", and lines left empty are dropped. Spaces are kept, so "\tgra: a ;; x" becomes
    // "GRA: A ".
    std::vector<std::string> lines;
    for (const std::string& raw : source) {
        if (raw.empty() || raw[0] == ';') continue;
        std::string line;
        for (std::size_t i = 0; i < raw.size(); i = kit::NextSjisChar(raw, i)) {
            if (raw[i] != '\t') line.append(raw, i, kit::SjisCharLength(raw, i));
        }
        line = kit::UpperSjis(line);
        for (std::string_view comment : {";;", "//"}) {
            const std::size_t at = kit::FindSjis(line, comment);
            if (at != std::string::npos) line.erase(at);
        }
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// GRA_ENTRY name: the picture counts as seen.
CommandExit HandleGraEntry(CommandStep& step) {
    // A name missing from the registry changes nothing. Unlike the two commands below, this one
    // does not write system data itself.
    MarkPictureSeen(ReadStringOperand(step));
    return CommandExit::kCommon;
}

// FULLOPEN: everything open, and kept at once.
CommandExit HandleFullOpen(CommandStep&) {
    // Scene flags and every picture variant are set first, and only then is system data written.
    OpenAllGalleryEntries();
    WriteSystemData();
    return CommandExit::kCommon;
}

// SEENFLAG mode,first,last: the gallery's pictures first to last, in the
// table's order, seen (mode 1) or not. Names missing or out of order change
// nothing.
CommandExit HandleSeenFlag(CommandStep& step) {
    // The operands are read in this order (byte, string, string), which the compiled command has
    // to match.
    std::uint8_t mode = ReadByteOperand(step);
    std::string first = ReadStringOperand(step);
    std::string last = ReadStringOperand(step);
    // Both lookups ignore case and take the first matching name.
    int j = FindGalleryPicture(first);
    int k = FindGalleryPicture(last);
    if (j < 0 || k < 0 || k < j) return CommandExit::kCommon;
    // The end is clamped to the last seen flag: a range from index 5 to index 8 sets or clears
    // flags 5, 6, 7 and 8.
    for (int i = j; i <= std::min(k, kPictureSeenFlagCount - 1); ++i) {
        if (mode != 0) SetPictureSeenFlag(i); else ClearPictureSeenFlag(i);
    }
    WriteSystemData();
    return CommandExit::kCommon;
}

}  // namespace

GalleryPictureRegistry& GetGalleryPictureRegistry() { return g_registry; }

// Only the first occurrence of each marker is removed, so "A↑↑" becomes "A↑".
std::string RemoveViewerMarkers(std::string_view field) {
    std::string name(field);
    for (const std::string& mark : ViewerMarkers()) {
        const std::size_t at = kit::FindSjis(name, mark);
        if (at != std::string::npos) name.erase(at, mark.size());
    }
    return name;
}

// A linear search comparing Shift-JIS text without regard to case. The first match wins, and -1
// means absent.
int FindGalleryPicture(std::string_view name) {
    for (std::size_t k = 0; k < g_registry.names.size(); ++k) {
        if (kit::EqualsSjisNoCase(g_registry.names[k], name)) return static_cast<int>(k);
    }
    return -1;
}

// A name missing from the registry counts as not seen.
bool IsGalleryPictureSeen(std::string_view name) {
    const int k = FindGalleryPicture(name);
    return k >= 0 && TestPictureSeenFlag(k) != 0;
}

// Compiled strings are preferred. Source lines are put through AsTableLines so that both paths
// give the same line form. The result is false only when neither can be read.
bool ReadGalleryDefinitionLines(std::string_view name, std::vector<std::string>& lines) {
    if (LoadCompiledScriptStrings(name, lines)) return true;
    std::vector<std::string> source;
    if (!ReadScriptSourceLines(name, source)) return false;
    lines = AsTableLines(source);
    return true;
}

// The page is reset first, so even a false return leaves it reset, with only its number set. The
// common section is read before the page's own header, and the set blocks follow that header's
// closing brace.
bool ReadGalleryPage(const std::vector<std::string>& lines, int pageNumber, GalleryPage& page) {
    ResetPageValues(page);
    page.number = pageNumber;
    std::size_t i = FindLine(lines, ":VIEW_0");
    if (i == lines.size()) return false;
    for (++i; i < lines.size() && lines[i] != "}"; ++i) {
        if (lines[i] != "{") ReadCommonLine(SplitKey(lines[i]), page);
    }
    i = FindLine(lines, ":VIEW_" + std::to_string(pageNumber));
    if (i == lines.size()) return false;
    for (++i; i < lines.size() && lines[i] != "}"; ++i) {
        if (lines[i] == "{") continue;
        const KeyedLine l = SplitKey(lines[i]);
        if (!l.key.empty()) ReadHeaderLine(l, page);
    }
    // Steps past the header's "}" so the first set starts on the next line.
    if (i < lines.size()) ++i;
    // Reported, but reading goes on: sets past the maximum are walked and not stored.
    if (page.setCount > kGallerySetMax) Report(kit::Sj("SET が多すぎる: ") + std::to_string(page.setCount));
    // Sets are read back to back; each one starts where the previous one stopped.
    for (int s = 0; s < page.setCount && i < lines.size(); ++s) i = ReadSet(lines, i, page, s);
    return true;
}

void BuildGalleryPictureRegistryFromLines(const std::vector<std::string>& lines) {
    g_registry.names.clear();
    // The walk appends every variant it meets, repeats included, so indexes follow the table's
    // order; FindGalleryPicture then resolves a repeated name to its first index.
    WalkDefinition(lines, AppendToRegistry, nullptr);
    // Variants the walk passes over (a page after one with thumbnails, a
    // SET count that does not match its blocks) come after the walk's
    // numbers, so flags already stored keep their pictures and every
    // picture a page shows can still unlock.
    ForEachPageVariant(lines, [](std::string name) {
        if (FindGalleryPicture(name) < 0) AppendToRegistry(std::move(name));
    });
}

void BuildGalleryPictureRegistry() {
    std::vector<std::string> lines;
    if (!ReadGalleryDefinitionLines(kGalleryScriptName, lines)) {
        // With no table the registry stays empty, so no picture counts as seen and GRA_ENTRY and
        // SEENFLAG change nothing.
        g_registry.names.clear();
        return;
    }
    BuildGalleryPictureRegistryFromLines(lines);
}

// Unknown names are ignored. A known name also sets kGalleryPictureSeenFlag, along with its own
// flag.
void MarkPictureSeen(std::string_view name) {
    const int k = FindGalleryPicture(name);
    if (k < 0) return;
    SetPersistentFlag(kGalleryPictureSeenFlag);
    SetPictureSeenFlag(k);
}

// Scene items open through the flag in their argument 0. Variants are marked by both the walk and
// the page pass, and marking a name twice sets the same flags again.
void OpenAllGalleryEntriesFromLines(const std::vector<std::string>& lines) {
    auto mark = [](const std::string& name) { MarkPictureSeen(name); };
    WalkDefinition(lines, mark, [](std::string_view value) { SetPersistentFlag(GetArgumentNumber(value, 0)); });
    ForEachPageVariant(lines, mark);
}

void OpenAllGalleryEntries() {
    std::vector<std::string> lines;
    if (ReadGalleryDefinitionLines(kGalleryScriptName, lines)) OpenAllGalleryEntriesFromLines(lines);
}

void RegisterGalleryDefinition() {
    // Each row binds a command number to its handler.
    static constexpr std::array kCommands = {
        CommandRow{77, HandleGraEntry},
        CommandRow{103, HandleSeenFlag},
        CommandRow{113, HandleFullOpen},
    };
    RegisterCommandRows(kCommands);
    // The background layer marks pictures seen from below.
    GetScreenEntries().markPictureSeen = MarkPictureSeen;
}

}  // namespace tsuzuri
