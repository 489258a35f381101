#include "net/bench/benchmark_engines.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>

#include "net/http/http_engine.hpp"

namespace korvesta::net {
namespace {
std::mutex engines_mutex;
// Never destroyed: like the shared engine's, their transfers may outlive static destruction.
std::array<HttpEngine*, kMaxBenchmarkEngineThreads> engines{};
}  // namespace

std::size_t benchmark_engine_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, kMaxBenchmarkEngineThreads);
}

std::vector<HttpEngine*> benchmark_engines(std::size_t count) {
  count = std::clamp<std::size_t>(count, 1, benchmark_engine_threads());
  std::lock_guard lock(engines_mutex);
  for (std::size_t i = 0; i < count; ++i)
    if (!engines[i]) engines[i] = new HttpEngine();
  return {engines.begin(), engines.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace korvesta::net
