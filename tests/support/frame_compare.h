// frame_compare.h - two frames of X8R8G8B8 pixels (the pad byte ignored)
// compared pixel by pixel: the comparison the renderer's tests, the Direct3D
// 9 cross-check and the frame_compare program share.
//
//   FrameDifference d = compareFrames(a, b, pixels, 1);
//   d.largest: the largest channel difference; d.beyond: pixels off by more than 1
#pragma once

#include <cstddef>
#include <cstdint>

struct FrameDifference {
    int largest;      // the largest difference of one channel, over every pixel
    size_t differing; // pixels with any channel off
    size_t beyond;    // pixels with a channel off by more than the bound given
    uint64_t sum;     // the channels' differences, all added up
};

// The largest difference of one colour channel between two pixels.
int pixelDifference(uint32_t a, uint32_t b);
FrameDifference compareFrames(const uint32_t* a, const uint32_t* b, size_t pixels, int byMoreThan);
