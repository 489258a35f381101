#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/request.hpp"
#include "models/run.hpp"

// The two renderings of a finished collection run: Markdown for people, JUnit XML for CI tools.
namespace korvesta::net {

// The counters a run report prints besides the step results.
struct RunTotals {
  std::uint64_t total_steps = 0;
  std::uint64_t passed_steps = 0;
  std::uint64_t failed_steps = 0;
  std::uint64_t total_assertions = 0;
  std::uint64_t passed_assertions = 0;
  std::uint64_t total_duration_ms = 0;
  bool cancelled = false;
};

std::string format_markdown_report(std::string_view collection_name,
                                   const std::vector<CollectionRunStepResult>& steps,
                                   const RunTotals& totals);

// Every selected request is a test case: the steps run, then `not_run` (the requests a stop or a
// cancellation left out) as skipped ones, so the totals count every selected request.
std::string format_junit_xml(std::string_view collection_name, std::uint64_t failed_steps,
                             std::uint64_t total_duration_ms,
                             const std::vector<CollectionRunStepResult>& steps,
                             std::span<const HttpRequestSpec> not_run);

// The five markup characters as entities. So that any text makes well-formed XML 1.0, what XML
// cannot hold (C0 controls but TAB, LF and CR; U+FFFE, U+FFFF; bytes that are not UTF-8, lone
// surrogates among them) becomes U+FFFD; everything else is copied unchanged.
std::string xml_escape(std::string_view text);

// xml_escape, and TAB, LF and CR as character references, which attribute values need to keep
// them (a parser turns them into spaces otherwise).
std::string xml_escape_attribute(std::string_view text);

}  // namespace korvesta::net
