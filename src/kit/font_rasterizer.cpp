/*
 * Finds fonts through fontconfig and renders their glyphs with FreeType as grey coverage bitmaps.
 * Fontconfig's configuration is loaded once, either on a thread started by
 * StartReadingFontConfiguration or by the first lookup, and every lookup joins that thread before
 * it reads the configuration. OpenFamily turns a family name into a file and face index. When the
 * matched face lacks a kana and a kanji, it falls back to the preferred face that has them.
 * OpenFile maps the file into memory that is shared by every rasterizer opening the same path.
 * Sizes, metrics and glyph rendering then act on the one open face, whose FreeType face is
 * released before its mapped bytes.
 */
#include "kit/font_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "kit/sjis.h"
#include "kit/system.h"

namespace kit {

namespace {

// One FreeType library for the process, made on first use. When initialisation fails it stays
// null, and every OpenFile then returns false.
FT_Library SharedLibrary() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// fontconfig's configuration, loaded once and given back at exit so leak
// checkers see a clean end.
struct ConfigHolder {
    // Loading happens when the holder is constructed, so whichever thread first calls LoadedConfig
    // pays for it. A null config makes every lookup come back empty.
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~ConfigHolder() {
        if (config) FcConfigDestroy(config);
        FcFini();
    }
};

FcConfig* LoadedConfig() {
    // Constructed once even if the reader thread and a lookup reach this line together, because
    // C++ guarantees a single initialisation of a function-local static.
    static ConfigHolder holder;
    return holder.config;
}

// The reading started at start-up, waited for by the first lookup and at
// exit.
struct ConfigReader {
    std::mutex lock;
    std::thread thread;
    bool started = false;
    // Joining under the lock lets concurrent lookups wait on the same thread while only one of
    // them joins it. Once joined, the thread is no longer joinable and later calls return at once.
    void Join() {
        std::lock_guard<std::mutex> guard(lock);
        if (thread.joinable()) thread.join();
    }
    // A std::thread that is still joinable when destroyed ends the program, so the reader is
    // joined at exit too.
    ~ConfigReader() { Join(); }
};

ConfigReader& Reader() {
    static ConfigReader reader;
    return reader;
}

// Every fontconfig lookup goes through here. After the join the configuration is either already
// loaded or gets loaded now on the calling thread.
FcConfig* SharedConfig() {
    Reader().Join();
    return LoadedConfig();
}

// fontconfig's best match for family with language ja; empty path when none.
struct FontMatch {
    std::string path;
    // Index of the face within a collection file; handed to OpenFile as faceIndex.
    int index = 0;
    std::string family;  // every family name the matched face carries, '\n'-separated
};

// A query for the family (the default sans face when empty), optionally
// preferring Japanese, with fontconfig's substitutions applied.
FcPattern* FamilyPattern(FcConfig* config, std::string_view utf8Family, bool japanese) {
    FcPattern* pattern = FcPatternCreate();
    std::string family(utf8Family.empty() ? std::string_view("sans-serif") : utf8Family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // The configuration's substitutions and then the defaults are applied before matching, as
    // fontconfig's match and sort expect of a query pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

FontMatch MatchFamily(std::string_view utf8Family) {
    // Serialises callers of this function only; MatchCoveringFace has a lock of its own.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    FontMatch result;
    FcConfig* config = SharedConfig();
    if (!config) return result;
    FcPattern* pattern = FamilyPattern(config, utf8Family, true);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
        FcChar8* name = nullptr;
        // A face can carry several family names. Each is appended with a trailing '\n', e.g.
        // "A\nB\n", so IsFamilyInstalled can test every one.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            result.family += reinterpret_cast<const char*>(name);
            result.family += '\n';
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

// A kana and a common kanji: a face without them shows no Japanese text.
constexpr FcChar32 kJapaneseProbes[] = {0x3042, 0x6F22};

// The face fontconfig likes best for the family among those that have the
// probe characters, whatever language they claim; empty when none has.
FontMatch MatchCoveringFace(std::string_view utf8Family) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    FontMatch result;
    FcConfig* config = SharedConfig();
    if (!config) return result;
    FcPattern* pattern = FamilyPattern(config, utf8Family, false);
    FcResult res = FcResultNoMatch;
    // FcFalse keeps the sort untrimmed, so faces that add no characters beyond those ranked before
    // them are still listed in preference order.
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &res);
    // The loop stops at the first face that passes, because the condition checks that result.path
    // is still empty.
    for (int f = 0; sorted && f < sorted->nfont && result.path.empty(); ++f) {
        FcPattern* font = sorted->fonts[f];
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) continue;
        bool covers = true;
        // A face counts only when it has both probe characters.
        for (FcChar32 probe : kJapaneseProbes) covers = covers && FcCharSetHasChar(chars, probe);
        FcChar8* file = nullptr;
        if (!covers || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        result.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return result;
}

// Set by the first report and never cleared; JapaneseFontMissing reads it.
std::atomic<bool> g_japaneseFontMissing{false};

// Said once per run, however many faces are asked for: every text drawer
// opens its own.
void ReportMissingJapaneseFont() {
    // exchange returns the previous value, so only the first caller logs, even when several
    // threads race here.
    if (g_japaneseFontMissing.exchange(true)) return;
    LogToStderr("no Japanese font found: Japanese text cannot be shown; install a package such as "
                "fonts-ipafont-gothic");
}

// FreeType metrics are 26.6 fixed point. Adding half a pixel (32) before dropping the 6 fraction
// bits rounds to nearest: 1000 (15.625 px) gives 1032 >> 6 = 16.
int RoundToPixels(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// A font file's bytes, mapped once and shared by every face opened from it:
// the atlas build opens one face per thread, and a mapping of its own for
// each would count the file's pages in resident memory once per thread.
struct FontFileBytes {
    void* base = nullptr;
    std::size_t size = 0;
    ~FontFileBytes() {
        if (base != nullptr) ::munmap(base, size);
    }
};

// The cache holds weak pointers keyed by path. A mapping still in use is handed out again. Once
// every face using it has closed, lock() fails and the file is mapped afresh.
std::shared_ptr<FontFileBytes> MapFontFile(const std::string& hostPath) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<FontFileBytes>> open;
    std::lock_guard<std::mutex> guard(lock);
    if (auto known = open[hostPath].lock()) return known;
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* base = MAP_FAILED;
    // Only regular, non-empty files are mapped, read-only and private. In every other case base
    // keeps MAP_FAILED.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        base = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return nullptr;
    auto bytes = std::make_shared<FontFileBytes>();
    bytes->base = base;
    bytes->size = static_cast<std::size_t>(st.st_size);
    open[hostPath] = bytes;
    return bytes;
}

}  // namespace

// FT_New_Memory_Face reads the caller's buffer rather than copying it, so bytes must stay alive
// until FT_Done_Face has run on ft.
struct FontRasterizer::Face {
    FT_Face ft = nullptr;
    std::shared_ptr<FontFileBytes> bytes;  // outlives ft
};

FontRasterizer::FontRasterizer() = default;

FontRasterizer::~FontRasterizer() {
    if (face_) {
        if (face_->ft) FT_Done_Face(face_->ft);
        delete face_;
    }
}

// Any open face is closed first, so a failed open leaves the rasterizer closed with an empty path.
bool FontRasterizer::OpenFile(const std::string& hostPath, int faceIndex) {
    if (face_) {
        if (face_->ft) FT_Done_Face(face_->ft);
        delete face_;
        face_ = nullptr;
        path_.clear();
    }
    FT_Library lib = SharedLibrary();
    if (!lib || hostPath.empty()) return false;
    std::shared_ptr<FontFileBytes> bytes = MapFontFile(hostPath);
    if (!bytes) return false;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(bytes->base), static_cast<FT_Long>(bytes->size), faceIndex,
                           &ft) != 0)
        return false;
    // A failure to pick the Unicode charmap is tolerated when FreeType already chose a charmap
    // itself. Only a face with no charmap at all is rejected.
    if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && !ft->charmap) {
        FT_Done_Face(ft);
        return false;
    }
    face_ = new Face{ft, std::move(bytes)};
    path_ = hostPath;
    faceIndex_ = faceIndex;
    // A new FreeType face has no size set, so the remembered pixel size is applied again before
    // metrics or rendering read it.
    SetPixelSize(pixelSize_);
    return true;
}

