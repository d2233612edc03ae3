#include "presentation/font_atlas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "core/engine_state.h"
#include "core/entries/driver_entries.h"
#include "core/game_config.h"
#include "core/script_variables.h"
#include "data/heart_picture.h"
#include "kit/crc32.h"
#include "kit/files.h"
#include "kit/font_rasterizer.h"
#include "kit/glyph_canvas.h"
#include "kit/graph.h"
#include "kit/registry.h"
#include "kit/sjis.h"
#include "kit/soft_image.h"
#include "kit/system.h"
#include "presentation/background_layer.h"

namespace tsuzuri {

namespace {

constexpr int kSingleByteCells = 192;
constexpr int kTrailCount = 189;  // 0x40 to 0xFC
constexpr int kHeartCode = 0x819F;
constexpr int kFullWidthSpace = 0x8140;
constexpr std::uint8_t kFlagBold = 1;
constexpr std::uint8_t kFlagPlain = 2;
constexpr std::uint8_t kFlagHeart = 4;
constexpr int kMaxBuildThreads = 8;

// A picture character's picture as grey levels (the blue bytes), copied
// from its soft image before rendering so worker threads never touch the
// kit's picture store.
struct PictureGlyph {
    int code = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> blue;
};

// What a glyph looks like, fixed for one build or one on-demand render.
struct GlyphStyle {
    int size = 1;
    int yAdjust = 0;
    bool plain = false;
    bool bold = false;
    bool meiryo = false;
    bool heart = false;
    std::string face;
    std::vector<PictureGlyph> pictures;
    // A copy, so a build thread never reads the program's own picture.
    std::shared_ptr<const HeartPicture> heartPicture;
};

// One thread's face and buffers: FreeType faces are not shared between
// threads.
struct GlyphWork {
    kit::FontRasterizer raster;
    std::string face;
    bool bold = false;
    bool opened = false;
    int points = -1;
    kit::GlyphBitmap bitmap;
    std::vector<std::uint8_t> plane;
    std::vector<std::uint8_t> blur;

