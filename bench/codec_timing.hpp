#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

// Best of `rounds` runs, in milliseconds; the best run is the least disturbed one.
template <class Work>
double best_ms(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

inline void print_figure(std::string_view name, double ours_ms, double peer_ms) {
  std::printf("%.*s: ours %.2f ms, peer %.2f ms, ratio %.2f\n", static_cast<int>(name.size()), name.data(), ours_ms,
              peer_ms, ours_ms / peer_ms);
}
