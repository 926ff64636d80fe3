// crosscheck_d3d9_test.cpp - the Direct3D 9 compositor against the software
// reference, scene by scene: synthetic images with gradients and hard edges,
// turns of 0, 0.1, 23.1, 90.1 and 360 degrees, the three blend pairs, point
// and bilinear filtering, two intensities, over a gradient background.
//
// Both sides get the very same vertices (placeSpriteQuad). Each scene prints
// the largest channel difference and the share of covered pixels that differ
// at all and by 2 or more. Held to: unturned draws at most 1 everywhere;
// turned draws at most 2, on fewer than 1 % of the covered pixels. The one
// allowance: a point-sampled pixel whose sample point lies on a texel edge
// (see TieTexels) may show the neighbouring texel; such ties are counted,
// printed and included in the 1 %. Needs a display (DISPLAY under Wine).
#include "display/gauge_window.h"
#include "display/soft/raster_soft.h"
#include "display/sprite_compositor.h"
#include "display/sprite_quad.h"
#include "display/win32/surface_d3d9.h"

#include "tests/support/frame_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int W = GaugeClientWidth;
constexpr int H = GaugeClientHeight;

struct Image {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> texels; // A8R8G8B8, blue in the low byte
};

uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a & 255) << 24) | (static_cast<uint32_t>(r & 255) << 16) |
           (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
}

// Opaque gradients in three directions: the background every scene starts from.
Image backgroundImage() {
    Image im{W, H, std::vector<uint32_t>(W * H)};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            im.texels[y * W + x] = argb(255, 40 + x * 200 / W, 30 + y * 180 / H, 220 - (x + y) / 4);
        }
    }
    return im;
}

// Hard edges: an opaque bar, a half-transparent block, a sharp checker and a
// colour gradient with an alpha ramp, inside a fully transparent border (as
// the turned artwork has).
Image edgedImage() {
    const int w = 61;
    const int h = 37;
    Image im{w, h, std::vector<uint32_t>(w * h, 0)};
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            uint32_t c;
            if (y < 8) {
                c = argb(255, 250, 240, 10); // opaque bar
            } else if (x < 20) {
                c = ((x / 3 + y / 3) % 2) ? argb(255, 255, 255, 255) : argb(255, 0, 0, 0);
            } else if (x < 34) {
                c = argb(115, 200, 30, 90); // straight alpha 115
            } else {
                c = argb((x - 34) * 9, x * 4, y * 7, 255 - x * 3);
            }
            im.texels[y * w + x] = c;
        }
    }
    return im;
}

// A small needle-like sprite: smooth ramps across, a hard tip.
Image needleImage() {
    const int w = 9;
    const int h = 71;
    Image im{w, h, std::vector<uint32_t>(w * h, 0)};
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int edge = std::abs(4 - x);
            const int a = y < 10 ? 255 : 255 - edge * 60;
            im.texels[y * w + x] = argb(a, 230, 230 - y, 200 + edge * 10);
        }
    }
    return im;
}

SpriteHandle spriteOf(const Image& im) {
    std::vector<uint8_t> rows(im.texels.size() * 4);
    std::memcpy(rows.data(), im.texels.data(), rows.size()); // little-endian: B, G, R, A
    return createSprite(im.width, im.height, rows.data());
}

struct Comparison {
    int maxDifference; // over every pixel but the ties
    int covered;
    int differing;    // any channel off by 1 or more
    int differingBy2; // any channel off by 2 or more
    int ties;         // point-sampled pixels whose sample sits on a texel edge
    int tieDifference;
};

// Point sampling takes the texel under the sample point; where that point
// lies within a 256th of a texel of a texel edge, the vertex snapping and the
// interpolation precision decide, which no rule of Direct3D 9 fixes. Such
// pixels may show the neighbouring texel: they are counted apart.
constexpr double TieTexels = 1.0 / 256.0;

struct TexelMap { // pixel centre -> texel coordinates, from the strip's corners
    double ox, oy, ax, ay, bx, by, det;
    double width, height;
};