    void Open(const std::string& sjisFace, bool withBold) {
        if (opened && face == sjisFace && bold == withBold) return;
        raster.OpenFamily(kit::Cp932ToUtf8Lossy(sjisFace));
        raster.SetBold(withBold);
        face = sjisFace;
        bold = withBold;
        opened = true;
        points = -1;
    }
    // The same face as another work's, without asking fontconfig again.
    void OpenLike(const GlyphWork& other) {
        raster.OpenFile(other.raster.FilePath(), other.raster.FaceIndex());
        raster.SetBold(other.bold);
        face = other.face;
        bold = other.bold;
        opened = true;
        points = -1;
    }
    void SetPoints(int p) {
        if (p == points) return;
        raster.SetPointSize(p);
        points = p;
    }
};

struct GlyphTarget {
    std::uint8_t* body = nullptr;
    std::uint8_t* outline = nullptr;
    int width = 0;
    int height = 0;
    int columnShift = 0;
};

FontAtlas g_atlas;
EnlargedGlyph g_enlarged;
GaijiTable g_gaiji;
HiraganaGlyphs g_hiragana;

// The sums of a cache file's cells while the atlas is that file's mapping.
struct CellCheck {
    const std::uint8_t* cells = nullptr;  // the atlas the sums belong to
    const std::uint8_t* sums = nullptr;
    std::vector<std::uint8_t> checked;
    bool dataFolderFile = false;  // the atlas is the data folder's file, not the user cache folder's copy
};
CellCheck g_cellCheck;

GlyphWork& MainWork() {
    static GlyphWork work;
    return work;
}

const std::string& MeiryoFace() {
    static const std::string face = kit::Sj("メイリオ");
    return face;
}

// The code point of a Shift-JIS code; 0 when it names no character.
char32_t CodePointOf(int code) {
    std::string bytes;
    if (code > 0xFF) bytes += static_cast<char>((code >> 8) & 0xFF);
    bytes += static_cast<char>(code & 0xFF);
    std::string utf8;
    if (!kit::Cp932ToUtf8(bytes, utf8)) return 0;
    std::u32string points = kit::DecodeUtf8(utf8);
    return points.size() == 1 ? points[0] : 0;
}

// onlyCode: the one character about to be rendered, or -1 for all.
std::vector<PictureGlyph> SnapshotPictureGlyphs(int onlyCode) {
    std::vector<PictureGlyph> out;
    const GaijiTable& table = g_gaiji;
    for (std::size_t k = 0; k + 1 < table.text.size(); k += 2) {
        PictureGlyph p;
        p.code = static_cast<std::uint8_t>(table.text[k]) * 256 + static_cast<std::uint8_t>(table.text[k + 1]);
        if (onlyCode >= 0 && p.code != onlyCode) continue;
        const int image = k / 2 < table.images.size() ? table.images[k / 2] : -1;
        kit::SoftImageView view = kit::GetSoftImageView(image);
        if (view.bytes != nullptr && view.width > 0 && view.height > 0) {
            p.width = view.width;
            p.height = view.height;
            p.blue.resize(static_cast<std::size_t>(p.width) * p.height);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    p.blue[static_cast<std::size_t>(y) * p.width + x] =
                        view.bytes[static_cast<std::ptrdiff_t>(y) * view.pitch + static_cast<std::ptrdiff_t>(x) * view.bytesPerPixel];
        }
        out.push_back(std::move(p));
    }
    return out;
}

GlyphStyle CurrentStyle(int onlyCode = -1) {
    const FontSettings& font = GetConfigurationState().fontSettings;
    const GameConfig& config = GetGameConfig();
    GlyphStyle style;
    style.size = std::clamp(font.size, 1, kMaxMessageFontSize);
    style.yAdjust = font.yAdjust;
    style.plain = font.primitive != 0;
    style.bold = font.bold != 0;
    style.face = font.faceName;
    style.meiryo = font.faceName == MeiryoFace();
    style.heart = config.Cell(kCellHeartOn) != 0 && config.Cell(kCellHeartLoaded) != 0 && GetHeartPicture().width > 0;
    style.pictures = SnapshotPictureGlyphs(onlyCode);
    if (style.heart) {
        static std::shared_ptr<const HeartPicture> copy;
        if (copy == nullptr) copy = std::make_shared<const HeartPicture>(GetHeartPicture());
        style.heartPicture = copy;
    }
    return style;
}

// The picture glyph for the code: the last entry naming it, when its
// picture is there.
const PictureGlyph* FindPictureGlyph(const GlyphStyle& style, int code) {
    const PictureGlyph* found = nullptr;
    for (const PictureGlyph& p : style.pictures)
        if (p.code == code) found = &p;
    return found != nullptr && !found->blue.empty() ? found : nullptr;
}

// The box of a glyph before it is copied into its maps: 8-bit levels, row
// by row. outlineLevels: the 65 grey levels (0 to 64) that outline glyphs
// have always been kept in, which the copy spreads over 0 to 255; other
// sources (pictures, plain text output) are already 0 to 255.
struct GlyphBox {
    const std::uint8_t* levels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool outlineLevels = false;
};

void ResamplePicture(const PictureGlyph& p, GlyphWork& work, GlyphBox& box) {
    work.plane.assign(static_cast<std::size_t>(box.width) * box.height, 0);
    for (int i = 0; i < box.height; ++i)
        for (int j = 0; j < box.width; ++j) {
            const int sy = p.height * i / box.height, sx = p.width * j / box.width;
            work.plane[static_cast<std::size_t>(i) * box.width + j] = p.blue[static_cast<std::size_t>(sy) * p.width + sx];
        }
    box.levels = work.plane.data();
    box.pitch = box.width;
}

// The heart picture's top-left 64 x 64 pixels, resampled into the box in
// tenths of a source pixel; the picture clamps the neighbour one past it.
void ResampleHeart(const HeartPicture& heart, GlyphWork& work, GlyphBox& box) {
    work.plane.assign(static_cast<std::size_t>(box.width) * box.height, 0);
    for (int i = 0; i < box.height; ++i)
        for (int j = 0; j < box.width; ++j) {
            const int sy = i * 640 / box.height, sx = j * 640 / box.width;
            const int fx = sx % 10, fy = sy % 10, x = sx / 10, y = sy / 10;
            const int v = (heart.BlueAt(x, y) * (20 - fx - fy) + heart.BlueAt(x + 1, y) * fx + heart.BlueAt(x, y + 1) * fy) / 20;
            work.plane[static_cast<std::size_t>(i) * box.width + j] = static_cast<std::uint8_t>(v);
        }
    box.levels = work.plane.data();
    box.pitch = box.width;
}

// Plain text output: the character drawn with its line top at the canvas
// origin, white on black; the box is the target's size.
void DrawPlainText(GlyphWork& work, char32_t codePoint, GlyphBox& box) {
    work.plane.assign(static_cast<std::size_t>(box.width) * box.height, 0);
    box.levels = work.plane.data();
    box.pitch = box.width;
    if (codePoint == 0 || !work.raster.RenderGlyph(codePoint, work.bitmap)) return;
    const kit::GlyphBitmap& g = work.bitmap;
    const int gx = g.left, gy = work.raster.Ascent() - g.top;
    for (int r = 0; r < g.height; ++r) {
        const int y = gy + r;
        if (y < 0 || y >= box.height) continue;
        for (int c = 0; c < g.width; ++c) {
            const int x = gx + c;
            if (x < 0 || x >= box.width) continue;
            work.plane[static_cast<std::size_t>(y) * box.width + x] = g.coverage[static_cast<std::size_t>(r) * g.pitch + c];
        }
    }
}

void DrawPlainHeart(const HeartPicture& heart, GlyphWork& work, GlyphBox& box) {
    work.plane.assign(static_cast<std::size_t>(box.width) * box.height, 0);
    for (int i = 0; i < std::min(box.height, heart.height); ++i)
        for (int j = 0; j < std::min(box.width, heart.width); ++j)
            work.plane[static_cast<std::size_t>(i) * box.width + j] = heart.BlueAt(j, i);
    box.levels = work.plane.data();
    box.pitch = box.width;
}

// See SetGlyphRenderFailureForTest.
std::atomic<int> g_renderFailureCode{-1};
std::atomic<std::thread::id> g_renderFailureThread;
std::atomic<bool> g_renderFailureOnBuildThread{false};
thread_local bool t_buildThread = false;

// Fills the target's maps with one character; false when nothing was drawn.
bool RenderGlyphInto(GlyphWork& work, const GlyphStyle& style, int code, int size, const GlyphTarget& target) {
    const bool failureHere = g_renderFailureOnBuildThread.load() ? t_buildThread
                                                                 : g_renderFailureThread.load() == std::this_thread::get_id();
    if (int failing = code;
        g_renderFailureCode.load() == code && failureHere && g_renderFailureCode.compare_exchange_strong(failing, -1))
        throw std::runtime_error("glyph rendering failed (test)");
    const std::size_t area = static_cast<std::size_t>(target.width) * target.height;
    std::fill(target.body, target.body + area, 0);
    std::fill(target.outline, target.outline + area, 0);
    const int points = size > 0 ? size : style.size;
    work.SetPoints(points);
    const bool heart = style.heart && style.heartPicture != nullptr && code == kHeartCode;
    const PictureGlyph* picture = code > 0xFF ? FindPictureGlyph(style, code) : nullptr;
    const char32_t codePoint = CodePointOf(code);
    int columnShift = target.columnShift;

    GlyphBox box;
    if (picture != nullptr) {
        // Sized from the size rendered, so a picture character in ruby or
        // enlarged text follows the text.
        box.width = points + 4;
        box.height = points + 12;
        ResamplePicture(*picture, work, box);
        box.x = 0;
        box.y = 4;
    } else if (style.plain) {
        box.width = target.width;
        box.height = target.height;
        if (heart) DrawPlainHeart(*style.heartPicture, work, box);
        else DrawPlainText(work, codePoint, box);
        box.y = 4;
        columnShift = 0;
    } else {
        if (codePoint == 0 || !work.raster.RenderGlyph(codePoint, work.bitmap)) return false;
        const kit::GlyphBitmap& g = work.bitmap;
        if (g.width <= 0 || g.height <= 0) return false;  // spaces
        box.levels = g.coverage.data();
        box.pitch = g.pitch;
        box.width = g.width;
        box.height = g.height;
        box.outlineLevels = true;
        box.x = g.left;
        box.y = work.raster.Ascent() - g.top + 6 - style.yAdjust;
        if (style.meiryo) box.y -= size > 0 ? points / 8 : points / 3;
        if (heart) {
            ResampleHeart(*style.heartPicture, work, box);
            box.outlineLevels = false;
            box.y = 4;
        }
    }
    if (box.y < 0) box.y = 0;

    bool ink = false;
    for (int i = 0; i < box.height; ++i) {
        const int row = i + box.y;
        if (row >= target.height) break;
        const std::uint8_t* src = box.levels + static_cast<std::size_t>(i) * box.pitch;
        std::uint8_t* dst = target.body + static_cast<std::size_t>(row) * target.width;
        for (int j = 0; j < box.width; ++j) {
            const int col = box.x + j + columnShift;
            if (col < 0 || col >= target.width) continue;
            int v = src[j];
            if (box.outlineLevels) {
                const int level = (v * 64 + 127) / 255;
                v = level == 0 ? 0 : std::min(4 * level, 255);
            }
            dst[col] = static_cast<std::uint8_t>(v);
            ink |= v != 0;
        }
    }
    if (!ink) return false;
    work.blur.assign(area, 0);
    BlurGlyphMap(target.body, work.blur.data(), target.width, 512, target.height);
    BlurGlyphMap(work.blur.data(), target.outline, target.width, 384, target.height);
    BlurGlyphMap(target.outline, work.blur.data(), target.width, 384, target.height);
    BlurGlyphMap(work.blur.data(), target.outline, target.width, 384, target.height);
    return true;
}

GlyphTarget AtlasTarget(int cell) {
    GlyphTarget t;
    t.body = g_atlas.cells.data() + static_cast<std::size_t>(cell) * g_atlas.bytesPerGlyph;
    t.outline = t.body + g_atlas.bytesPerGlyph / 2;
    t.width = g_atlas.cellWidth;
    t.height = g_atlas.cellHeight;
    return t;
}

// Every code the atlas renders, in cell order.
const std::vector<int>& AtlasCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> list;
        for (int code = 32; code <= 126; ++code) list.push_back(code);
        for (int code = 161; code <= 223; ++code) list.push_back(code);
        for (auto [first, last] : {std::pair{0x81, 0x9F}, std::pair{0xE0, 0xEF}})
            for (int lead = first; lead <= last; ++lead)
                for (int trail = 0x40; trail <= 0xFC; ++trail)
                    if (trail != 0x7F) list.push_back(lead * 256 + trail);
        return list;
    }();
    return codes;
}

