/*
 * Checks what extractors pull out of a response by JSON path, regex or header, and which bodies
 * the JSON parser accepts. The extractor helper builds a record and extract_one runs it against a
 * new view, returning its single result; tests on skipping, order and shared parsing pass several
 * records to one view. The parser is also tested directly, above all at its nesting limit, because
 * JSON path extraction depends on it.
 */
#include "net/extractors.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvesta::net {
namespace {

// Leaves enabled at its default, which has to be on: extract_one expects one result, and a
// disabled extractor gives none.
ResponseExtractor extractor(ExtractorSource source, std::string expression) {
  ResponseExtractor e;
  e.id = "ex-1";
  e.name = "name";
  e.source = source;
  e.expression = std::move(expression);
  e.target_var = "var";
  return e;
}

// The result is returned by value, so it outlives the view and the list. Each call makes a new
// view, so no parsed body carries over between cases.
ExtractedVarResult extract_one(const ResponseExtractor& e, std::string_view body,
                               const std::vector<KeyValueItem>& headers = {}) {
  const ResponseView response(200, 5, headers, body);
  auto results = evaluate_extractors_with_json(std::span(&e, 1), response);
  EXPECT_EQ(results.size(), 1u) << e.expression;
  return results.empty() ? ExtractedVarResult{} : results.front();
}

// Depth 3 gives "[[[]]]", which is valid JSON with exactly that many open arrays at its deepest
// point.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Both optionals empty means the extractor ran properly and found nothing, which is distinct from
// an error.
struct ValueCase {
  ExtractorSource source;
  const char* expression;
  const char* body;
  std::optional<std::string> value;
  std::optional<std::string> error;
};

TEST(Extractors, ValueOrErrorOfEachSource) {
  using S = ExtractorSource;
  const char* list3 = R"({"list":[{"id":1},{"id":2},{"id":3}]})";
  // JSON path expressions are trimmed, regex patterns are not, so " id" misses "id". The same path
  // "$.list[*].id" gives "1" for one match but "[1,2,3]" for three. A JSON null is a match with
  // the text "null". For "x(y?)z" on "xz", group 1 takes part with empty text, so the value is ""
  // and not "xz".
  const ValueCase cases[] = {
      // JSON path: one match is its text, several a compact array, none no value.
      {S::JsonPath, " $ ", R"({"b":1,"a":[true,null]})", R"({"a":[true,null],"b":1})", std::nullopt},
      {S::JsonPath, "$.list[*].id", list3, "[1,2,3]", std::nullopt},
      {S::JsonPath, "$.list[*].id", R"({"list":[{"id":1}]})", "1", std::nullopt},
      {S::JsonPath, "$..s", R"({"a":{"s":"x"},"s":"y"})", R"(["y","x"])", std::nullopt},
      {S::JsonPath, "$.s", R"({"s":"say \"hi\""})", R"(say "hi")", std::nullopt},
      {S::JsonPath, "$.n", R"({"n":null})", "null", std::nullopt},
      {S::JsonPath, "$.f", R"({"f":false})", "false", std::nullopt},
      {S::JsonPath, "$.items[-99]", R"({"items":[1,2]})", std::nullopt, std::nullopt},
      {S::JsonPath, "$.a.", R"({"a":1})", std::nullopt, "trailing dot in JSONPath"},
      {S::JsonPath, "$[name]", R"({"a":1})", std::nullopt, "invalid array index: name"},
      {S::JsonPath, "$.a", "not json", std::nullopt, "response body is not valid JSON"},
      {S::JsonPath, "$.a", R"({"a":1} trailing)", std::nullopt, "response body is not valid JSON"},
      {S::JsonPath, "$.a", "", std::nullopt, "response body is not valid JSON"},
      // Regex: group 1 when it took part, else the whole leftmost match.
      {S::Regex, R"(id=(\d+))", "id=42;id=7", "42", std::nullopt},
      {S::Regex, R"(\d+)", "id=42;id=7", "42", std::nullopt},
      {S::Regex, "(a)|b", "b", "b", std::nullopt},
      {S::Regex, "x(y?)z", "xz", "", std::nullopt},
      {S::Regex, "(?P<word>[a-z]+)-(\\d)", "ab-1", "ab", std::nullopt},
      {S::Regex, R"(\d+)", "none here", std::nullopt, std::nullopt},
      {S::Regex, " id", "id", std::nullopt, std::nullopt},
      {S::Regex, "(", "anything", std::nullopt, "invalid regex: missing ): ("},
      {S::Regex, "a{2,1}", "aa", std::nullopt, "invalid regex: invalid repetition size: {2,1}"},
  };
  // matched must follow from the presence of a value, not from its length: an empty captured text
  // still counts as matched.
  for (const auto& c : cases) {
    const ExtractedVarResult result = extract_one(extractor(c.source, c.expression), c.body);
    EXPECT_EQ(result.value, c.value) << c.expression;
    EXPECT_EQ(result.matched, c.value.has_value()) << c.expression;
    EXPECT_EQ(result.error, c.error) << c.expression;
  }
}

