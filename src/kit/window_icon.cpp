/*
 * Paints the 32x32 window icon into the caller's vector: a rounded tile, a page with a folded
 * corner, then stitches and a spine line over the page's left edge, each layer overwriting the one
 * before. Pixels outside the tile stay zero.
 */
#include <cstdint>
#include <vector>

#include "kit/window_backend.h"

namespace kit {

// A bound page on an indigo tile, with red stitches through its spine: the
// project's own mark, drawn in code.
void BuildWindowIcon(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    width = height = 32;
    pixels.assign(32 * 32, 0x00000000u);
    constexpr std::uint32_t kTile = 0xFF2B3A67u, kPage = 0xFFF5EBD7u, kFold = 0xFFD9CBB0u, kThread = 0xFFC8323Cu;
    // True inside the square from 1 to 30 with corners rounded at radius 6: the point is clamped
    // into the inner rectangle and must lie within 6 of the clamped point. Example: (1, 1) clamps
    // to (7, 7), distance squared 72 > 36, so it stays outside.
    auto inRoundedTile = [](int x, int y) {
        const int r = 6, lo = 1, hi = 30;
        if (x < lo || x > hi || y < lo || y > hi) return false;
        const int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
        const int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            std::uint32_t c = 0;
            if (inRoundedTile(x, y)) c = kTile;
            // The fold is the triangle where x - 22 >= y - 6: (24, 8) is fold, (22, 8) is page.
            if (x >= 9 && x <= 24 && y >= 6 && y <= 25) c = (x >= 22 && y <= 8 && x - 22 >= y - 6) ? kFold : kPage;
            pixels[static_cast<std::size_t>(y * 32 + x)] = c;
        }
    }
    for (int y = 8; y <= 23; y += 5)
        for (int dy = 0; dy < 2; ++dy)
            for (int x = 7; x <= 12; ++x) pixels[static_cast<std::size_t>((y + dy) * 32 + x)] = kThread;
    for (int y = 8; y <= 25; ++y) pixels[static_cast<std::size_t>(y * 32 + 10)] = kThread;
}

}  // namespace kit
