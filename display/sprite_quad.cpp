// sprite_quad.cpp - corner positions of a sprite draw (see sprite_quad.h).
#include "display/sprite_quad.h"

#include <cmath>
#include <limits>

namespace {

// cos and sin of a turn from additions, subtractions, multiplications and
// divisions alone, in doubles, rounded to float once at the end. IEEE 754
// makes each of those operations give the same bits on every processor (with
// contraction into fused multiply-adds off, as the build sets); the C
// library's sinf and cosf do not: they differ between processors, and on x86
// between their FMA and plain variants, in the last bit now and then, and a
// last bit moves a sprite's edge pixels.
void turnCosSin(float radians, float& c, float& s) {
    const double x = radians;
    if (!std::isfinite(x)) { // as sinf and cosf: no turn can be drawn
        c = s = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // x = q pi/2 + r with |r| <= pi/4; pi/2 in two parts (Cody and Waite), the
    // first with 33 bits, so that q x the first is exact for any |q| < 2^20.
    const double twoOverPi = 0.63661977236758134308;
    const double pio2Hi = 1.57079632673412561417e+00;
    const double pio2Lo = 6.07710050650619224932e-11;
    const double q = std::floor(x * twoOverPi + 0.5);
    const double r = (x - q * pio2Hi) - q * pio2Lo;
    const double r2 = r * r;
    // Taylor series to r^15 and r^16: the next terms are below 5e-17 at pi/4.
    double sr = -1.0 / 1307674368000.0; // -1/15!
    double cr = 1.0 / 20922789888000.0; // 1/16!
    const double sinTerms[] = {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                               -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0};
    const double cosTerms[] = {-1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0,
                               1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0, 1.0};
    for (double t : sinTerms) sr = sr * r2 + t;
    for (double t : cosTerms) cr = cr * r2 + t;
    sr = sr * r;
    // Far beyond a few turns r loses its accuracy, but stays the same bits.
    switch (static_cast<int>(q - 4.0 * std::floor(q * 0.25))) { // 0 to 3
    case 0: c = static_cast<float>(cr); s = static_cast<float>(sr); break;
    case 1: c = static_cast<float>(-sr); s = static_cast<float>(cr); break;
    case 2: c = static_cast<float>(-cr); s = static_cast<float>(-sr); break;
    default: c = static_cast<float>(sr); s = static_cast<float>(-cr); break;
    }
}

} // namespace

float spriteRadians(float degrees) {
    const float twoPi = 6.28318530717958647692f;
    return degrees * twoPi / 360.0f;
}

void placeSpriteQuad(SpriteVertex quad[4], int32_t x, int32_t y, int32_t width, int32_t height,
                     float radians, uint8_t intensity) {
    const float left = static_cast<float>(x) - 0.5f;
    const float top = static_cast<float>(y) - 0.5f;
    const float right = left + static_cast<float>(width);
    const float bottom = top + static_cast<float>(height);
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    const uint32_t diffuse = (static_cast<uint32_t>(intensity) << 24) | 0x00FFFFFFu;

    // Exactly 0 leaves the corners on the half-pixel grid; 360 degrees is a
    // real (full) turn and may round differently.
    const bool turned = radians != 0.0f;
    float c = 1.0f;
    float s = 0.0f;
    if (turned) turnCosSin(radians, c, s);
    const float cx = static_cast<float>(x) + static_cast<float>(width - 1) * 0.5f;
    const float cy = static_cast<float>(y) + static_cast<float>(height - 1) * 0.5f;

    for (int i = 0; i < 4; ++i) {
        float px = corners[i][0];
        float py = corners[i][1];
        if (turned) {
            const float dx = px - cx;
            const float dy = py - cy;
            px = cx + (dx * c - dy * s);
            py = cy + (dx * s + dy * c);
        }
        quad[i] = SpriteVertex{px, py, 0.0f, 1.0f, diffuse, uv[i][0], uv[i][1]};
    }
}