TexelMap texelMapOf(const SpriteVertex quad[4], int32_t w, int32_t h) {
    TexelMap m;
    m.ox = quad[0].x;
    m.oy = quad[0].y;
    m.ax = static_cast<double>(quad[1].x) - quad[0].x; // along u
    m.ay = static_cast<double>(quad[1].y) - quad[0].y;
    m.bx = static_cast<double>(quad[2].x) - quad[0].x; // along v
    m.by = static_cast<double>(quad[2].y) - quad[0].y;
    m.det = m.ax * m.by - m.ay * m.bx;
    m.width = w;
    m.height = h;
    return m;
}

bool onTexelEdge(const TexelMap& m, int px, int py) {
    const double qx = px - m.ox;
    const double qy = py - m.oy;
    const double s = (qx * m.by - qy * m.bx) / m.det * m.width;
    const double t = (m.ax * qy - m.ay * qx) / m.det * m.height;
    return std::fabs(s - std::round(s)) < TieTexels || std::fabs(t - std::round(t)) < TieTexels;
}

struct CrossCheck : ::testing::Test {
    static GaugeWindow* window;
    static Image background;
    static Image images[2];
    static SpriteHandle backgroundSprite;
    static SpriteHandle sprites[2];

    static void SetUpTestSuite() {
        prepareDirect3D();
        prepareSpriteDrawing();
        window = openGaugeWindow("VOR Tavrin - cross-check", 20, 20);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(openSurface(window));
        background = backgroundImage();
        images[0] = edgedImage();
        images[1] = needleImage();
        backgroundSprite = spriteOf(background);
        sprites[0] = spriteOf(images[0]);
        sprites[1] = spriteOf(images[1]);
        ASSERT_NE(backgroundSprite, 0u);
        ASSERT_NE(sprites[0], 0u);
        ASSERT_NE(sprites[1], 0u);
    }
    static void TearDownTestSuite() {
        releaseAllSprites();
        closeSurface();
        destroyGaugeWindow(window);
    }
};

GaugeWindow* CrossCheck::window = nullptr;
Image CrossCheck::background;
Image CrossCheck::images[2];
SpriteHandle CrossCheck::backgroundSprite = 0;
SpriteHandle CrossCheck::sprites[2] = {0, 0};

SoftTexture softTexture(const Image& im) {
    return SoftTexture{im.texels.data(), im.width, im.height, im.width};
}

struct Scene {
    int image;
    float degrees;
    BlendPair pair;
    const char* pairName;
    bool smooth;
    uint8_t intensity;
    int32_t x;
    int32_t y;
};

// Draws the scene both ways and compares the whole back buffer.
Comparison runScene(const Scene& s) {
    const Image& im = CrossCheck::images[s.image];
    const SpriteHandle sprite = CrossCheck::sprites[s.image];

    // Direct3D 9, through the compositor as the renderer uses it.
    d3d9Surface.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    setSmoothFiltering(false);
    beginFrame();
    setBlendPair(BlendNormal);
    drawSprite(CrossCheck::backgroundSprite, 0, 0, 255);
    setSmoothFiltering(s.smooth);
    setBlendPair(s.pair);
    setSpriteAngle(sprite, s.degrees);
    drawSprite(sprite, s.x, s.y, s.intensity);
    endFrame();
    presentFrame();
    std::vector<uint32_t> device(W * H);
    EXPECT_TRUE(readBackBuffer(device.data(), W));

    // The reference, from the same vertices.
    std::vector<uint32_t> reference(W * H, 0);
    SoftTarget target{reference.data(), W, H, W};
    SpriteVertex quad[4];
    placeSpriteQuad(quad, 0, 0, W, H, 0.0f, 255);
    softDrawQuad(target, softTexture(CrossCheck::background), quad,
                 SoftDrawState{BlendFactorSrcAlpha, BlendFactorInvSrcAlpha, false});
    placeSpriteQuad(quad, s.x, s.y, im.width, im.height, spriteRadians(s.degrees), s.intensity);
    softDrawQuad(target, softTexture(im), quad,
                 SoftDrawState{s.pair.source, s.pair.destination, s.smooth});

    // Coverage: the same quad, opaque white over black, in the reference.
    std::vector<uint32_t> white(static_cast<size_t>(im.width) * im.height, 0xFFFFFFFFu);
    std::vector<uint32_t> coverage(W * H, 0);
    SoftTarget coverTarget{coverage.data(), W, H, W};
    placeSpriteQuad(quad, s.x, s.y, im.width, im.height, spriteRadians(s.degrees), 255);
    softDrawQuad(coverTarget, SoftTexture{white.data(), im.width, im.height, im.width}, quad,
                 SoftDrawState{BlendFactorOne, BlendFactorZero, false});

    placeSpriteQuad(quad, s.x, s.y, im.width, im.height, spriteRadians(s.degrees), 255);
    const TexelMap map = texelMapOf(quad, im.width, im.height);
    const bool tiesPossible = !s.smooth && s.degrees != 0.0f;

    Comparison c{0, 0, 0, 0, 0, 0};
    for (int i = 0; i < W * H; ++i) {
        const int most = pixelDifference(device[i], reference[i]);
        if (most > 2 && tiesPossible && coverage[i] && onTexelEdge(map, i % W, i / W)) {
            ++c.ties;
            c.tieDifference = std::max(c.tieDifference, most);
        } else {
            c.maxDifference = std::max(c.maxDifference, most);
        }
        c.covered += coverage[i] != 0;
        c.differing += most >= 1;
        c.differingBy2 += most >= 2;
    }
    return c;
}

