// SPDX-License-Identifier: MIT
#pragma once
// The benchmarks' timing: the best of several rounds, in seconds.

#include <algorithm>
#include <chrono>

template <typename F>
double BestSeconds(int rounds, F&& f) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}
