/*
 * Draws the heart glyph's picture once, instead of loading it, by supersampling an implicit heart
 * curve into a 64 x 64 grey BGR picture. GetHeartPicture keeps that picture in a function-local
 * static, and BlueAt reads it with clamped coordinates.
 */
#include "data/heart_picture.h"

#include <algorithm>

namespace tsuzuri {

namespace {

// The classic heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y upwards.
bool InsideHeart(double x, double y) {
    double a = x * x + y * y - 1.0;
    return a * a * a - x * x * y * y * y <= 0.0;
}

HeartPicture MakeHeart() {
    constexpr int n = kHeartPictureSize;
    constexpr int samples = 4;  // per side, for smooth edges
    HeartPicture p;
    p.width = n;
    p.height = n;
    p.bgr.assign(static_cast<std::size_t>(n) * n * 3, 0);
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Map the picture onto x in [-1.3, 1.3], y in [1.35, -1.25].
                    double x = ((px + (sx + 0.5) / samples) / n) * 2.6 - 1.3;
                    double y = 1.35 - ((py + (sy + 0.5) / samples) / n) * 2.6;
                    hits += InsideHeart(x, y) ? 1 : 0;
                }
            }
            // 16 samples a pixel, so coverage is hits x 255 / 16 in integers; 8 hits give 127.
            auto v = static_cast<std::uint8_t>(hits * 255 / (samples * samples));
            std::size_t at = (static_cast<std::size_t>(py) * n + px) * 3;
            p.bgr[at] = p.bgr[at + 1] = p.bgr[at + 2] = v;
        }
    }
    return p;
}

}  // namespace

std::uint8_t HeartPicture::BlueAt(int x, int y) const {
    // An empty picture gives 0 instead of reading out of the vector.
    if (width <= 0 || height <= 0) return 0;
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return bgr[(static_cast<std::size_t>(y) * width + x) * 3];
}

const HeartPicture& GetHeartPicture() {
    // A function-local static, made on the first call and shared by every later one.
    static const HeartPicture picture = MakeHeart();
    return picture;
}

}  // namespace tsuzuri
