// The font atlas: the message font rendered once into a grey body map and a
// soft outline map per character, kept in the cache file _FONTSET.TRN;
// glyphs at other sizes rendered on demand; the 83 shared hiragana glyph
// pictures; and the routines that draw strings into soft images.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/configuration.h"
#include "kit/files.h"

namespace tsuzuri {

inline constexpr int kFontAtlasCellCount = 9264;
inline constexpr std::string_view kFontCacheFile = "_FONTSET.TRN";
inline constexpr int kFontCacheHeaderSize = 128;
inline constexpr int kFontCacheNameLength = 120;
// The largest size an on-demand glyph is rendered at; larger requests are
// drawn at this size. The window's largest enlargement ([F 3]) is three
// times the largest message font.
inline constexpr int kMaxGlyphSize = 3 * kMaxMessageFontSize;

// The bytes of the atlas: either held in memory (a build) or a mapping of
// the cache file, so a start with the cache reads only the pages of the
// glyphs it draws instead of the whole file. Writes to a mapping stay in
// this process. A copy always holds its own bytes.
class AtlasCells {
public:
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    AtlasCells() = default;
    AtlasCells(const AtlasCells& other) : owned_(other.begin(), other.end()) {}
    AtlasCells(AtlasCells&& other) noexcept { Take(other); }
    AtlasCells& operator=(const AtlasCells& other);
    AtlasCells& operator=(AtlasCells&& other) noexcept;
    ~AtlasCells() { Release(); }

    // count bytes of value, held in memory (zeroes as pages the system
    // hands out when first touched, so a blank atlas costs nothing until
    // its cells are drawn).
    void assign(std::size_t count, std::uint8_t value);
    // Keeps the first bytes, held in memory; new ones are 0.
    void resize(std::size_t count);
    // The cells are the mapping's bytes from offset on (count of them; the
    // mapping must hold them); the mapping is released with the cells.
    void Adopt(kit::FileMapping mapping, std::size_t offset, std::size_t count);
    bool IsMapped() const { return mapping_.base != nullptr; }

