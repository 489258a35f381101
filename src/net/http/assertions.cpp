#include "net/http/assertions.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/redact.hpp"
#include "net/http/response_json.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::net {

namespace {

using korvesta::trim_unicode_space;

struct Verdict {
  std::string actual;
  bool passed;
};

// Digits with an optional leading '+', within the unsigned 64-bit range.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Verdict status_equals(const AssertionRule& rule, const ResponseView& response) {
  std::string actual = std::to_string(response.status());
  const bool passed = actual == trim_unicode_space(rule.expected);
  return {std::move(actual), passed};
}

Verdict duration_lt(const AssertionRule& rule, const ResponseView& response) {
  // An unreadable limit is 0, which no duration is below.
  const std::uint64_t limit = read_unsigned(trim_unicode_space(rule.expected)).value_or(0);
  return {std::to_string(response.duration_ms()) + "ms", response.duration_ms() < limit};
}

Verdict body_contains(const AssertionRule& rule, const ResponseView& response) {
  if (response.body().find(rule.expected) == std::string_view::npos) return {"not found", false};
  return {"contains '" + rule.expected + "'", true};
}

Verdict header_exists(const AssertionRule& rule, const ResponseView& response) {
  std::string_view wanted = trim_unicode_space(rule.target);
  if (wanted.empty()) wanted = trim_unicode_space(rule.expected);
  const KeyValueItem* header = response.first_header(wanted);
  if (header == nullptr) return {"missing", false};
  // The value is shown, so a secret one is masked like everywhere else it is shown.
  return {redact_header_value(header->key, header->value), true};
}

// The member or element a dotted path names: no brackets, no negative or signed-minus indexes.
std::optional<JsonElement> walk_dotted_path(JsonElement root, std::string_view path) {
  JsonElement node = root;
  if (path.empty()) return node;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view piece = path.substr(0, dot);
    if (node.is_object()) {
      const auto member = find_member(node.get_object().value_unsafe(), piece);
      if (!member) return std::nullopt;
      node = *member;
    } else if (node.is_array()) {
      const simdjson::dom::array array = node.get_array().value_unsafe();
      const auto index = read_unsigned(piece);
      if (!index || *index >= array.size()) return std::nullopt;
      node = array.at(static_cast<std::size_t>(*index)).value_unsafe();
    } else {
      return std::nullopt;
    }
    if (dot == std::string_view::npos) return node;
    path.remove_prefix(dot + 1);
  }
}

Verdict json_field_equals(const AssertionRule& rule, const ResponseView& response) {
  const ResponseJson* parsed = response.parsed_json();
  if (parsed == nullptr) return {"response is not valid JSON", false};
  std::string_view path = trim_unicode_space(rule.target);
  while (path.starts_with("$.")) path.remove_prefix(2);
  while (path.starts_with('.')) path.remove_prefix(1);
  const auto field = walk_dotted_path(parsed->root(), path);
  if (!field) return {"field not found", false};
  std::string actual = json_value_text(*field);
  const bool passed = actual == trim_unicode_space(rule.expected);
  return {std::move(actual), passed};
}

Verdict judge(const AssertionRule& rule, const ResponseView& response) {
  switch (rule.kind) {
    case AssertionKind::StatusEquals:
      return status_equals(rule, response);
    case AssertionKind::DurationLt:
      return duration_lt(rule, response);
    case AssertionKind::BodyContains:
      return body_contains(rule, response);
    case AssertionKind::HeaderExists:
      return header_exists(rule, response);
    case AssertionKind::JsonFieldEquals:
      return json_field_equals(rule, response);
  }
  return {"", false};
}

}  // namespace

std::vector<AssertionResult> evaluate_assertions_with_json(std::span<const AssertionRule> rules,
                                                           const ResponseView& response) {
  std::vector<AssertionResult> results;
  for (const AssertionRule& rule : rules) {
    if (!rule.enabled) continue;
    Verdict verdict = judge(rule, response);
    results.push_back({rule.id, rule.kind, rule.target, rule.expected, std::move(verdict.actual), verdict.passed});
  }
  return results;
}

}  // namespace korvesta::net
