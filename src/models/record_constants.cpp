/*
 * Holds fixed names for two enumerations and the built-in lists of proxy exclusions and mock
 * rules. The lists are built anew on each call, so callers may change what they get.
 */
#include "models/assertions.hpp"
#include "models/settings.hpp"
#include "models/traffic.hpp"

namespace korvesta {

// The enumerator's number is the index into the array, so enumerators must count up from 0 and a
// new one needs its name at the same position.
std::string_view assertion_kind_name(AssertionKind kind) {
  static constexpr std::string_view names[] = {"StatusEquals", "DurationLt", "BodyContains", "HeaderExists",
                                               "JsonFieldEquals"};
  return names[static_cast<std::size_t>(kind)];
}

std::string_view extractor_source_name(ExtractorSource source) {
  static constexpr std::string_view names[] = {"JsonPath", "Header", "Regex"};
  return names[static_cast<std::size_t>(source)];
}

std::vector<std::string> default_proxy_exclude_hosts() {
  return {"trevalis.dev", "*.local"};
}

// The health body is joined around KORVESTA_VERSION: the raw string ends with the opening quote of
// the version and the last piece closes it. Nothing is escaped, so the version must not contain
// quotes or backslashes.
std::vector<MockRule> default_mock_rules() {
  const std::vector<KeyValueItem> json_header = {{"Content-Type", "application/json", true}};
  MockRule health{
      "mock-health",
      "Health Check",
      "GET",
      "/api/health",
      false,
      200,
      0,
      json_header,
      std::string(R"({"status":"ok","service":"korvesta-mock","version":")") + KORVESTA_VERSION + "\"}",
      true,
      0};
  MockRule items{"mock-items",
                 "Create Resource",
                 "POST",
                 "/api/items",
                 true,
                 201,
                 25,
                 json_header,
                 R"({"created":true,"id":"item-001","engine":"korvesta"})",
                 true,
                 0};
  return {health, items};
}

}  // namespace korvesta
