#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The benchmark's arithmetic: latency figures, rates, elapsed times, progress steps and
// outcome keys. Built without fast-math or FMA contraction, so every figure rounds the
// same way on every machine.
namespace korvesta::net {

// Histogram keys of requests that got no status.
inline constexpr std::string_view kBuildErrorKey = "BUILD_ERR";
inline constexpr std::string_view kNetworkErrorKey = "NETWORK_ERR";

// Progress messages a run sends, about: one every request count / this many completions.
inline constexpr std::uint64_t kProgressMessagesPerRun = 25;

// Milliseconds, each rounded to 2 decimals.
struct LatencyStats {
  double min = 0;
  double avg = 0;
  double p50 = 0;
  double p95 = 0;
  double p99 = 0;
  double max = 0;

  bool operator==(const LatencyStats&) const = default;
};

// The integer nearest to x × 100 (halves away from zero), divided by 100.
double round_to_hundredths(double x);

// (n − 1) × p rounded to the nearest integer (halves away from zero), at most n − 1; 0 for n 0.
std::size_t percentile_index(std::size_t n, double p);

// Over latencies sorted in ascending order; all zero for none.
LatencyStats compute_latency_stats(const std::vector<double>& sorted);

// Ascending by the IEEE total order of doubles; equal values keep their order.
void sort_latencies(std::vector<double>& latencies);

// Whole milliseconds, the fraction cut off.
std::uint64_t whole_milliseconds(std::chrono::steady_clock::duration elapsed);

// Milliseconds as (whole seconds + nanoseconds / 10^9) × 1000, not rounded.
double latency_milliseconds(std::chrono::steady_clock::duration elapsed);

// count / max(elapsed_ms / 1000, 0.001), rounded to 2 decimals.
double requests_per_second(std::uint64_t count, std::uint64_t elapsed_ms);

// Completions between two progress messages: max(request count / 25, 1).
std::uint64_t progress_step(std::uint64_t request_count);

// Whether the n-th completion sends progress: the last one and every multiple of the step.
bool progress_due(std::uint64_t n, std::uint64_t request_count, std::uint64_t step);

// The status code's decimal text.
std::string status_code_key(std::uint16_t status);

}  // namespace korvesta::net