void AllocateAtlas(const FontSettings& font) {
    g_cellCheck.sums = nullptr;
    g_atlas.cellWidth = font.cellWidth;
    g_atlas.cellHeight = font.cellHeight;
    g_atlas.bytesPerGlyph = font.bytesPerGlyph;
    g_atlas.cells.assign(static_cast<std::size_t>(kFontAtlasCellCount) * font.bytesPerGlyph, 0);
}

std::uint32_t DependencyDigest(const GlyphStyle& style, const std::string& fontFile) {
    std::vector<std::uint8_t> bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    put32(static_cast<std::uint32_t>(style.yAdjust));
    put32(static_cast<std::uint32_t>(fontFile.size()));
    bytes.insert(bytes.end(), fontFile.begin(), fontFile.end());
    for (const PictureGlyph& p : style.pictures) {
        put32(static_cast<std::uint32_t>(p.code));
        put32(static_cast<std::uint32_t>(p.width));
        put32(static_cast<std::uint32_t>(p.height));
        bytes.insert(bytes.end(), p.blue.begin(), p.blue.end());
    }
    return kit::ZlibCrc32(0, bytes.data(), bytes.size());
}

FontSetHeader HeaderFor(const GlyphStyle& style, const FontSettings& font) {
    FontSetHeader h;
    h.cellWidth = font.cellWidth;
    h.cellHeight = font.cellHeight;
    std::memcpy(h.faceName.data(), font.faceName.data(), std::min<std::size_t>(font.faceName.size(), kFontCacheNameLength));
    h.flags = static_cast<std::uint8_t>((style.bold ? kFlagBold : 0) | (style.plain ? kFlagPlain : 0) |
                                        (style.heart ? kFlagHeart : 0));
    h.version = kFontSetVersion;
    GlyphWork& work = MainWork();
    work.Open(style.face, style.bold);
    h.dependencies = DependencyDigest(style, work.raster.FilePath());
    return h;
}

// After the cells: a CRC-32 of each cell, then one of the header and that
// table. A cell is checked when first drawn, so a damaged one (a disk, a
// sync tool or a half-copied folder) is never shown, and a start still
// reads only the pages of the glyphs it draws.
constexpr std::size_t kCellSumSize = 4;
constexpr std::size_t kCellSumsSize = static_cast<std::size_t>(kFontAtlasCellCount) * kCellSumSize + 4;

std::size_t CacheFileSize(const FontSettings& font) {
    return kFontCacheHeaderSize + static_cast<std::size_t>(kFontAtlasCellCount) * font.bytesPerGlyph + kCellSumsSize;
}

std::uint32_t ReadLe32(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLe32(std::uint32_t v, std::uint8_t* p) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}


// The sums table of the cells, followed by the CRC-32 of header and table.
std::vector<std::uint8_t> CellSums(const std::uint8_t* header, const std::uint8_t* cells, int bytesPerGlyph) {
    std::vector<std::uint8_t> sums(kCellSumsSize);
    for (int cell = 0; cell < kFontAtlasCellCount; ++cell)
        WriteLe32(kit::ZlibCrc32(0, cells + static_cast<std::size_t>(cell) * bytesPerGlyph, bytesPerGlyph),
                  sums.data() + static_cast<std::size_t>(cell) * kCellSumSize);
    std::uint32_t crc = kit::ZlibCrc32(0, header, kFontCacheHeaderSize);
    crc = kit::ZlibCrc32(crc, sums.data(), sums.size() - 4);
    WriteLe32(crc, sums.data() + sums.size() - 4);
    return sums;
}

