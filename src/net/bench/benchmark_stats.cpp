#include "net/bench/benchmark_stats.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace korvesta::net {
namespace {

// Statuses common enough to have their key text ready.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 15> kCommonStatusKeys{{
    {200, "200"},
    {201, "201"},
    {204, "204"},
    {301, "301"},
    {302, "302"},
    {304, "304"},
    {400, "400"},
    {401, "401"},
    {403, "403"},
    {404, "404"},
    {429, "429"},
    {500, "500"},
    {502, "502"},
    {503, "503"},
    {504, "504"},
}};

// Maps a double's bits so that unsigned comparison follows the IEEE total order.
std::uint64_t total_order_key(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) ? ~bits : bits | kSign;
}

}  // namespace

double round_to_hundredths(double x) {
  return std::round(x * 100.0) / 100.0;
}

std::size_t percentile_index(std::size_t n, double p) {
  if (n == 0) return 0;
  const double index = std::round(static_cast<double>(n - 1) * p);
  return std::min(static_cast<std::size_t>(index), n - 1);
}

LatencyStats compute_latency_stats(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  if (n == 0) return {};
  double sum = 0;
  for (double v : sorted) sum += v;
  return {
      .min = round_to_hundredths(sorted.front()),
      .avg = round_to_hundredths(sum / static_cast<double>(n)),
      .p50 = round_to_hundredths(sorted[percentile_index(n, 0.5)]),
      .p95 = round_to_hundredths(sorted[percentile_index(n, 0.95)]),
      .p99 = round_to_hundredths(sorted[percentile_index(n, 0.99)]),
      .max = round_to_hundredths(sorted.back()),
  };
}

void sort_latencies(std::vector<double>& latencies) {
  std::stable_sort(latencies.begin(), latencies.end(),
                   [](double a, double b) { return total_order_key(a) < total_order_key(b); });
}

std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

double latency_milliseconds(std::chrono::steady_clock::duration elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  return (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

double requests_per_second(std::uint64_t count, std::uint64_t elapsed_ms) {
  const double seconds = std::max(static_cast<double>(elapsed_ms) / 1000.0, 0.001);
  return round_to_hundredths(static_cast<double>(count) / seconds);
}

std::uint64_t progress_step(std::uint64_t request_count) {
  return std::max<std::uint64_t>(request_count / kProgressMessagesPerRun, 1);
}

bool progress_due(std::uint64_t n, std::uint64_t request_count, std::uint64_t step) {
  return n == request_count || n % step == 0;
}

std::string status_code_key(std::uint16_t status) {
  for (const auto& [code, text] : kCommonStatusKeys)
    if (code == status) return std::string(text);
  return std::to_string(status);
}

}  // namespace korvesta::net
