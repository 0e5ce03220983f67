#pragma once

#include <algorithm>
#include <vector>

// The median of a benchmark's repeated figures: on a shared machine a run now and then waits
// for a processor, and the median is not moved by it. At least one value.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