// The cells are mapped rather than read: a start touches only the pages of
// the glyphs it draws, not the whole file. The file is only ever replaced
// by a rename, so the mapped one stays whole.
bool ReadCacheFile(std::string_view path, const FontSetHeader& current, const FontSettings& font) {
    if (path.empty()) return false;
    kit::FileMapping mapping;
    if (!kit::MapFile(path, mapping)) return false;
    FontSetHeader stored;
    const auto* bytes = static_cast<const std::uint8_t*>(mapping.base);
    // A file of any other length is damaged or of another layout.
    bool whole = mapping.size == CacheFileSize(font) &&
                 ParseFontSetHeader(std::span<const std::uint8_t>(bytes, kFontCacheHeaderSize), stored) &&
                 FontSetHeadersMatch(stored, current);
    if (whole) {
        const std::uint8_t* sums = bytes + mapping.size - kCellSumsSize;
        std::uint32_t crc = kit::ZlibCrc32(0, bytes, kFontCacheHeaderSize);
        crc = kit::ZlibCrc32(crc, sums, kCellSumsSize - 4);
        whole = crc == ReadLe32(sums + kCellSumsSize - 4);
        if (!whole) kit::LogToStderr("The font cache file is damaged; the font is built again.");
    }
    if (!whole) {
        kit::UnmapFile(mapping);
        return false;
    }
    g_atlas.cellWidth = font.cellWidth;
    g_atlas.cellHeight = font.cellHeight;
    g_atlas.bytesPerGlyph = font.bytesPerGlyph;
    const std::size_t cellBytes = static_cast<std::size_t>(kFontAtlasCellCount) * font.bytesPerGlyph;
    g_atlas.cells.Adopt(mapping, kFontCacheHeaderSize, cellBytes);
    g_cellCheck.cells = g_atlas.cells.data();
    g_cellCheck.sums = g_atlas.cells.data() + cellBytes;
    g_cellCheck.checked.assign(kFontAtlasCellCount, 0);
    g_cellCheck.dataFolderFile = path == kFontCacheFile;
    return true;
}

// False when the cell of a cache file's atlas does not match its sum.
bool CellMatchesItsSum(int cell) {
    CellCheck& check = g_cellCheck;
    if (check.sums == nullptr || check.cells != g_atlas.cells.data() || !g_atlas.cells.IsMapped() ||
        check.checked[static_cast<std::size_t>(cell)] != 0)
        return true;
    const std::uint32_t crc = kit::ZlibCrc32(0, g_atlas.Body(cell), g_atlas.bytesPerGlyph);
    if (crc != ReadLe32(check.sums + static_cast<std::size_t>(cell) * kCellSumSize)) return false;
    check.checked[static_cast<std::size_t>(cell)] = 1;
    return true;
}

kit::SoftImageView ArgbView(int image) {
    kit::SoftImageView view = kit::GetSoftImageView(image);
    if (view.bytesPerPixel != 4) view.bytes = nullptr;
    return view;
}

void OrMaps(const std::uint8_t* body, const std::uint8_t* outline, int width, int height, std::uint32_t colour, int x,
            int image, int y) {
    const kit::SoftImageView view = ArgbView(image);
    if (view.bytes == nullptr) return;
    for (int r = 0; r < height; ++r) {
        const int py = y + r;
        if (py < 0 || py >= view.height) continue;
        auto* row = reinterpret_cast<std::uint32_t*>(view.bytes + static_cast<std::ptrdiff_t>(py) * view.pitch);
        for (int c = 0; c < width; ++c) {
            const int px = x + c;
            if (px < 0 || px >= view.width) continue;
            const std::uint32_t b = body[r * width + c], o = outline[r * width + c];
            row[px] |= ((b * 0x010101u) & colour) + (o << 24);
        }
    }
}

int CodeAt(std::string_view text, std::size_t pos, std::size_t& length) {
    length = kit::SjisCharLength(text, pos);
    const int lead = static_cast<std::uint8_t>(text[pos]);
    return length == 2 ? lead * 256 + static_cast<std::uint8_t>(text[pos + 1]) : lead;
}

int ImageWidth(int image) {
    int width = 0, height = 0;
    return kit::GetSoftImageDimensions(image, &width, &height) == 0 ? width : 0;
}

// Draws atlas glyphs, or with sized glyphs at size x 4 / 5, stopping after
// a character once the next half column would reach the image's edge.
void DrawString(std::string_view text, int x, int y, std::uint32_t colour, int image, int pitch, bool sized,
                int size) {
    const int width = ImageWidth(image);
    if (width <= 0) return;
    int column = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        const int code = CodeAt(text, pos, length);
        pos += length;
        const int at = x + pitch * column / 2;
        if (sized) {
            if (code != kFullWidthSpace) DrawSizedGlyphToSoftImage(code, colour, at, size * 4 / 5, image, y);
        } else {
            DrawGlyphToSoftImage(code, colour, at, image, y);
        }
        column += static_cast<int>(length);
        if (x + pitch * (column + 1) / 2 >= width) break;
    }
}

}  // namespace

AtlasCells& AtlasCells::operator=(const AtlasCells& other) {
    if (this != &other) {
        std::vector<std::uint8_t> copy(other.begin(), other.end());
        Release();
        owned_ = std::move(copy);
    }
    return *this;
}

AtlasCells& AtlasCells::operator=(AtlasCells&& other) noexcept {
    if (this != &other) {
        Release();
        Take(other);
    }
    return *this;
}

void AtlasCells::assign(std::size_t count, std::uint8_t value) {
    Release();
    if (value == 0 && kit::MapZeroedMemory(count, blank_)) return;
    owned_.assign(count, value);
}

void AtlasCells::resize(std::size_t count) {
    if (IsMapped() || blank_.base != nullptr) {
        std::vector<std::uint8_t> copy(begin(), begin() + std::min(count, size()));
        Release();
        owned_ = std::move(copy);
    }
    owned_.resize(count, 0);
}

void AtlasCells::Adopt(kit::FileMapping mapping, std::size_t offset, std::size_t count) {
    Release();
    mapping_ = mapping;
    mapped_ = static_cast<std::uint8_t*>(mapping.base) + offset;
    mappedCount_ = count;
}

void AtlasCells::Release() {
    kit::UnmapFile(blank_);
    kit::UnmapFile(mapping_);
    mapped_ = nullptr;
    mappedCount_ = 0;
    owned_.clear();
    owned_.shrink_to_fit();
}

void AtlasCells::Take(AtlasCells& other) {
    owned_ = std::move(other.owned_);
    blank_ = other.blank_;
    mapping_ = other.mapping_;
    mapped_ = other.mapped_;
    mappedCount_ = other.mappedCount_;
    other.owned_.clear();
    other.blank_ = kit::FileMapping{};
    other.mapping_ = kit::FileMapping{};
    other.mapped_ = nullptr;
    other.mappedCount_ = 0;
}

void SetGlyphRenderFailureForTest(int code, bool onBuildThread) {
    g_renderFailureThread = std::this_thread::get_id();
    g_renderFailureOnBuildThread = onBuildThread;
    g_renderFailureCode = code;
}

