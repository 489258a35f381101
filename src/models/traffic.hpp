/*
 * Defines the data exchanged about a mock server, a recording proxy and a benchmark, three groups
 * that share no state here. A server status contains its mock rules, the proxy status is separate
 * from the traffic entries it counts, and the benchmark types go from configuration to progress to
 * final report, the last two carrying a run_id. RecordTraits tables at the end bind keys to
 * members. MockRule and BenchmarkConfig mark keys as required or defaulted, while the others use
 * plain field entries.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "models/environment.hpp"
#include "models/field_table.hpp"
#include "models/key_value.hpp"
#include "models/request.hpp"

namespace korvesta {

// One route of the local mock server.
struct MockRule {
  std::string id;
  std::string name;
  std::string method;
  std::string path;
  bool match_prefix = false;
  // A rule built in code starts at 0, which is no valid HTTP status, so the code has to set it.
  // The table marks the key as required.
  std::uint16_t status = 0;
  std::uint64_t delay_ms = 0;
  std::vector<KeyValueItem> headers;
  std::string body;
  // Starts true, unlike match_prefix, so a default-built rule is switched on.
  bool enabled = true;
  // The counter lives inside the rule, so it takes part in equality: two rules with the same
  // settings but hit counts of 0 and 3 compare unequal.
  std::uint64_t hit_count = 0;

  bool operator==(const MockRule&) const = default;
};

// The two built-in rules (health check and create resource), in that order.
std::vector<MockRule> default_mock_rules();

// Holds the rules by value, which makes it a snapshot: later changes to rules kept elsewhere do
// not show up in it.
struct MockServerStatus {
  bool running = false;
  std::uint16_t port = 0;
  std::vector<MockRule> rules;

  bool operator==(const MockServerStatus&) const = default;
};

// The two body members are separate strings from size_bytes, and nothing ties their lengths to
// that number. Do not derive a size from a preview.
struct ProxyTrafficEntry {
  std::string id;
  std::uint64_t timestamp_ms = 0;
  std::string method;
  std::string url;
  std::uint16_t status = 0;
  std::uint64_t duration_ms = 0;
  std::vector<KeyValueItem> request_headers;
  std::vector<KeyValueItem> response_headers;
  std::string request_body_preview;
  std::string response_body_preview;
  std::uint64_t size_bytes = 0;

  bool operator==(const ProxyTrafficEntry&) const = default;
};

// Carries just the number of captured entries, so reading the status does not involve copying any
// traffic.
struct ProxyStatus {
  bool running = false;
  std::uint16_t port = 0;
  std::uint64_t captured_count = 0;

  bool operator==(const ProxyStatus&) const = default;
};

// Both counts start at 0 and the type sets no bounds on them or on their relation to each other,
// so a caller must fill in both.
struct BenchmarkConfig {
  HttpRequestSpec request;
  std::uint64_t concurrency = 0;
  std::uint64_t total_requests = 0;
  std::vector<EnvVariable> env_variables;

  bool operator==(const BenchmarkConfig&) const = default;
};

// The counters are stored side by side and not derived from one another, so an update has to keep
// completed, succeeded and failed consistent. The rate is a double and can hold a fraction such as
// 12.5 requests per second.
struct BenchmarkProgress {
  std::string run_id;
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t elapsed_ms = 0;
  double current_qps = 0;

  bool operator==(const BenchmarkProgress&) const = default;
};

// Latencies are doubles, so they can hold parts of a millisecond, while elapsed_ms holds whole
// ones. The defaulted equality compares doubles exactly: 0.1 + 0.2 does not equal 0.3, and a NaN
// in any of them makes a report unequal even to its own copy.
struct BenchmarkReport {
  std::string run_id;
  bool cancelled = false;
  std::uint64_t total_requests = 0;
  std::uint64_t completed = 0;
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t elapsed_ms = 0;
  double qps = 0;
  double min_ms = 0;
  double avg_ms = 0;
  double p50_ms = 0;
  double p95_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
  // Outcome key (status code text, "BUILD_ERR", "NETWORK_ERR") to count, in byte order.
  std::map<std::string, std::uint64_t> status_histogram;

  bool operator==(const BenchmarkReport&) const = default;
};

// Expecting text of the two count fields of BenchmarkConfig, the platform's unsigned size type.
inline constexpr std::string_view kSizeTypeExpecting = "size_t";

// Identity, matching path, status and body are required; the prefix flag, delay, headers, enabled
// flag and hit count are marked as defaulted. Moving a key from the second group to the first
// changes which stored rules the table describes as complete.
template <>
struct RecordTraits<MockRule> {
  static constexpr std::string_view expecting = "struct MockRule";
  static constexpr auto fields = std::make_tuple(
      required_field("id", &MockRule::id), required_field("name", &MockRule::name),
      required_field("method", &MockRule::method), required_field("path", &MockRule::path),
      default_field("matchPrefix", &MockRule::match_prefix), required_field("status", &MockRule::status),
      default_field("delayMs", &MockRule::delay_ms), default_field("headers", &MockRule::headers),
      required_field("body", &MockRule::body), default_field("enabled", &MockRule::enabled),
      default_field("hitCount", &MockRule::hit_count));
};

// The rules entry leads on to the MockRule table, so a key changed there changes this record's
// output too.
template <>
struct RecordTraits<MockServerStatus> {
  static constexpr std::string_view expecting = "struct MockServerStatus";
  static constexpr auto fields =
      std::make_tuple(field("running", &MockServerStatus::running), field("port", &MockServerStatus::port),
                      field("rules", &MockServerStatus::rules));
};

// Request and response headers share the element type KeyValueItem; the keys alone tell the two
// lists apart, so a swapped pair would still compile.
template <>
struct RecordTraits<ProxyTrafficEntry> {
  static constexpr std::string_view expecting = "struct ProxyTrafficEntry";
  static constexpr auto fields = std::make_tuple(
      field("id", &ProxyTrafficEntry::id), field("timestampMs", &ProxyTrafficEntry::timestamp_ms),
      field("method", &ProxyTrafficEntry::method), field("url", &ProxyTrafficEntry::url),
      field("status", &ProxyTrafficEntry::status), field("durationMs", &ProxyTrafficEntry::duration_ms),
      field("requestHeaders", &ProxyTrafficEntry::request_headers),
      field("responseHeaders", &ProxyTrafficEntry::response_headers),
      field("requestBodyPreview", &ProxyTrafficEntry::request_body_preview),
      field("responseBodyPreview", &ProxyTrafficEntry::response_body_preview),
      field("sizeBytes", &ProxyTrafficEntry::size_bytes));
};

template <>
struct RecordTraits<ProxyStatus> {
  static constexpr std::string_view expecting = "struct ProxyStatus";
  static constexpr auto fields =
      std::make_tuple(field("running", &ProxyStatus::running), field("port", &ProxyStatus::port),
                      field("capturedCount", &ProxyStatus::captured_count));
};

// The two counts override the text that describes the expected type. Their members stay
// std::uint64_t; the override changes the description, not the storage.
template <>
struct RecordTraits<BenchmarkConfig> {
  static constexpr std::string_view expecting = "struct BenchmarkConfig";
  static constexpr auto fields = std::make_tuple(
      required_field("request", &BenchmarkConfig::request),
      required_field("concurrency", &BenchmarkConfig::concurrency).expecting(kSizeTypeExpecting),
      required_field("totalRequests", &BenchmarkConfig::total_requests).expecting(kSizeTypeExpecting),
      default_field("envVariables", &BenchmarkConfig::env_variables));
};

// The key "total" here and "totalRequests" in the report are different names, so a reader cannot
// use one key for both records.
template <>
struct RecordTraits<BenchmarkProgress> {
  static constexpr std::string_view expecting = "struct BenchmarkProgress";
  static constexpr auto fields = std::make_tuple(
      field("runId", &BenchmarkProgress::run_id), field("completed", &BenchmarkProgress::completed),
      field("total", &BenchmarkProgress::total), field("succeeded", &BenchmarkProgress::succeeded),
      field("failed", &BenchmarkProgress::failed), field("elapsedMs", &BenchmarkProgress::elapsed_ms),
      field("currentQps", &BenchmarkProgress::current_qps));
};

// Needs a walker that handles double values and a std::map. The map is ordered by key text, so
// "200" comes before "404", and digits come before "BUILD_ERR".
template <>
struct RecordTraits<BenchmarkReport> {
  static constexpr std::string_view expecting = "struct BenchmarkReport";
  static constexpr auto fields = std::make_tuple(
      field("runId", &BenchmarkReport::run_id), field("cancelled", &BenchmarkReport::cancelled),
      field("totalRequests", &BenchmarkReport::total_requests),
      field("completed", &BenchmarkReport::completed), field("succeeded", &BenchmarkReport::succeeded),
      field("failed", &BenchmarkReport::failed), field("elapsedMs", &BenchmarkReport::elapsed_ms),
      field("qps", &BenchmarkReport::qps), field("minMs", &BenchmarkReport::min_ms),
      field("avgMs", &BenchmarkReport::avg_ms), field("p50Ms", &BenchmarkReport::p50_ms),
      field("p95Ms", &BenchmarkReport::p95_ms), field("p99Ms", &BenchmarkReport::p99_ms),
      field("maxMs", &BenchmarkReport::max_ms), field("statusHistogram", &BenchmarkReport::status_histogram));
};

}  // namespace korvesta
