// Compares two raw 300 x 300 X8R8G8B8 frames: prints the largest channel
// difference and the share of pixels that differ by more than one, and fails
// when a difference exceeds the bounds that the compositors are held to.
//
//   frame_compare A.raw B.raw [MAX_DIFF [MAX_SHARE_PERCENT [BY_MORE_THAN]]]
// The share counts pixels whose largest channel difference is more than
// BY_MORE_THAN (default 1).
#include "tests/support/frame_compare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s A.raw B.raw [MAX_DIFF [MAX_SHARE_PERCENT]]\n", argv[0]);
        return 2;
    }
    const int maxAllowed = argc > 3 ? std::atoi(argv[3]) : 2;
    const double shareAllowed = argc > 4 ? std::atof(argv[4]) : 1.0;
    const int byMoreThan = argc > 5 ? std::atoi(argv[5]) : 1;
    const size_t pixels = 300 * 300;
    std::vector<uint32_t> a(pixels), b(pixels);
    for (int k = 0; k < 2; ++k) {
        FILE* f = std::fopen(argv[1 + k], "rb");
        std::vector<uint32_t>& frame = k ? b : a;
        if (!f || std::fread(frame.data(), 4, pixels, f) != pixels) {
            std::fprintf(stderr, "cannot read %s\n", argv[1 + k]);
            return 2;
        }
        std::fclose(f);
    }
    const FrameDifference d = compareFrames(a.data(), b.data(), pixels, byMoreThan);
    const double share = 100.0 * static_cast<double>(d.beyond) / static_cast<double>(pixels);
    std::printf("%s vs %s: largest channel difference %d, pixels differing %zu (%.3f%%), "
                "by more than %d: %.3f%%\n",
                argv[1], argv[2], d.largest, d.differing,
                100.0 * static_cast<double>(d.differing) / static_cast<double>(pixels), byMoreThan,
                share);
    return d.largest <= maxAllowed && share < shareAllowed ? 0 : 1;
}
