#include <chrono>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "net/bench/benchmark.hpp"
#include "net/bench/benchmark_stats.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;

TEST(BenchmarkStats, PercentileIndices) {
  struct Case {
    std::size_t n, p50, p95, p99;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 1}, {10, 5, 9, 9}, {100, 50, 94, 98}, {2000, 1000, 1899, 1979},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentile_index(c.n, 0.5), c.p50) << c.n;
    EXPECT_EQ(percentile_index(c.n, 0.95), c.p95) << c.n;
    EXPECT_EQ(percentile_index(c.n, 0.99), c.p99) << c.n;
  }
}

TEST(BenchmarkStats, RoundingToHundredthsGoesHalfAwayFromZeroOnTheProduct) {
  struct Case {
    double x, rounded;
  };
  const Case cases[] = {
      {0.125, 0.13},        {-0.125, -0.13},  // exact halves
      {2.675, 2.68},                          // 2.675 × 100 is 267.5 in doubles
      {1.005, 1.0},                           // 1.005 × 100 is just below 100.5
      {1234.5678, 1234.57}, {0.004, 0.0},    {7.0, 7.0},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_hundredths(c.x), c.rounded) << c.x;
}

TEST(BenchmarkStats, LatencyFigures) {
  EXPECT_EQ(compute_latency_stats({}), LatencyStats{});
  EXPECT_EQ(compute_latency_stats({3.14159}), (LatencyStats{3.14, 3.14, 3.14, 3.14, 3.14, 3.14}));

  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i + 0.001);
  // Indices 50, 94 and 98 of 1.001 … 100.001; the mean of the sorted values is 50.501.
  EXPECT_EQ(compute_latency_stats(hundred), (LatencyStats{1.0, 50.5, 51.0, 95.0, 99.0, 100.0}));

  std::vector<double> two{1.0, 4.0};  // (2 − 1) × 0.5 rounds up to the second value
  EXPECT_EQ(compute_latency_stats(two), (LatencyStats{1.0, 2.5, 4.0, 4.0, 4.0, 4.0}));
}

TEST(BenchmarkStats, SortingFollowsTheTotalOrderAndKeepsEqualValuesInPlace) {
  std::vector<double> latencies{3.0, 0.0, -0.0, 1.5, -2.0, 1.5};
  sort_latencies(latencies);
  ASSERT_EQ(latencies, (std::vector<double>{-2.0, -0.0, 0.0, 1.5, 1.5, 3.0}));
  EXPECT_TRUE(std::signbit(latencies[1]));
  EXPECT_FALSE(std::signbit(latencies[2]));
}

TEST(BenchmarkStats, ElapsedTimesAndRates) {
  EXPECT_EQ(whole_milliseconds(1999999ns), 1u);
  EXPECT_EQ(whole_milliseconds(999us), 0u);
  EXPECT_EQ(whole_milliseconds(2s + 5ms), 2005u);
  EXPECT_EQ(latency_milliseconds(1500us), 1.5);
  EXPECT_DOUBLE_EQ(latency_milliseconds(2s + 250us), 2000.25);  // (2 + 0.00025) × 1000 is not exact

  struct Case {
    std::uint64_t count, elapsed_ms;
    double per_second;
  };
  const Case cases[] = {
      {2000, 0, 2'000'000.0},  // under a millisecond counts as one
      {7, 1, 7000.0},         {2000, 27, 74074.07}, {3, 1000, 3.0}, {1, 3, 333.33}, {0, 50, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(requests_per_second(c.count, c.elapsed_ms), c.per_second) << c.count << "/" << c.elapsed_ms;
}

TEST(BenchmarkStats, ProgressMessagesPerRun) {
  struct Case {
    std::uint64_t requests, step, messages, last_multiple;
  };
  const Case cases[] = {
      {1, 1, 1, 1},    {10, 1, 10, 10},   {49, 1, 49, 49},      {50, 2, 25, 50},
      {51, 2, 26, 50}, {100, 4, 25, 100}, {2000, 80, 25, 2000}, {1999, 79, 26, 1975},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_step(c.requests), c.step) << c.requests;
    std::uint64_t messages = 0, last_multiple = 0;
    for (std::uint64_t n = 1; n <= c.requests; ++n) {
      if (!progress_due(n, c.requests, c.step)) continue;
      ++messages;
      if (n % c.step == 0) last_multiple = n;
    }
    EXPECT_EQ(messages, c.messages) << c.requests;
    EXPECT_EQ(last_multiple, c.last_multiple) << c.requests;
    EXPECT_TRUE(progress_due(c.requests, c.requests, c.step)) << "the last completion always reports";
  }
}

TEST(BenchmarkStats, StatusKeysAndRunSizes) {
  const std::pair<std::uint16_t, const char*> keys[] = {
      {200, "200"}, {404, "404"}, {503, "503"}, {418, "418"}, {0, "0"}, {99, "99"}, {65535, "65535"},
  };
  for (const auto& [status, key] : keys) EXPECT_EQ(status_code_key(status), key);

  const std::pair<std::uint64_t, std::uint64_t> requests[] = {{0, 1}, {1, 1}, {2000, 2000}, {5000, 2000}};
  for (const auto& [asked, sent] : requests) EXPECT_EQ(clamp_benchmark_requests(asked), sent) << asked;
  const std::pair<std::uint64_t, std::uint64_t> permits[] = {{0, 1}, {8, 8}, {64, 64}, {500, 64}};
  for (const auto& [asked, allowed] : permits)
    EXPECT_EQ(clamp_benchmark_concurrency(asked), allowed) << asked;
}

}  // namespace
}  // namespace korvesta::net
