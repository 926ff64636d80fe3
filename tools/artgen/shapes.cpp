// shapes.cpp - cairo masks and FreeType lettering for the generator.
#include "tools/artgen/shapes.h"

#include <cairo-ft.h>
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr double Pi = 3.14159265358979323846;

// Each font file with the Debian package that brings it.
struct FontFile {
    const char* path;
    const char* package;
};
// Indexed by FontId from 0 to FontCount-1. loadFonts opens them in this order and names the
// package when a file is missing.
const FontFile FontFiles[FontCount] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"},
};

// Shared font state. loadFonts fills it, selectFont reads it and unloadFonts releases it. Each
// cairo face wraps the FreeType face at the same index.
struct Fonts {
    FT_Library library = nullptr;
    FT_Face faces[FontCount] = {};
    cairo_font_face_t* cairoFaces[FontCount] = {};
};
Fonts fonts;

// Turns off hinting and metric hinting and uses grey antialiasing, so outlines keep their exact
// shapes at any size. The options are set on `cr` and then freed.
void selectFont(cairo_t* cr, FontId font, double size) {
    cairo_set_font_face(cr, fonts.cairoFaces[font]);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, opts);
    cairo_font_options_destroy(opts);
}

} // namespace

// Must succeed before any text function runs. On a failure it returns false at once; faces loaded
// before the failure stay in `fonts` for unloadFonts to free.
bool loadFonts() {
    if (FT_Init_FreeType(&fonts.library) != 0) {
        std::fprintf(stderr, "artgen: FreeType did not start\n");
        return false;
    }
    for (int i = 0; i < FontCount; ++i) {
        if (FT_New_Face(fonts.library, FontFiles[i].path, 0, &fonts.faces[i]) != 0) {
            std::fprintf(stderr, "artgen: cannot load %s (Debian package %s)\n", FontFiles[i].path,
                         FontFiles[i].package);
            return false;
        }
        // `FT_LOAD_NO_HINTING` matches the hint style that selectFont turns off.
        fonts.cairoFaces[i] =
            cairo_ft_font_face_create_for_ft_face(fonts.faces[i], FT_LOAD_NO_HINTING);
    }
    return true;
}

// Cairo faces are destroyed before the FreeType faces they wrap, and the library goes last. The
// null checks let this follow a partial load. The final reset lets loadFonts run again.
void unloadFonts() {
    for (int i = 0; i < FontCount; ++i) {
        if (fonts.cairoFaces[i] != nullptr) {
            cairo_font_face_destroy(fonts.cairoFaces[i]);
        }
        if (fonts.faces[i] != nullptr) {
            FT_Done_Face(fonts.faces[i]);
        }
    }
    if (fonts.library != nullptr) {
        FT_Done_FreeType(fonts.library);
    }
    fonts = Fonts{};
}

// The callback paints in opaque black on an A8 surface. The alpha of each pixel becomes the mask
// value, from 0 to 1.
Mask drawMask(int width, int height, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    // Cairo's pixel (i, j) spans i..i+1; ours is centred on i.
    cairo_translate(cr, 0.5, 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    // Pending drawing is flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    Mask m = makeMask(width, height, 0.0f);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rasteriser leaves a pixel that an edge only grazes at 97 or
            // 3 per cent; such a pixel counts as inside or outside, so that
            // a window is fully transparent right up to its stated extent.
            const int v = data[y * stride + x];
            // Worked values: 246 reads as 1, 9 reads as 0, and 128 reads as about 0.502. The
            // cut-offs are about 96.5 and 3.5 per cent.
            maskAt(m, x, y) = v >= 246 ? 1.0f : (v <= 9 ? 0.0f : v / 255.0f);
        }
    }
    cairo_surface_destroy(surface);
    return m;
}

// Text is measured at size 100. x and y are then scaled separately so the ink box exactly fills
// x0..x1 by y0..y1. The bearings put the ink's top-left corner at (x0, y0). The path stays in `cr`
// for the caller to fill; save and restore undo only the transform.
void textInBox(cairo_t* cr, FontId font, const char* text, double x0, double y0, double x1,
               double y1) {
    const double size = 100.0;
    selectFont(cr, font, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    // For example, ink 60 wide at size 100 in a box 30 wide gives an x scale of 0.5.
    cairo_scale(cr, (x1 - x0) / e.width, (y1 - y0) / e.height);
    cairo_move_to(cr, -e.x_bearing, -e.y_bearing);
    cairo_text_path(cr, text);
    cairo_restore(cr);
}

// Places the ink box's centre at (cx, cy) and returns the ink height at this size.
double textCentred(cairo_t* cr, FontId font, double size, const char* text, double cx, double cy) {
    selectFont(cr, font, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.x_bearing - e.width / 2.0, cy - e.y_bearing - e.height / 2.0);
    cairo_text_path(cr, text);
    return e.height;
}

// The ink height of "E" per unit of font size. For example, 72 at size 100 gives 0.72. The 1x1
// surface exists only to give cairo a context to measure with.
double capHeightPerSize(FontId font) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    selectFont(cr, font, 100.0);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "E", &e);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return e.height / 100.0;
}

// A unit circle drawn under a scale by rx and ry. The new sub-path keeps a line from any current
// point out of the path.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The outer circle runs with increasing angle and the inner one backwards. Their opposite windings
// leave a hole under the nonzero fill rule.
void annulusPath(cairo_t* cr, double cx, double cy, double r0, double r1) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r1, 0, 2 * Pi);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r0, 2 * Pi, 0);
    cairo_close_path(cr);
}

// The angles are degrees clockwise from up. The outer arc runs from a0 to a1 and the inner arc
// back from a1 to a0, closing a ring sector.
void sectorPath(cairo_t* cr, double cx, double cy, double r0, double r1, double a0, double a1) {
    // Clockwise from up is cairo's angle (clockwise from +x) minus 90 degrees.
    const double c0 = (a0 - 90.0) * Pi / 180.0;
    const double c1 = (a1 - 90.0) * Pi / 180.0;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r1, c0, c1);
    cairo_arc_negative(cr, cx, cy, r0, c1, c0);
    cairo_close_path(cr);
}

// Unlike textCentred, this starts the text's origin at x on the baseline with no measuring.
void textAt(cairo_t* cr, FontId font, double size, const char* text, double x, double baseline) {
    selectFont(cr, font, size);
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, text);
}
