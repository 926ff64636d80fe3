// frame_compare.cpp - frames compared pixel by pixel (see frame_compare.h).
#include "tests/support/frame_compare.h"

#include <cstdlib>

// Only the bytes at shifts 0, 8 and 16 are compared, so the top pad byte never counts: 0x00FF0000
// against 0x00F00010 gives red 15 and blue 16, and the result is 16.
int pixelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        most = d > most ? d : most;
    }
    return most;
}

// Both arrays must hold pixels entries, and zero pixels gives all zeros. A pixel counts as
// differing when its largest channel is off at all, and as beyond when that exceeds byMoreThan;
// sum adds all three channels of every pixel.
FrameDifference compareFrames(const uint32_t* a, const uint32_t* b, size_t pixels, int byMoreThan) {
    FrameDifference d{0, 0, 0, 0};
    for (size_t i = 0; i < pixels; ++i) {
        int most = pixelDifference(a[i], b[i]);
        d.largest = most > d.largest ? most : d.largest;
        d.differing += most > 0;
        d.beyond += most > byMoreThan;
        for (int shift = 0; shift < 24; shift += 8) {
            d.sum += static_cast<uint64_t>(std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                    static_cast<int>((b[i] >> shift) & 0xFF)));
        }
    }
    return d;
}
