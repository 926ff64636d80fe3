// percentile.h - the one summary of samples that the tests, benches and
// measuring programs print: the value at a fraction of the sorted samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value at fraction p (0 to 1) of the sorted samples, nearest rank; 0
// for no samples. percentile(v, 0.5) is the median.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}
