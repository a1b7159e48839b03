// Timing for the benchmarks: one run's wall-clock seconds, and medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

inline double seconds_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t.empty() ? 0.0 : t[t.size() / 2];
}

// One discarded run to warm the caches, then the median of `runs`.
inline double median_time(const std::function<void()>& run, int runs = 5) {
    seconds_of(run);
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(seconds_of(run));
    return median(std::move(t));
}

}  // namespace bench
