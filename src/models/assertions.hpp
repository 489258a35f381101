/*
 * Defines response checks and value extractors as plain records, each beside the table that gives
 * its JSON and YAML form. Rules and extractors are input: read_json and read_yaml_document fill
 * them through their tables, where each field is required or defaulted. The two result records are
 * only written, with every field present. The enums travel as lower-case texts looked up by
 * numeric value, so enumerator order and text order have to change together.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/field_table.hpp"

namespace korvesta {

// The order is tied to EnumTraits<AssertionKind>::values, because enum_text uses the enumerator's
// number as the array index: DurationLt is 1 and gives "duration_lt". A new enumerator needs its
// text at the same position and a larger array size.
enum class AssertionKind { StatusEquals, DurationLt, BodyContains, HeaderExists, JsonFieldEquals };

enum class ExtractorSource { JsonPath, Header, Regex };

// Printed names used by the run reports and the Markdown export ("StatusEquals", "JsonPath").
std::string_view assertion_kind_name(AssertionKind kind);
std::string_view extractor_source_name(ExtractorSource source);

template <>
struct EnumTraits<AssertionKind> {
  static constexpr std::array<std::string_view, 5> values = {"status_equals", "duration_lt", "body_contains",
                                                             "header_exists", "json_field_equals"};
};

template <>
struct EnumTraits<ExtractorSource> {
  // Indexed by ExtractorSource, so Regex (2) gives "regex".
  static constexpr std::array<std::string_view, 3> values = {"json_path", "header", "regex"};
};

struct AssertionRule {
  std::string id;
  AssertionKind kind = AssertionKind::StatusEquals;
  std::string target;
  std::string expected;
  bool enabled = true;

  // Compares all members, so two rules that differ only in id or enabled are unequal.
  bool operator==(const AssertionRule&) const = default;
};

template <>
struct RecordTraits<AssertionRule> {
  static constexpr std::string_view expecting = "struct AssertionRule";
  // A rule without "target" reads as an empty target, and one without "enabled" stays on.
  // Reordering the entries changes the output order and also the meaning of the array form.
  static constexpr auto fields = std::make_tuple(
      required_field("id", &AssertionRule::id), required_field("kind", &AssertionRule::kind),
      default_field("target", &AssertionRule::target), required_field("expected", &AssertionRule::expected),
      default_field("enabled", &AssertionRule::enabled));
};

// Repeats the rule's kind, target and expected text beside the actual text, so a result can be
// shown without looking up the rule again.
struct AssertionResult {
  std::string rule_id;
  AssertionKind kind = AssertionKind::StatusEquals;
  std::string target;
  std::string expected;
  std::string actual;
  bool passed = false;

  bool operator==(const AssertionResult&) const = default;
};

template <>
struct RecordTraits<AssertionResult> {
  static constexpr std::string_view expecting = "struct AssertionResult";
  // The keys are the wire names and differ from the member names: rule_id is written as "ruleId".
  static constexpr auto fields = std::make_tuple(
      field("ruleId", &AssertionResult::rule_id), field("kind", &AssertionResult::kind),
      field("target", &AssertionResult::target), field("expected", &AssertionResult::expected),
      field("actual", &AssertionResult::actual), field("passed", &AssertionResult::passed));
};

struct ResponseExtractor {
  std::string id;
  bool enabled = true;
  std::string name;
  ExtractorSource source = ExtractorSource::JsonPath;
  std::string expression;
  std::string target_var;
  bool secret = false;

  bool operator==(const ResponseExtractor&) const = default;
};

template <>
struct RecordTraits<ResponseExtractor> {
  static constexpr std::string_view expecting = "struct ResponseExtractor";
  static constexpr auto fields = std::make_tuple(
      required_field("id", &ResponseExtractor::id), default_field("enabled", &ResponseExtractor::enabled),
      default_field("name", &ResponseExtractor::name), required_field("source", &ResponseExtractor::source),
      required_field("expression", &ResponseExtractor::expression),
      required_field("targetVar", &ResponseExtractor::target_var),
      default_field("secret", &ResponseExtractor::secret));
};

struct ExtractedVarResult {
  std::string extractor_id;
  std::string name;
  std::string target_var;
  ExtractorSource source = ExtractorSource::JsonPath;
  std::string expression;
  // Empty is written as null, which keeps "no value" distinct from an extracted empty string,
  // written as "".
  std::optional<std::string> value;
  bool secret = false;
  // The type doesn't tie this flag to value or error; whoever fills the record has to keep the
  // three consistent.
  bool matched = false;
  std::optional<std::string> error;

  bool operator==(const ExtractedVarResult&) const = default;
};

template <>
struct RecordTraits<ExtractedVarResult> {
  static constexpr std::string_view expecting = "struct ExtractedVarResult";
  static constexpr auto fields = std::make_tuple(
      field("extractorId", &ExtractedVarResult::extractor_id), field("name", &ExtractedVarResult::name),
      field("targetVar", &ExtractedVarResult::target_var), field("source", &ExtractedVarResult::source),
      field("expression", &ExtractedVarResult::expression), field("value", &ExtractedVarResult::value),
      field("secret", &ExtractedVarResult::secret), field("matched", &ExtractedVarResult::matched),
      field("error", &ExtractedVarResult::error));
};

}  // namespace korvesta