bool FontRasterizer::OpenFamily(std::string_view utf8Family) {
    // A family that is not installed (the Windows faces games name) falls
    // back to the Japanese face of its kind: mincho names to serif, the
    // rest to sans.
    std::string_view family = utf8Family;
    // The engine keeps names with composed kana; a family that spells its
    // kana with combining marks is still the one asked for.
    const std::string decomposed = DecomposeKanaMarks(utf8Family);
    // The decomposed spelling is tried only when the name as given is not installed, so an exact
    // match keeps priority.
    if (!family.empty() && decomposed != family && !IsFamilyInstalled(family) && IsFamilyInstalled(decomposed))
        family = decomposed;
    if (!family.empty() && !IsFamilyInstalled(family)) {
        bool mincho = family.find("明朝") != std::string_view::npos || family.find("Mincho") != std::string_view::npos ||
                      family.find("mincho") != std::string_view::npos;
        family = mincho ? "serif" : "sans-serif";
    }
    FontMatch m = MatchFamily(family);
    // The result is ignored. A failed open leaves no face, CoversJapanese then returns false, and
    // so the covering search runs.
    OpenFile(m.path, m.index);
    // fontconfig's best match may have no Japanese at all (the language is
    // only a preference); any face with the characters does better.
    if (!CoversJapanese()) {
        FontMatch covering = MatchCoveringFace(family);
        // OpenFile closed the first match before trying the covering face. If that attempt fails,
        // nothing is open and the first match is reopened. An empty covering path leaves the first
        // match open untouched.
        if (covering.path.empty() || !OpenFile(covering.path, covering.index)) {
            ReportMissingJapaneseFont();
            if (!IsOpen()) OpenFile(m.path, m.index);
        }
    }
    return IsOpen();
}