TEST(Extractors, RegexProgramIsLimitedToOneMebibyte) {
  // RE2 spends 8 bytes per instruction: 120,000 fit in 1 MiB, 200,000 do not.
  auto literal_run = [](int thousands) {
    // RE2 refuses repeat counts above 1000, so longer runs are made by joining blocks of 1000. At
    // 8 bytes each, 120 blocks need 960,000 bytes and 200 need 1,600,000, against a limit of
    // 1,048,576.
    std::string pattern;
    for (int i = 0; i < thousands; ++i) pattern += "a{1000}";
    return pattern;
  };
  // Just the error is checked, since a one-letter body cannot match 120,000 letters; the point is
  // that the pattern compiles.
  const ExtractedVarResult fits = extract_one(extractor(ExtractorSource::Regex, literal_run(120)), "a");
  EXPECT_EQ(fits.error, std::nullopt);
  const ExtractedVarResult huge = extract_one(extractor(ExtractorSource::Regex, literal_run(200)), "a");
  EXPECT_FALSE(huge.matched);
  EXPECT_EQ(huge.error, "invalid regex: pattern too large - compile failed");
}

TEST(Extractors, HeaderSourceTakesTheFirstValueUnderCaseFolding) {
  // The cookie value is expected in full below, whereas a header assertion reports it masked.
  const std::vector<KeyValueItem> headers = {
      {"content-type", "text/plain", true},
      {"x-request-id", "first", true},
      {"x-request-id", "second", true},
      {"set-cookie", "session=secret", true},
  };
  // The whole name must match: "x-request" does not find x-request-id. A header that is absent
  // gives no value and no error.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"X-Request-Id", "first"},
      {"  X-Request-Id \t", "first"},
      {"Set-Cookie", "session=secret"},
      {"x-missing", std::nullopt},
      {"x-request", std::nullopt},
  };
  for (const auto& [expression, value] : cases) {
    const ExtractedVarResult result = extract_one(extractor(ExtractorSource::Header, expression), "", headers);
    EXPECT_EQ(result.value, value) << expression;
    EXPECT_EQ(result.matched, value.has_value()) << expression;
    EXPECT_EQ(result.error, std::nullopt) << expression;
  }
}

TEST(Extractors, DisabledAndBlankExtractorsProduceNoEntry) {
  ResponseExtractor disabled = extractor(ExtractorSource::Header, "a");
  disabled.enabled = false;
  // The ideographic space U+3000 counts as blank, so trimming is not limited to ASCII. The empty
  // regex is skipped as well, although as a pattern it would match any body.
  const std::vector<ResponseExtractor> extractors = {
      disabled,
      extractor(ExtractorSource::JsonPath, " \u3000 "),
      extractor(ExtractorSource::Regex, ""),
      extractor(ExtractorSource::Header, "kept"),
  };
  const ResponseView response(200, 1, {}, "{}");
  const auto results = evaluate_extractors_with_json(extractors, response);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].expression, "kept");
  // A blank json_path expression never parses the body.
  EXPECT_FALSE(response.json_parsed());
}