FontAtlas& GetFontAtlas() { return g_atlas; }
const EnlargedGlyph& GetEnlargedGlyph() { return g_enlarged; }
GaijiTable& GetGaijiTable() { return g_gaiji; }
const HiraganaGlyphs& GetHiraganaGlyphs() { return g_hiragana; }

int FontAtlasCellIndex(int code) {
    if (code < 0x20) return -1;
    if (code <= 0xFF) return code <= 0xDF ? code - 0x20 : -1;
    const int lead = (code >> 8) & 0xFF, trail = code & 0xFF;
    if (code > 0xFFFF || trail < 0x40 || trail > 0xFC) return -1;
    if (lead >= 0x81 && lead <= 0x9F) return kSingleByteCells + (lead - 0x81) * kTrailCount + (trail - 0x40);
    if (lead >= 0xE0 && lead <= 0xEF) return kSingleByteCells + (lead - 0xE0 + 31) * kTrailCount + (trail - 0x40);
    return -1;
}

std::array<std::uint8_t, kFontCacheHeaderSize> SerializeFontSetHeader(const FontSetHeader& header) {
    std::array<std::uint8_t, kFontCacheHeaderSize> bytes{};
    bytes[0] = static_cast<std::uint8_t>(header.cellWidth);
    bytes[1] = static_cast<std::uint8_t>(header.cellHeight);
    std::copy(header.faceName.begin(), header.faceName.end(), bytes.begin() + 2);
    bytes[122] = header.flags;
    bytes[123] = header.version;
    for (int k = 0; k < 4; ++k) bytes[124 + k] = static_cast<std::uint8_t>(header.dependencies >> (8 * k));
    return bytes;
}

bool ParseFontSetHeader(std::span<const std::uint8_t> bytes, FontSetHeader& header) {
    if (bytes.size() < static_cast<std::size_t>(kFontCacheHeaderSize)) return false;
    header.cellWidth = bytes[0];
    header.cellHeight = bytes[1];
    std::copy(bytes.begin() + 2, bytes.begin() + 2 + kFontCacheNameLength, header.faceName.begin());
    header.flags = bytes[122];
    header.version = bytes[123];
    header.dependencies = 0;
    for (int k = 0; k < 4; ++k) header.dependencies |= static_cast<std::uint32_t>(bytes[124 + k]) << (8 * k);
    return true;
}

bool FontSetHeadersMatch(const FontSetHeader& stored, const FontSetHeader& current) {
    if (stored.cellWidth != current.cellWidth || stored.cellHeight != current.cellHeight) return false;
    // As strings: up to the first NUL on either side.
    auto name = [](const FontSetHeader& h) {
        const auto* p = reinterpret_cast<const char*>(h.faceName.data());
        return std::string_view(p, std::find(h.faceName.begin(), h.faceName.end(), 0) - h.faceName.begin());
    };
    return name(stored) == name(current) && stored.flags == current.flags && stored.version == current.version &&
           stored.dependencies == current.dependencies;
}

FontSetHeader CurrentFontSetHeader() { return HeaderFor(CurrentStyle(), GetConfigurationState().fontSettings); }