// FT_Get_Char_Index returns 0, the missing-glyph index, for a character the face's charmap lacks.
bool FontRasterizer::CoversJapanese() const {
    if (!IsOpen()) return false;
    for (FcChar32 probe : kJapaneseProbes)
        if (FT_Get_Char_Index(face_->ft, probe) == 0) return false;
    return true;
}

bool FontRasterizer::HasGlyph(char32_t codePoint) const {
    // Index 0 is the missing-glyph box, so a character that only gets that box counts as absent.
    return IsOpen() && FT_Get_Char_Index(face_->ft, codePoint) != 0;
}

bool JapaneseFontMissing() { return g_japaneseFontMissing.load(); }

void StartReadingFontConfiguration() {
    ConfigReader& reader = Reader();
    std::lock_guard<std::mutex> guard(reader.lock);
    if (reader.started) return;
    reader.started = true;
    try {
        // The lambda only forces LoadedConfig. If the thread cannot be created, started stays
        // true, so later calls do not retry.
        reader.thread = std::thread([] { LoadedConfig(); });
    } catch (const std::system_error&) {
        // Without a thread the first lookup reads it, as it always could.
    }
}

// FcFontList returns the faces whose language set contains ja, with only their family names and
// those names' languages. Each face contributes one name, and the std::set sorts the names and
// drops duplicates.
std::vector<std::string> FontRasterizer::ListJapaneseFamilies() {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::set<std::string> names;
    FcConfig* config = SharedConfig();
    if (!config) return {};
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int f = 0; f < set->nfont; ++f) {
            FcPattern* font = set->fonts[f];
            std::string first, japanese;
            FcChar8* name = nullptr;
            for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                if (i == 0) first = reinterpret_cast<const char*>(name);
                FcChar8* lang = nullptr;
                // FAMILYLANG entry i tags FAMILY entry i. The first name tagged ja wins, and the
                // first name of all is the fallback.
                if (japanese.empty() && FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
                    std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
                    japanese = reinterpret_cast<const char*>(name);
            }
            const std::string& chosen = japanese.empty() ? first : japanese;
            if (!chosen.empty()) names.insert(chosen);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
}

