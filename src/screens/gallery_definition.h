// The gallery's definition table "_VIEW": its page sections and set blocks
// read into the page the gallery screen shows, and the picture registry that
// numbers every gallery picture, deciding which bit of the picture seen flags
// stands for which picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsuzuri {

inline constexpr int kGalleryItemMax = 50;          // items 1 to 50 of a set
inline constexpr int kGallerySetMax = 40;           // set blocks of a page
inline constexpr int kGalleryPageMax = 9;           // pages 1 to 9
inline constexpr int kGalleryButtonSlots = 20;      // `GalleryButton` rectangles (11 named)
inline constexpr int kGalleryPageTabCount = 10;     // `GalleryPageTab` 0 to 9
inline constexpr int kGallerySetTabCount = 40;      // `GallerySetTab` 0 to 39
inline constexpr int kGalleryTrackMax = 20;         // `GalleryTrack` 1 to 20
inline constexpr int kGalleryVariantFieldLimit = 500;  // variant fields 0 to 499
inline constexpr int kGalleryRegistryMax = 16384;   // bits of PictureSeenFlags
inline constexpr int kGalleryPictureSeenFlag = 998;  // PersistentFlagBits bit: some picture seen
inline constexpr int kCharacterViewerListMax = 30;  // backgrounds, bodies, faces
inline constexpr int kCharacterViewerCharacterMax = 40;

// `GalleryPageType`, the page header's TYPE (any other value reads as a page
// of none of these kinds).
inline constexpr int kGalleryPictures = 0;
inline constexpr int kGalleryScenes = 1;
inline constexpr int kGalleryStatic = 2;
inline constexpr int kGalleryMusic = 3;
inline constexpr int kGalleryCharacters = 4;

enum class GalleryItemStatus : int { kAbsent = 0, kLocked = 1, kPartial = 2, kComplete = 3 };

// `GalleryButton`: index into GalleryPage::buttons (hover id 51 + index).
enum GalleryButton : int {
    kGalleryNext = 0,
    kGalleryPrev = 1,
    kGalleryExit = 2,
    kGalleryPause = 3,
    kGalleryPlay = 4,
    kGalleryHide = 5,
    kGalleryExtra1 = 6,
    kGalleryExtra2 = 7,  // also TrackPrev: one rectangle for both
    kGalleryTrackNext = 8,
    kGalleryStop = 9,
    kGalleryHelp = 10,
};

// `GalleryHoverId` ranges.
inline constexpr int kGalleryHoverButton = 51;   // + GalleryButton
inline constexpr int kGalleryHoverPageTab = 70;  // + page tab 0 to 9
inline constexpr int kGalleryHoverSetTab = 80;   // + set tab 0 to 39
inline constexpr int kGalleryHoverViewerFirst = 120;  // the character viewer's controls
inline constexpr int kGalleryHoverViewerLast = 136;

