#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

// Runs ours and the peer in turns and keeps the best run of each: alternating puts both
// under the same machine load, the best run is the least disturbed one.
struct PairedTiming {
  double ours_ms = 1e300;
  double peer_ms = 1e300;
};

template <class Work>
double run_ms(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

template <class Ours, class Peer>
PairedTiming time_paired(int rounds, Ours&& ours, Peer&& peer) {
  PairedTiming timing;
  for (int i = 0; i < rounds; ++i) {
    timing.ours_ms = std::min(timing.ours_ms, run_ms(ours));
    timing.peer_ms = std::min(timing.peer_ms, run_ms(peer));
  }
  return timing;
}

inline void print_figure(std::string_view name, const PairedTiming& timing) {
  std::printf("%.*s: ours %.2f ms, peer %.2f ms, ratio %.2f\n", static_cast<int>(name.size()), name.data(),
              timing.ours_ms, timing.peer_ms, timing.ours_ms / timing.peer_ms);
}