std::string FallbackFontCachePath() {
    std::string folder;
    if (!kit::Utf8ToCp932(kit::GetUserCacheFolder(), folder) || folder.empty()) return {};
    // One file per game: the data folder names it.
    const std::string data = kit::GetCurrentFolderPath();
    const std::uint32_t crc = kit::ZlibCrc32(0, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    char name[32];
    std::snprintf(name, sizeof name, "/_FONTSET-%08X.TRN", crc);
    return folder + name;
}

void PrepareGlyphRendering() {
    const std::size_t side = static_cast<std::size_t>(kMaxGlyphSize + 12) * (kMaxGlyphSize + 20);
    g_enlarged.body.assign(side, 0);
    g_enlarged.outline.assign(side, 0);
    g_enlarged.width = 0;
    g_enlarged.height = 0;
}

bool ReadFontAtlasCache() {
    StopFontAtlasBuild();
    const FontSettings& font = GetConfigurationState().fontSettings;
    const FontSetHeader current = CurrentFontSetHeader();
    return ReadCacheFile(kFontCacheFile, current, font) || ReadCacheFile(FallbackFontCachePath(), current, font);
}

void RenderFontAtlasCells(int threadCount) {
    StopFontAtlasBuild();
    const FontSettings& font = GetConfigurationState().fontSettings;
    const GlyphStyle style = CurrentStyle();
    AllocateAtlas(font);
    if (threadCount <= 0) threadCount = static_cast<int>(std::thread::hardware_concurrency());
    threadCount = std::clamp(threadCount, 1, kMaxBuildThreads);
    const std::vector<int>& codes = AtlasCodes();
    // Faces are opened and closed here, on one thread, as FreeType asks.
    GlyphWork& main = MainWork();
    main.Open(style.face, style.bold);
    std::vector<std::unique_ptr<GlyphWork>> works;
    for (int t = 1; t < threadCount; ++t) {
        works.push_back(std::make_unique<GlyphWork>());
        works.back()->OpenLike(main);
    }
    std::atomic<std::size_t> next{0};
    constexpr std::size_t kChunk = 64;
    auto run = [&](GlyphWork& work) {
        for (;;) {
            const std::size_t first = next.fetch_add(kChunk);
            if (first >= codes.size()) return;
            const std::size_t last = std::min(first + kChunk, codes.size());
            for (std::size_t k = first; k < last; ++k)
                RenderGlyphInto(work, style, codes[k], 0, AtlasTarget(FontAtlasCellIndex(codes[k])));
        }
    };
    std::vector<std::thread> threads;
    for (auto& work : works) threads.emplace_back(run, std::ref(*work));
    run(main);
    for (std::thread& thread : threads) thread.join();
}

namespace {

// Written from the atlas itself: a joined copy would hold the whole atlas
// twice. A stop request abandons the write (the next start builds again).
bool WriteCacheFile(const FontSetHeader& header, const std::string& fallback, const std::uint8_t* cells,
                    int bytesPerGlyph, std::stop_token stop = {}) {
    const auto head = SerializeFontSetHeader(header);
    const std::vector<std::uint8_t> sums = CellSums(head.data(), cells, bytesPerGlyph);
    const std::size_t cellBytes = static_cast<std::size_t>(kFontAtlasCellCount) * bytesPerGlyph;
    const std::initializer_list<kit::FilePart> bytes = {
        {head.data(), head.size()}, {cells, cellBytes}, {sums.data(), sums.size()}};
    if (kit::WriteFileAtomic(kFontCacheFile, bytes, stop)) return true;
    if (stop.stop_requested()) return false;
    if (!fallback.empty()) {
        const std::string folder = fallback.substr(0, fallback.find_last_of('/'));
        kit::CreateFolder(folder.substr(0, folder.find_last_of('/')));
        kit::CreateFolder(folder);
        if (kit::WriteFileAtomic(fallback, bytes, stop)) return true;
    }
    if (!stop.stop_requested())
        kit::LogToStderr("The font cache file could not be written; the font is built again at the next start.");
    return false;
}

}  // namespace

bool WriteFontAtlasCache() {
    if (g_atlas.cells.size() != static_cast<std::size_t>(kFontAtlasCellCount) * g_atlas.bytesPerGlyph ||
        g_atlas.bytesPerGlyph <= 0)
        return false;
    return WriteCacheFile(CurrentFontSetHeader(), FallbackFontCachePath(), g_atlas.cells.data(), g_atlas.bytesPerGlyph);
}

void RemoveFontCacheLeftovers() {
    kit::RemoveAtomicWriteLeftovers("", {kFontCacheFile});  // the data folder is the current one
    const std::string fallback = FallbackFontCachePath();
    if (!fallback.empty()) kit::RemoveAtomicWriteLeftoversOf(fallback);
}

namespace {

// The four values in one rewrite of the registry file, which reaches the
// disk before it returns.
std::vector<kit::RegistryValue> FontRegistryValues(const FontSettings& font) {
    return {{"FONT_NAME", font.faceName},
            {"FONT_BOLD", std::to_string(font.bold)},
            {"FONT_ADJ", std::to_string(font.adjust)},
            {"FONT_Y_ADJ", std::to_string(font.yAdjust)}};
}
void StoreFontSettings(const FontSettings& font) { WriteGameRegistryValues(FontRegistryValues(font)); }

// The shared canvas takes the message font, as the other text drawers that
// use it expect after a build.
void SetCanvasToMessageFont() {
    const FontSettings& font = GetConfigurationState().fontSettings;
    kit::SetGlyphCanvasFace(font.faceName);
    kit::SetGlyphCanvasPointSize(font.size);
    kit::SetGlyphCanvasColors(0xFFFFFFFF, 0xFF000000);
    kit::SetGlyphCanvasBold(font.bold);
}

// A cell is claimed by whichever thread renders it, so each is rendered
// once, and a reader waits for one the build thread is rendering.
enum : std::uint8_t { kCellPending, kCellRendering, kCellDone };

// Everything the build thread reads, held by the thread itself: an exit
// that skips the exit steps destroys the program's other statics while the
// thread may still be running up to its stop.
struct BuildWork {
    FontSettings settings;
    GlyphStyle style;
    std::vector<int> codes;
    std::unique_ptr<std::atomic<std::uint8_t>[]> cells;
    std::uint8_t* atlas = nullptr;  // the cells' bytes, which g_atlas keeps while the build runs
    int cellWidth = 0;
    int cellHeight = 0;
    int bytesPerGlyph = 0;
    bool writeCache = false;
    FontSetHeader header;
    std::string fallback;
    std::string registryKey;
    std::string registrySection;
    // The build thread's face, opened and closed on the main thread, as
    // FreeType asks.
    std::unique_ptr<GlyphWork> work;
    std::atomic<bool> finished{false};
    std::atomic<bool> written{false};
    // The thread ended on an exception; failure says what it was.
    std::atomic<bool> failed{false};
    std::string failure;

    GlyphTarget Target(int cell) const {
        GlyphTarget t;
        t.body = atlas + static_cast<std::size_t>(cell) * bytesPerGlyph;
        t.outline = t.body + bytesPerGlyph / 2;
        t.width = cellWidth;
        t.height = cellHeight;
        return t;
    }
};

struct BackgroundBuild {
    bool active = false;
    // The thread failed: the cells it left are rendered when first drawn.
    bool onDemand = false;
    std::shared_ptr<BuildWork> work;
    std::jthread thread;
};

// Defined after the atlas, so an exit() that skips the exit steps (one
// called inside a library) destroys this first: the thread is asked to
// stop and joined, abandoning a cache write half-way and removing its
// temporary file, before the atlas it renders into goes. Everything else
// it reads is its own or never destroyed (the registry, FreeType's library).
BackgroundBuild g_build;

// See HoldFontAtlasBuildForTest and FontAtlasBuildThreadRenders.
std::atomic<int> g_holdBuildAfter{-1};
std::atomic<int> g_buildThreadRenders{0};

// Renders the cell unless it is rendered or being rendered elsewhere; true
// when this call rendered it. A render that throws gives the cell back, so
// no wait for it is left without end.
bool ClaimAndRender(BuildWork& build, GlyphWork& work, int code, int cell) {
    std::atomic<std::uint8_t>& state = build.cells[static_cast<std::size_t>(cell)];
    std::uint8_t pending = kCellPending;
    if (!state.compare_exchange_strong(pending, kCellRendering, std::memory_order_acquire)) return false;
    try {
        RenderGlyphInto(work, build.style, code, 0, build.Target(cell));
    } catch (...) {
        state.store(kCellPending, std::memory_order_release);
        throw;
    }
    state.store(kCellDone, std::memory_order_release);
    return true;
}

// Renders the cell, or waits while another thread renders it; false when
// the stop came first.
bool RenderOrWaitForCell(BuildWork& build, GlyphWork& work, int code, int cell, std::stop_token stop = {}) {
    std::atomic<std::uint8_t>& state = build.cells[static_cast<std::size_t>(cell)];
    for (;;) {
        const std::uint8_t now = state.load(std::memory_order_acquire);
        if (now == kCellDone) return true;
        if (stop.stop_requested()) return false;
        if (now == kCellPending) ClaimAndRender(build, work, code, cell);
        else std::this_thread::yield();
    }
}

void RenderAndWriteRemainingCells(std::stop_token stop, BuildWork* build) {
    // The registry write reaches the disk before it returns: here it keeps
    // the game's frames from waiting for it.
    kit::WriteRegistryValues(build->registryKey, build->registrySection, FontRegistryValues(build->settings));
    for (int code : build->codes) {
        // A quit, a new font or a new game waits for one cell, not the rest.
        if (stop.stop_requested()) return;
        if (!ClaimAndRender(*build, *build->work, code, FontAtlasCellIndex(code))) continue;
        if (g_buildThreadRenders.fetch_add(1) + 1 == g_holdBuildAfter.load())
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Cells the main thread claimed: waited for, and rendered here when a
    // render there gave one back.
    for (int code : build->codes)
        if (!RenderOrWaitForCell(*build, *build->work, code, FontAtlasCellIndex(code), stop)) return;
    if (build->writeCache &&
        WriteCacheFile(build->header, build->fallback, build->atlas, build->bytesPerGlyph, stop))
        build->written = true;
    build->finished = true;
}

void RenderRemainingCells(std::stop_token stop, std::shared_ptr<BuildWork> build) {
    t_buildThread = true;
    // Escaping the thread, an exception would end the program on the spot,
    // without its exit steps; the main thread hears of it instead.
    try {
        RenderAndWriteRemainingCells(stop, build.get());
    } catch (const std::exception& error) {
        build->failure = error.what();
        build->failed = true;
    } catch (...) {
        build->failure = "an unknown error";
        build->failed = true;
    }
}

void EndBuild() {
    if (g_build.thread.joinable()) {
        g_build.thread.request_stop();
        g_build.thread.join();
    }
    g_build.work.reset();
    g_build.active = false;
    g_build.onDemand = false;
}

// The build thread stopped on an error: the cells it left are rendered when
// first drawn, as before the thread started, and no cache file is written,
// so the next start builds the font again.
void FallBackToCellsOnDemand() {
    g_build.thread.join();
    g_build.onDemand = true;
    const std::string text = "The font could not be built in the background (" + g_build.work->failure +
                             "); characters are drawn as they are needed, and the font is built again at the next start.";
    kit::LogToStderr(text);
    GetDriverEntries().appendDebugLog(1, text);
}

}  // namespace

void BeginFontAtlasBuild() {
    StopFontAtlasBuild();
    SetCanvasToMessageFont();
    const FontSettings& font = GetConfigurationState().fontSettings;
    AllocateAtlas(font);
    auto build = std::make_shared<BuildWork>();
    build->settings = font;
    build->style = CurrentStyle();
    build->header = HeaderFor(build->style, font);
    build->fallback = FallbackFontCachePath();
    build->registryKey = GameSettingsKey();
    build->registrySection = GameSettingsSection();
    build->codes = AtlasCodes();
    build->atlas = g_atlas.cells.data();
    build->cellWidth = g_atlas.cellWidth;
    build->cellHeight = g_atlas.cellHeight;
    build->bytesPerGlyph = g_atlas.bytesPerGlyph;
    GlyphWork& main = MainWork();
    main.Open(build->style.face, build->style.bold);
    build->writeCache = main.raster.CoversJapanese();
    // Cells no code renders stay empty, as a whole build leaves them.
    build->cells.reset(new std::atomic<std::uint8_t>[kFontAtlasCellCount]);
    for (int cell = 0; cell < kFontAtlasCellCount; ++cell) build->cells[cell].store(kCellDone);
    for (int code : build->codes) build->cells[FontAtlasCellIndex(code)].store(kCellPending);
    g_build.work = std::move(build);
    g_build.active = true;
}

bool FontAtlasBuildRunning() { return g_build.active && !g_build.onDemand; }

void AdvanceFontAtlasBuild() {
    if (!g_build.active || g_build.onDemand) return;
    if (!g_build.thread.joinable()) {
        g_build.work->work = std::make_unique<GlyphWork>();
        g_build.work->work->OpenLike(MainWork());
        g_buildThreadRenders = 0;
        g_build.thread = std::jthread(RenderRemainingCells, g_build.work);
        return;
    }
    if (g_build.work->failed) {
        FallBackToCellsOnDemand();
        return;
    }
    if (!g_build.work->finished) return;
    const bool written = g_build.work->written;
    EndBuild();
    // See BuildFontAtlas: the file stands in for the cells once written.
    if (written) ReadFontAtlasCache();
}

void FinishFontAtlasBuild() {
    if (!FontAtlasBuildRunning()) return;
    if (!g_build.thread.joinable()) AdvanceFontAtlasBuild();
    while (!g_build.work->finished && !g_build.work->failed) std::this_thread::yield();
    AdvanceFontAtlasBuild();
}

void HoldFontAtlasBuildForTest(int cells) { g_holdBuildAfter = cells; }
int FontAtlasBuildThreadRenders() { return g_buildThreadRenders.load(); }

void StopFontAtlasBuild() {
    if (g_build.active) EndBuild();
}

namespace {

// A cell of the data folder's file failed its sum. A folder the engine
// cannot write keeps that file as it is, and the build's file goes to the
// user cache folder instead: that copy, whole and holding this cell, takes
// the atlas over, so that the font is not built again at every start.
bool TakeOverFromFallbackCache(int cell) {
    if (!g_cellCheck.dataFolderFile) return false;
    if (!ReadCacheFile(FallbackFontCachePath(), CurrentFontSetHeader(), GetConfigurationState().fontSettings) ||
        !CellMatchesItsSum(cell))
        return false;
    kit::LogToStderr("The font cache file of the game folder is damaged; the copy in the user cache folder is used.");
    return true;
}

}  // namespace

void EnsureFontAtlasCell(int code) {
    const int cell = FontAtlasCellIndex(code);
    if (cell < 0) return;
    if (!g_build.active) {
        if (g_atlas.cells.empty() || CellMatchesItsSum(cell) || TakeOverFromFallbackCache(cell)) return;
        // A damaged cache: built again as at a start without one, this
        // cell first.
        kit::LogToStderr("The font cache file is damaged; the font is built again.");
        BeginFontAtlasBuild();
    }
    BuildWork& build = *g_build.work;
    if (build.cells[static_cast<std::size_t>(cell)].load(std::memory_order_acquire) == kCellDone) return;
    GlyphWork& main = MainWork();
    main.Open(build.style.face, build.style.bold);
    RenderOrWaitForCell(build, main, code, cell);
}

void BuildFontAtlas() {
    StopFontAtlasBuild();
    StoreFontSettings(GetConfigurationState().fontSettings);
    SetCanvasToMessageFont();
    RenderFontAtlasCells(0);
    // An atlas from a face without Japanese is mostly empty cells: kept for
    // this run only, so that the next start, perhaps with a font installed,
    // builds a real one (the rasteriser has said what is missing). Once
    // written, the file stands in for the built cells: only the pages of
    // glyphs drawn come back in, instead of the whole atlas staying.
    if (MainWork().raster.CoversJapanese() && WriteFontAtlasCache()) ReadFontAtlasCache();
}

void RenderGlyph(int code, int size) {
    // A build in progress renders the cell with the style it began with.
    if (size <= 0 && g_build.active) {
        EnsureFontAtlasCell(code);
        return;
    }
    const GlyphStyle style = CurrentStyle(code);
    GlyphWork& work = MainWork();
    work.Open(style.face, style.bold);
    if (size <= 0) {
        const int cell = FontAtlasCellIndex(code);
        if (cell < 0 || g_atlas.cells.empty()) return;
        RenderGlyphInto(work, style, code, 0, AtlasTarget(cell));
        // Rendered here, so no longer the file's bytes.
        if (g_cellCheck.cells == g_atlas.cells.data() && g_cellCheck.sums != nullptr)
            g_cellCheck.checked[static_cast<std::size_t>(cell)] = 1;
        return;
    }
    size = std::min(size, kMaxGlyphSize);
    if (g_enlarged.body.empty()) PrepareGlyphRendering();
    g_enlarged.width = size + 12;
    g_enlarged.height = size + 20;
    GlyphTarget target{g_enlarged.body.data(), g_enlarged.outline.data(), g_enlarged.width, g_enlarged.height, 2};
    RenderGlyphInto(work, style, code, size, target);
}

void BlurGlyphMap(const std::uint8_t* source, std::uint8_t* target, int width, int gain, int height) {
    for (int y = 1; y + 1 < height; ++y) {
        const std::uint8_t* up = source + static_cast<std::ptrdiff_t>(y - 1) * width;
        const std::uint8_t* mid = up + width;
        const std::uint8_t* down = mid + width;
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 1; x + 1 < width; ++x) {
            const int s = up[x - 1] / 2 + up[x] + up[x + 1] / 2 + mid[x - 1] + 2 * mid[x] + mid[x + 1] +
                          down[x - 1] / 2 + down[x] + down[x + 1] / 2;
            out[x] = static_cast<std::uint8_t>(std::min((s * gain) >> 11, 255));
        }
    }
}

void BuildHiraganaGlyphs(int mode) {
    const int width = g_atlas.cellWidth, height = g_atlas.cellHeight;
    for (int i = 0; i < kHiraganaGlyphCount; ++i) {
        int& graph = g_hiragana.graphs[i];
        int& image = g_hiragana.softImages[i];
        kit::DeleteGraphHandle(graph);
        graph = -1;
        if (mode != 1) {
            kit::DeleteSoftImageHandle(image);
            image = -1;
            const int cell = FontAtlasCellIndex(kFirstHiraganaCode + i);
            if (g_atlas.cells.empty() || width <= 0 || height <= 0) continue;
            EnsureFontAtlasCell(kFirstHiraganaCode + i);
            image = kit::CreateArgbSoftImage(width, height);
            const std::uint8_t* body = g_atlas.Body(cell);
            const std::uint8_t* outline = g_atlas.Outline(cell);
            for (int y = 0; y < height; ++y) {
                std::uint32_t* row = kit::GetSoftImageRow(image, y);
                if (row == nullptr) break;
                for (int x = 0; x < width; ++x)
                    row[x] = body[y * width + x] * 0x010101u | static_cast<std::uint32_t>(outline[y * width + x]) << 24;
            }
        }
        graph = kit::ConvertSoftImageToGraph(image);
    }
}

void DrawGlyphToSoftImage(int code, std::uint32_t colour, int x, int image, int y) {
    const int cell = FontAtlasCellIndex(code);
    if (code <= 32 || cell < 0 || g_atlas.cells.empty()) return;
    EnsureFontAtlasCell(code);
    OrMaps(g_atlas.Body(cell), g_atlas.Outline(cell), g_atlas.cellWidth, g_atlas.cellHeight, colour, x, image, y);
}

void DrawSizedGlyphToSoftImage(int code, std::uint32_t colour, int x, int size, int image, int y) {
    // Size 0 would render into the atlas cell itself.
    if (code <= 32 || FontAtlasCellIndex(code) < 0 || size < 1) return;
    RenderGlyph(code, size);
    OrMaps(g_enlarged.body.data(), g_enlarged.outline.data(), g_enlarged.width, g_enlarged.height, colour, x, image, y);
}

void DrawTextToSoftImage(std::string_view text, int x, int y, int image, int pitch) {
    DrawString(text, x, y, static_cast<std::uint32_t>(GetEngineStateWord(engine_state::kTextColorUnread)), image, pitch, false, 0);
}

void DrawTextToSoftImageColored(std::string_view text, int x, int y, std::uint32_t colour, int image, int pitch) {
    DrawString(text, x, y, colour, image, pitch, false, 0);
}

void DrawSizedTextToSoftImage(std::string_view text, int x, int y, int image, std::uint32_t colour, int size,
                              int pitch) {
    DrawString(text, x, y, colour, image, pitch, true, size);
}

int MeasureVisibleTextLength(std::string_view text) {
    int length = 0;
    bool tag = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = kit::SjisCharLength(text, pos);
        const char c = text[pos];
        if (n == 2) length += 2;
        else if (c == '[') tag = true;
        else if (c == ']') tag = false;
        else if (!tag) length += 1;
        pos += n;
    }
    return length;
}

void DrawCenteredTaggedText(std::string_view text, int y, int pitch, int image, std::uint32_t colour) {
    const int width = ImageWidth(image);
    const int length = MeasureVisibleTextLength(text);
    if (width <= 0 || length * pitch / 2 > width) return;
    const int x0 = (width - length * pitch / 2) / 2;
    int column = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (text[pos] == '[') {
            // The tag ends at its ']' or with the text; its colour digits
            // are read only from inside it.
            std::size_t end = kit::FindSjisChar(text, ']', pos + 1);
            if (end == std::string_view::npos) end = text.size();
            if (pos + 1 < end && text[pos + 1] == 'C' && pos + 6 <= end) colour = ParseColorDigits3(text.substr(pos + 3, 3));
            pos = end < text.size() ? end + 1 : end;
            continue;
        }
        std::size_t bytes = 0;
        const int code = CodeAt(text, pos, bytes);
        pos += bytes;
        // A character that would end past the image is not drawn.
        if (x0 + pitch * (column + static_cast<int>(bytes)) / 2 > width) break;
        DrawGlyphToSoftImage(code, colour, x0 + pitch * column / 2, image, y);
        column += static_cast<int>(bytes);
    }
}

}  // namespace tsuzuri