// Walks the '\n'-separated names of the best match. For "A\nB\n" it compares "A", then "B", and
// stops at start 4. Each comparison covers the whole name, so a prefix never counts.
bool FontRasterizer::IsFamilyInstalled(std::string_view utf8Family) {
    if (utf8Family.empty()) return false;
    FontMatch m = MatchFamily(utf8Family);
    std::string wanted(utf8Family);
    std::size_t start = 0;
    while (start < m.family.size()) {
        std::size_t end = m.family.find('\n', start);
        if (m.family.compare(start, end - start, wanted) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool FontRasterizer::IsOpen() const { return face_ && face_->ft; }

bool FontRasterizer::SetPixelSize(int pixels) {
    // The clamped size is stored even without a face, so a later OpenFile applies it. For example,
    // 0 becomes 1 and 1000 becomes 512.
    pixelSize_ = std::clamp(pixels, 1, 512);
    if (!IsOpen()) return false;
    return FT_Set_Pixel_Sizes(face_->ft, 0, static_cast<FT_UInt>(pixelSize_)) == 0;
}

int FontRasterizer::PointsToPixels(int points) {
    // Rounded as the Windows MulDiv rounds: half away from zero.
    long long scaled = static_cast<long long>(points) * 96;
    // Scales by 96/72 with half of 72 added before the division. 11 points gives 1056 + 36 = 1092,
    // and 1092 / 72 = 15 (14.67 rounded). 12 points gives exactly 16. long long keeps points * 96
    // from overflowing an int.
    return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

bool FontRasterizer::SetPointSize(int points) { return SetPixelSize(PointsToPixels(points)); }

int FontRasterizer::Ascent() const {
    // Without a face the metrics are estimated from the pixel size. At 16 px: ascent 14, descent
    // 2, line height 16.
    if (!IsOpen()) return pixelSize_ * 7 / 8;
    return RoundToPixels(face_->ft->size->metrics.ascender);
}

int FontRasterizer::Descent() const {
    if (!IsOpen()) return pixelSize_ / 8;
    // FreeType's descender is negative below the baseline and is negated here.
    return -RoundToPixels(face_->ft->size->metrics.descender);
}

int FontRasterizer::LineHeight() const {
    if (!IsOpen()) return pixelSize_;
    return RoundToPixels(face_->ft->size->metrics.height);
}

bool FontRasterizer::RenderGlyph(char32_t codePoint, GlyphBitmap& out) {
    // Resetting out first means every early return hands back an empty, zero-advance glyph.
    out = GlyphBitmap{};
    if (!IsOpen()) return false;
    FT_Face ft = face_->ft;
    FT_UInt index = FT_Get_Char_Index(ft, codePoint);
    // A load or render failure still returns true; only the lack of a face returns false.
    if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return true;
    // Only outline glyphs are emboldened; glyphs loaded as bitmaps are drawn as they are.
    if (bold_ && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return true;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    out.advance = RoundToPixels(ft->glyph->advance.x);
    // The advance is already set, so a space or a glyph in another pixel mode still moves the pen,
    // with an empty box.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.rows == 0 || bm.width == 0) return true;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.pitch = out.width;
    out.left = ft->glyph->bitmap_left;
    out.top = ft->glyph->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch means the buffer starts at the bottom row, so row y is read h-1-y rows
        // in. Either way the copy is stored top row first, with packed rows.
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch
                                                 : bm.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - y) * -bm.pitch;
        std::memcpy(&out.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.pitch)], row,
                    static_cast<std::size_t>(out.width));
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the count of continuation bytes: 0xxxxxxx → 0, 110xxxxx → 1,
        // 1110xxxx → 2, 11110xxx → 3. Any other lead byte, including a stray continuation byte,
        // gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // 0x3F >> extra keeps the lead byte's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= s.size()) {
                ok = false;
                break;
            }
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // A truncated or broken sequence yields one U+FFFD and decoding resumes at the next
            // byte. Any continuation bytes that follow are then read as lead bytes and each yields
            // U+FFFD.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace kit
