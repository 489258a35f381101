#include "net/http/extractors.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "net/http/response_json.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::net {

namespace {

using korvesta::trim_unicode_space;

// Compiled size of one extractor's regular expression.
constexpr std::int64_t kRegexProgramLimit = 1 << 20;
// RE2 draws program and match cache from one budget, two thirds of it going to the program,
// so this budget caps the program at kRegexProgramLimit and leaves the rest to the cache.
constexpr std::int64_t kRegexMemoryBudget = kRegexProgramLimit * 3 / 2;

// What one extractor found: a value, nothing, or the reason it could not look.
struct Extraction {
  std::optional<std::string> value;
  std::optional<std::string> error;
};

Extraction from_header(const ResponseExtractor& extractor, const ResponseView& response) {
  const KeyValueItem* header = response.first_header(trim_unicode_space(extractor.expression));
  if (header == nullptr) return {};
  return {header->value, std::nullopt};
}

Extraction from_regex(const ResponseExtractor& extractor, const ResponseView& response) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kRegexMemoryBudget);
  const RE2 pattern(extractor.expression, options);
  if (!pattern.ok()) return {std::nullopt, "invalid regex: " + pattern.error()};

  // Group 0 is the whole match; group 1 wins when the pattern has it and it took part.
  const int groups = std::min(pattern.NumberOfCapturingGroups(), 1) + 1;
  re2::StringPiece found[2];
  const std::string_view body = response.body();
  if (!pattern.Match(re2::StringPiece(body.data(), body.size()), 0, body.size(), RE2::UNANCHORED, found,
                     groups)) {
    return {};
  }
  const re2::StringPiece& chosen = groups == 2 && found[1].data() != nullptr ? found[1] : found[0];
  return {std::string(chosen.data(), chosen.size()), std::nullopt};
}

// Several matches read as one compact JSON array, written element by element without copies.
std::string matches_text(const ResponseJsonMatches& matches) {
  if (matches.size() == 1) return json_value_text(matches.front());
  std::string text = "[";
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) text += ',';
    append_compact_json(text, matches[i]);
  }
  text += ']';
  return text;
}

Extraction from_json_path(const ResponseExtractor& extractor, const ResponseView& response) {
  const ResponseJson* parsed = response.parsed_json();
  if (parsed == nullptr) return {std::nullopt, "response body is not valid JSON"};
  auto result = query_json_path(parsed->root(), extractor.expression);
  if (auto* error = std::get_if<PathError>(&result)) return {std::nullopt, std::move(error->message)};
  const auto& matches = std::get<ResponseJsonMatches>(result);
  if (matches.empty()) return {};
  return {matches_text(matches), std::nullopt};
}

Extraction extract(const ResponseExtractor& extractor, const ResponseView& response) {
  switch (extractor.source) {
    case ExtractorSource::Header:
      return from_header(extractor, response);
    case ExtractorSource::Regex:
      return from_regex(extractor, response);
    case ExtractorSource::JsonPath:
      return from_json_path(extractor, response);
  }
  return {};
}

}  // namespace

std::vector<ExtractedVarResult> evaluate_extractors_with_json(std::span<const ResponseExtractor> extractors,
                                                              const ResponseView& response) {
  std::vector<ExtractedVarResult> results;
  for (const ResponseExtractor& extractor : extractors) {
    if (!extractor.enabled || trim_unicode_space(extractor.expression).empty()) continue;
    Extraction found = extract(extractor, response);
    ExtractedVarResult& result = results.emplace_back();
    result.extractor_id = extractor.id;
    result.name = trim_unicode_space(extractor.name).empty() ? extractor.target_var : extractor.name;
    result.target_var = std::string(trim_unicode_space(extractor.target_var));
    result.source = extractor.source;
    result.expression = extractor.expression;
    result.matched = found.value.has_value();
    result.value = std::move(found.value);
    result.secret = extractor.secret;
    result.error = std::move(found.error);
  }
  return results;
}

}  // namespace korvesta::net