    std::uint8_t* data() {
        return mapped_ != nullptr ? mapped_ : blank_.base != nullptr ? static_cast<std::uint8_t*>(blank_.base) : owned_.data();
    }
    const std::uint8_t* data() const { return const_cast<AtlasCells*>(this)->data(); }
    std::size_t size() const { return mapped_ != nullptr ? mappedCount_ : blank_.base != nullptr ? blank_.size : owned_.size(); }
    bool empty() const { return size() == 0; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    operator std::vector<std::uint8_t>() const { return {begin(), end()}; }
    friend bool operator==(const AtlasCells& a, const std::vector<std::uint8_t>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void Release();
    void Take(AtlasCells& other);

    std::vector<std::uint8_t> owned_;
    kit::FileMapping blank_;  // zeroed pages, instead of owned_
    kit::FileMapping mapping_;
    std::uint8_t* mapped_ = nullptr;
    std::size_t mappedCount_ = 0;
};

// One block of cells in code order; a cell is the body map (cell width x
// cell height bytes, row by row) followed by the outline map.
struct FontAtlas {
    int cellWidth = 0;
    int cellHeight = 0;
    int bytesPerGlyph = 0;
    AtlasCells cells;

    const std::uint8_t* Body(int cell) const { return cells.data() + static_cast<std::size_t>(cell) * bytesPerGlyph; }
    const std::uint8_t* Outline(int cell) const { return Body(cell) + bytesPerGlyph / 2; }
};
FontAtlas& GetFontAtlas();

// Cell of a character code (one byte, or lead x 256 + trail); -1 when the
// code has none.
int FontAtlasCellIndex(int code);

// The glyph that RenderGlyph renders at a size above 0: two maps of
// width x height bytes, row by row.
struct EnlargedGlyph {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> outline;
};
const EnlargedGlyph& GetEnlargedGlyph();

// The picture characters (GAIJI) of the system definitions: every two bytes
// of text name a double-byte character drawn from images[k / 2] (a soft
// image; -1 when its picture is missing, and the font draws the character).
struct GaijiTable {
    std::string text;
    std::vector<int> images;
};
GaijiTable& GetGaijiTable();

// The first 128 bytes of _FONTSET.TRN. The six bytes after the face name
// record what else the cells depend on: flags, a layout version, and a
// CRC-32 of the vertical adjustment, the font file and the picture glyphs.
// The cells follow, then a CRC-32 of each cell and one of the header and
// those sums (a file of an older layout is simply built again).
struct FontSetHeader {
    int cellWidth = 0;
    int cellHeight = 0;
    std::array<std::uint8_t, kFontCacheNameLength> faceName{};
    std::uint8_t flags = 0;    // bit 0 bold, bit 1 plain text output, bit 2 heart glyph
    std::uint8_t version = 0;
    std::uint32_t dependencies = 0;
};
inline constexpr std::uint8_t kFontSetVersion = 2;
std::array<std::uint8_t, kFontCacheHeaderSize> SerializeFontSetHeader(const FontSetHeader& header);
// False when fewer than 128 bytes are given.
bool ParseFontSetHeader(std::span<const std::uint8_t> bytes, FontSetHeader& header);
// The header the current FontSettings (and picture glyphs) make.
FontSetHeader CurrentFontSetHeader();
// Cell size and face (compared as strings of at most 120 bytes) as the
// header always held them, and the dependency bytes.
bool FontSetHeadersMatch(const FontSetHeader& stored, const FontSetHeader& current);

// The cache file in the user's cache folder, used when the data folder
// cannot be written (an engine path; empty when there is none).
std::string FallbackFontCachePath();

// Sizes the glyph work buffers for the largest glyph.
void PrepareGlyphRendering();
// Fills the atlas from the cache file (the data folder's, then the user
// cache folder's) when one matches the font settings and is whole; false
// when none does.
bool ReadFontAtlasCache();
// Writes the registry's font values, renders every cell and writes the cache
// file; the atlas in memory serves whether or not the file is written.
void BuildFontAtlas();
// The atlas into the data folder's cache file, else into the user cache
// folder's; each written whole or not at all. False when neither was.
bool WriteFontAtlasCache();
// Removes the temporary files that a cache write stopped half-way (a kill,
// a power cut) left in the data folder and the user cache folder.
void RemoveFontCacheLeftovers();
// The rendering step of BuildFontAtlas on threadCount threads (0: one per
// core), into a fresh atlas.
void RenderFontAtlasCells(int threadCount);

// A start without a cache file: the registry's font values are written and
// an empty atlas is made whose cells are rendered when first drawn, so the
// first frame waits only for its own characters. AdvanceFontAtlasBuild,
// called once a frame has been shown, renders the rest on a thread of its
// own, writes the cache file and then reads the atlas back from it. A thread
// that stops on an error is reported once (standard error and the error
// log); its build ends there, and the cells it left are still rendered when
// first drawn, with no cache file written.
void BeginFontAtlasBuild();
void AdvanceFontAtlasBuild();
// True from BeginFontAtlasBuild until the build ends (done, stopped, or its
// thread failed).
bool FontAtlasBuildRunning();
// Renders every cell still missing and ends the build as AdvanceFontAtlasBuild
// does once it is done (the cache file written and read back), or once its
// thread failed.
void FinishFontAtlasBuild();
// Ends the build at once; cells not yet rendered stay empty, so only for an
// atlas about to be rebuilt or dropped (the exit, a new font).
void StopFontAtlasBuild();
// Renders the character's cell when a build has not rendered it yet, and
// checks a cell read from the cache file against its sum (a damaged one
// starts a build, as at a start without the file); every reader of a cell
// calls it first and takes the cell's address after it.
void EnsureFontAtlasCell(int code);

// Test hook: the next render of the code throws, as a render that runs out
// of memory would: on the calling thread, or with onBuildThread on the
// background build's thread; -1 switches it off.
void SetGlyphRenderFailureForTest(int code, bool onBuildThread = false);
// Test hooks: the build thread, once it has rendered that many cells, waits
// for a stop request (-1: never); and how many cells the thread of the
// latest build rendered.
void HoldFontAtlasBuildForTest(int cells);
int FontAtlasBuildThreadRenders();

// size 0: renders into the character's atlas cell; size > 0: into the
// enlarged glyph, (size + 12) x (size + 20).
void RenderGlyph(int code, int size);
// 3 x 3 blur of a width x height map; the border of the target is not
// written.
void BlurGlyphMap(const std::uint8_t* source, std::uint8_t* target, int width, int gain, int height);

// mode 0 at start-up, 1 graphs only (graph re-creation), 2 after the atlas
// was rebuilt.
void BuildHiraganaGlyphs(int mode);
inline constexpr int kHiraganaGlyphCount = 83;
inline constexpr int kFirstHiraganaCode = 0x829F;
struct HiraganaGlyphs {
    std::array<int, kHiraganaGlyphCount> softImages;
    std::array<int, kHiraganaGlyphCount> graphs;
    HiraganaGlyphs() {
        softImages.fill(-1);
        graphs.fill(-1);
    }
};
const HiraganaGlyphs& GetHiraganaGlyphs();

// Drawing into 32-bit soft images cleared to transparent: each glyph pixel
// is OR-ed with (body x 0x010101 AND colour) + (outline << 24).
void DrawGlyphToSoftImage(int code, std::uint32_t colour, int x, int image, int y);
void DrawSizedGlyphToSoftImage(int code, std::uint32_t colour, int x, int size, int image, int y);
// Strings: character k at x + pitch x column / 2, a double-byte character
// taking two columns; cut where the image ends.
void DrawTextToSoftImage(std::string_view text, int x, int y, int image, int pitch);
void DrawTextToSoftImageColored(std::string_view text, int x, int y, std::uint32_t colour, int image, int pitch);
void DrawSizedTextToSoftImage(std::string_view text, int x, int y, int image, std::uint32_t colour, int size,
                              int pitch);
// Centred by its visible characters; [C rgb] tags change the colour, other
// tags draw nothing. Nothing is drawn when the text is wider than the image.
void DrawCenteredTaggedText(std::string_view text, int y, int pitch, int image, std::uint32_t colour);
// Bytes of the characters that show (every byte of a double-byte character,
// single bytes outside brackets).
int MeasureVisibleTextLength(std::string_view text);

}  // namespace tsuzuri