TEST_F(CrossCheck, Direct3D9MatchesTheSoftwareReference) {
    const float turns[] = {0.0f, 0.1f, 23.1f, 90.1f, 360.0f};
    const struct {
        BlendPair pair;
        const char* name;
    } pairs[] = {{BlendNormal, "normal"}, {BlendShadow, "shadow"}, {BlendLight, "light"}};
    const uint8_t intensities[] = {255, 170};

    std::printf("%-7s %-6s %-6s %5s %3s | %4s %8s %8s %8s %5s %7s\n", "image", "turn", "pair",
                "filt", "int", "max", "covered", "diff>=1", "diff>=2", "ties", "tie max");
    int worstUnturned = 0;
    int worstTurned = 0;
    double worstShareBy2 = 0.0;
    int totalTies = 0;
    for (int image = 0; image < 2; ++image) {
        for (float turn : turns) {
            for (const auto& p : pairs) {
                for (bool smooth : {false, true}) {
                    for (uint8_t intensity : intensities) {
                        // Odd places, so that edges fall on both sides of pixel centres.
                        const Scene s{image,
                                      turn,
                                      p.pair,
                                      p.name,
                                      smooth,
                                      intensity,
                                      image == 0 ? 117 : 143,
                                      image == 0 ? 131 : 113};
                        const Comparison c = runScene(s);
                        const double share = c.covered ? 100.0 * c.differing / c.covered : 0.0;
                        const double shareBy2 =
                            c.covered ? 100.0 * c.differingBy2 / c.covered : 0.0;
                        std::printf("%-7s %6.1f %-6s %5s %3d | %4d %8d %7.2f%% %7.2f%% %5d %7d\n",
                                    image == 0 ? "edged" : "needle", turn, p.name,
                                    smooth ? "lin" : "point", intensity, c.maxDifference, c.covered,
                                    share, shareBy2, c.ties, c.tieDifference);
                        totalTies += c.ties;
                        const bool turned = turn != 0.0f;
                        if (!turned) {
                            worstUnturned = std::max(worstUnturned, c.maxDifference);
                            EXPECT_LE(c.maxDifference, 1) << "unturned " << p.name;
                        } else {
                            worstTurned = std::max(worstTurned, c.maxDifference);
                            worstShareBy2 = std::max(worstShareBy2, shareBy2);
                            EXPECT_LE(c.maxDifference, 2) << "turn " << turn << " " << p.name;
                            EXPECT_LT(shareBy2, 1.0) << "turn " << turn << " " << p.name;
                        }
                    }
                }
            }
        }
    }
    std::printf("largest difference: unturned %d, turned %d; worst share off by 2 or more: "
                "%.3f%%; texel-edge ties: %d\n",
                worstUnturned, worstTurned, worstShareBy2, totalTies);
    std::fflush(stdout);
}

} // namespace