// (left, top, right, bottom), right and bottom exclusive; left -1 = absent.
struct GalleryRect {
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    bool defined() const { return left != -1; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct GalleryPoint {
    int x = 0;
    int y = 0;
    bool set = false;
};

// `GalleryItem`.
struct GalleryItem {
    std::string line;       // the value of its line (the text after the key)
    std::string thumbnail;  // markers removed; empty when the page has none
    std::string caption;    // scenes: the hover caption
    std::string label;      // scenes: "SCRIPT" or "SCRIPT.LABEL", where its replay starts
    int flag = 0;           // scenes: the PersistentFlagBits bit that unlocks it
    int variantCount = 0;
    int seenCount = 0;
    GalleryItemStatus status = GalleryItemStatus::kAbsent;
};

// `GallerySet`: items[n - 1] is item n.
struct GallerySet {
    std::string gra;  // its own sheets "base,selected,hover"; empty = the page's
    std::array<GalleryItem, kGalleryItemMax> items;
};

// A label with its code: a character's body or face, or a background choice
// (label and picture).
struct CharacterViewerEntry {
    std::string label;
    std::string code;
};

struct GalleryCharacter {
    std::string label;
    std::string prefix;  // sprite name prefix
    std::vector<CharacterViewerEntry> bodies;
    std::vector<CharacterViewerEntry> faces;
};

// The character viewer's keys of a TYPE 4 page. Those marked "each opening"
// start afresh at every opening; the rest keep the value of the page read
// before.
struct CharacterViewerLayout {
    std::vector<CharacterViewerEntry> backgrounds;  // GRA on a TYPE 4 page
    std::vector<GalleryCharacter> characters;       // CHARA; sets add BODY, FACE, CONDITION
    std::array<int, 4> axisCharacters{};  // AXIS_BTN then CHARA: the first choice of axes 1 to 3
    int panelX = 0;                       // CHR_PANEL
    int panelY = 0;
    int textOffset = 0;                   // CHR_TXT_OFS
    bool darkDefined = false;             // CHR_DARK (each opening)
    std::uint8_t darkRed = 0;
    std::uint8_t darkGreen = 0;
    std::uint8_t darkBlue = 0;
    std::uint8_t darkAlpha = 0;
    bool axisMode = false;                // AXIS_BTN given (each opening)
    std::array<int, 3> axisX{};           // AXIS_BTN x1, x2, x3, y, w, h
    int axisY = 0;
    int axisWidth = 0;
    int axisHeight = 0;
    int scroll = 0;                       // SCROLL (each opening)
    std::array<int, 4> fix{};             // CHR_FIX per row (each opening)
    GalleryRect textWindow;               // TEXTWIN (each opening)
    std::array<int, 4> rowY{};            // SEL_Y
    int rowHeight = 0;
    int leftArrowX = 0;                   // SEL_X
    int plateX = 0;
    int rightArrowX = 0;
    int arrowWidth = 0;
};

// `GalleryPage`: what the definition says about the open page, with the
// common section's page tabs and tracks. Values the opening does not reset
// keep those of the page read before.
struct GalleryPage {
    int number = 0;
    int type = kGalleryPictures;
    std::string gra;  // the page's sheets "base,selected,hover"
    std::array<GalleryPoint, kGalleryItemMax> itemPositions;
    int itemSlots = 0;  // the highest item position given
    std::string plate;   // PLATE, over Locked items
    std::string plate2;  // PLATE2, over Partial items
    int setCount = 0;
    int music = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    std::array<GalleryRect, kGalleryButtonSlots> buttons;
    std::array<GalleryRect, kGalleryPageTabCount> pageTabs;
    std::array<GalleryRect, kGallerySetTabCount> setTabs;
    int captionX = 0;
    int captionY = 0;
    int captionFontSize = 0;
    std::string perNum = "100";  // "100": percent pictures, else a digit strip
    int perPosX = 0;
    int perPosY = 0;
    int perMPosX = -1;
    int perMPosY = -1;
    int sabunType = 0;
    int sabunFontSize = 0;
    std::string sabunFont;
    int sabunDx = 0;
    int sabunDy = 0;
    int loop = 0;
    int fadeType = 0;
    int firstVariantField = 0;  // `FirstVariantField`
    // The common section's music selector.
    bool hasTracks = false;
    int tracksX = 0;
    int tracksY = 0;
    std::vector<std::string> trackPictures;  // track t is trackPictures[t - 1]
    std::array<bool, kGalleryTrackMax + 1> trackLocked{};  // by track number
    std::array<GallerySet, kGallerySetMax> sets;
    int total = 0;
    int seenTotal = 0;
    CharacterViewerLayout viewer;
};

// `GalleryPictureRegistry`: registry number = position = seen-flag bit.
struct GalleryPictureRegistry {
    std::vector<std::string> names;
};

GalleryPictureRegistry& GetGalleryPictureRegistry();

// `BuildGalleryPictureRegistry`: reads "_VIEW" once at start-up.
void BuildGalleryPictureRegistry();
// The same from the definition's lines (the tables' string pool).
void BuildGalleryPictureRegistryFromLines(const std::vector<std::string>& lines);

// `MarkPictureSeen`: sets the seen flag of a registered picture and the
// "some picture seen" flag; an unregistered name changes nothing.
void MarkPictureSeen(std::string_view name);

// `OpenAllGalleryEntries` (FULLOPEN): every picture seen, every scene
// unlocked.
void OpenAllGalleryEntries();
void OpenAllGalleryEntriesFromLines(const std::vector<std::string>& lines);

// Registry number of the first entry named name (letter case ignored); -1
// when it is not registered.
int FindGalleryPicture(std::string_view name);

// The seen test of the pages and the picture viewer: registered and its
// seen flag set.
bool IsGalleryPictureSeen(std::string_view name);

// A variant field with the first of each `ViewerMarker` removed, in the
// order "↑", "↓", "→", "←", "○", "◎", "□".
std::string RemoveViewerMarkers(std::string_view field);

// The definition's lines: the compiled table's string pool, or the lines of
// its source in a folder of sources, as the compiler keeps them. Read as
// text, never into the sub-script slot, so a running CALL2 sub-script goes
// on. False when the game has no such table.
bool ReadGalleryDefinitionLines(std::string_view name, std::vector<std::string>& lines);

// Reads the common section, the page header and its set blocks into the
// page, after resetting the values each opening starts afresh with. False
// when the common section or the page is missing.
bool ReadGalleryPage(const std::vector<std::string>& lines, int pageNumber, GalleryPage& page);

// Registers FULLOPEN and GRA_ENTRY.
void RegisterGalleryDefinition();

}  // namespace tsuzuri