TEST(Extractors, ResultCopiesTheRecordWithNameFallbackAndTrimmedTarget) {
  // A blank name is replaced by the target variable exactly as written, spaces included, while the
  // target itself is trimmed. The expression also keeps its spaces in the result. The secret flag
  // is passed along and the value "abc" is not masked.
  ResponseExtractor e = extractor(ExtractorSource::JsonPath, " $.token ");
  e.id = "ext-7";
  e.name = "  ";
  e.target_var = "  authToken ";
  e.secret = true;
  const ExtractedVarResult result = extract_one(e, R"({"token":"abc"})");
  const ExtractedVarResult expected{"ext-7", "  authToken ", "authToken", ExtractorSource::JsonPath,
                                    " $.token ", "abc", true, true, std::nullopt};
  EXPECT_EQ(result, expected);

  // A name with some text in it is copied as it stands, without trimming.
  e.name = " Token ";
  EXPECT_EQ(extract_one(e, R"({"token":"abc"})").name, " Token ");
}

TEST(Extractors, ResultsFollowTheExtractorOrderAndShareOneParse) {
  // The regex sits between two JSON paths, so grouping the work by source would show up as a
  // changed order of results.
  const std::vector<ResponseExtractor> extractors = {
      extractor(ExtractorSource::JsonPath, "$.a"),
      extractor(ExtractorSource::Regex, "\"b\":(\\d)"),
      extractor(ExtractorSource::JsonPath, "$.b"),
  };
  const ResponseView response(200, 1, {}, R"({"a":1,"b":2})");
  const auto results = evaluate_extractors_with_json(extractors, response);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].value, "1");
  EXPECT_EQ(results[1].value, "2");
  EXPECT_EQ(results[2].value, "2");
  const nlohmann::json* parsed = response.parsed_json();
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(response.parsed_json(), parsed);
}

TEST(ResponseJson, AcceptsNestingUpToTheLimitAndNothingDeeper) {
  // The limit is inclusive. Even 100,000 levels must come back as an ordinary empty result rather
  // than exhaust the stack.
  EXPECT_TRUE(parse_response_json(nested_arrays(kMaxResponseJsonDepth)).has_value());
  EXPECT_FALSE(parse_response_json(nested_arrays(kMaxResponseJsonDepth + 1)).has_value());
  EXPECT_FALSE(parse_response_json(nested_arrays(100000)).has_value());

  // Builds objects nested exactly to the limit around the number 1, which adds no level of its
  // own. Wrapping them in one array goes over, so arrays and objects share the same count.
  std::string objects;
  for (std::size_t i = 0; i < kMaxResponseJsonDepth; ++i) objects += R"({"k":)";
  objects += "1" + std::string(kMaxResponseJsonDepth, '}');
  EXPECT_TRUE(parse_response_json(objects).has_value());
  EXPECT_FALSE(parse_response_json("[" + objects + "]").has_value());

  // Depth counts open containers, not how many came before.
  std::string siblings = "[";
  // The outer array plus limit - 1 inner levels reaches exactly the limit, 1000 times over. A
  // counter that failed to go down at closing brackets would reject this.
  for (int i = 0; i < 1000; ++i) siblings += (i ? "," : "") + nested_arrays(kMaxResponseJsonDepth - 1);
  EXPECT_TRUE(parse_response_json(siblings + "]").has_value());

  // The path asks for just the first element, yet the whole body is refused because parsing comes
  // before the lookup.
  const ExtractedVarResult deep =
      extract_one(extractor(ExtractorSource::JsonPath, "$[0]"), nested_arrays(kMaxResponseJsonDepth + 1));
  EXPECT_EQ(deep.error, "response body is not valid JSON");
}

TEST(ResponseJson, ParsesWhatTheJsonReaderAccepts) {
  // Dumping shows what was kept: keys come out sorted, the last of two equal keys wins, and 1.5e3
  // stays a floating-point number, printed as 1500.0. A bare number or string is a complete
  // document.
  const std::pair<const char*, const char*> valid[] = {
      {R"( {"b":1,"a":2} )", R"({"a":2,"b":1})"},
      {R"({"k":1,"k":2})", R"({"k":2})"},
      {"42", "42"},
      {R"("text")", R"("text")"},
      {"[1.5e3,true]", "[1500.0,true]"},
  };
  for (const auto& [text, compact] : valid) {
    const auto parsed = parse_response_json(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(parsed->dump(), compact) << text;
  }
  // Text left over after a complete value is an error, as in "[1] [2]", so the parser must not
  // stop at the first value.
  for (const char* text : {"", "   ", "{", "[1,]", "{\"a\":1}x", "nul", "'a'", "[1] [2]"}) {
    EXPECT_FALSE(parse_response_json(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace korvesta::net
