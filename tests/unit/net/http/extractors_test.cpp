#include "net/http/extractors.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/http/response_json.hpp"

namespace korvesta::net {
namespace {

ResponseExtractor extractor(ExtractorSource source, std::string expression) {
  ResponseExtractor e;
  e.id = "ex-1";
  e.name = "name";
  e.source = source;
  e.expression = std::move(expression);
  e.target_var = "var";
  return e;
}

ExtractedVarResult extract_one(const ResponseExtractor& e, std::string_view body,
                               const std::vector<KeyValueItem>& headers = {}) {
  const ResponseView response(200, 5, headers, body);
  auto results = evaluate_extractors_with_json(std::span(&e, 1), response);
  EXPECT_EQ(results.size(), 1u) << e.expression;
  return results.empty() ? ExtractedVarResult{} : results.front();
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Whether a body reads as JSON, by the response parse and by the nlohmann reader alike.
bool parses_as_json(std::string_view text) {
  const bool by_response = ResponseJson::parse(text) != nullptr;
  EXPECT_EQ(parse_response_json(text).has_value(), by_response) << text.substr(0, 80);
  return by_response;
}

std::string compact_text(const ResponseJson& parsed) {
  std::string text;
  append_compact_json(text, parsed.root());
  return text;
}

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
  for (const auto& c : cases) {
    const ExtractedVarResult result = extract_one(extractor(c.source, c.expression), c.body);
    EXPECT_EQ(result.value, c.value) << c.expression;
    EXPECT_EQ(result.matched, c.value.has_value()) << c.expression;
    EXPECT_EQ(result.error, c.error) << c.expression;
  }
}

TEST(ResponseJson, ANulByteAfterTheValueIsTrailingData) {
  // The nlohmann reader stops at a NUL byte and took what came before it for the whole body.
  EXPECT_EQ(ResponseJson::parse(std::string("[1]\0", 4)), nullptr);
  EXPECT_EQ(ResponseJson::parse(std::string("{\"a\":1}\0{\"a\":2}", 15)), nullptr);
  const ExtractedVarResult result =
      extract_one(extractor(ExtractorSource::JsonPath, "$.a"), std::string_view("{\"a\":1}\0junk", 12));
  EXPECT_EQ(result.error, "response body is not valid JSON");
}

TEST(Extractors, JsonPathReadsRepeatedKeysAndWideNumbersAsTheRecordReader) {
  using S = ExtractorSource;
  const ValueCase cases[] = {
      {S::JsonPath, "$.token", R"({"token":"old","token":"new"})", "new", std::nullopt},
      {S::JsonPath, "$.*", R"({"b":"x","a":"y","b":"z"})", R"(["y","z"])", std::nullopt},
      {S::JsonPath, "$.id", R"({"id":98765432109876543210})", "9.876543210987654e+19", std::nullopt},
      {S::JsonPath, "$.id", R"({"id":-0})", "0", std::nullopt},
      {S::JsonPath, "$.id", "\xEF\xBB\xBF{\"id\":7}", "7", std::nullopt},
      {S::JsonPath, "$.id", R"({"id":1e400})", std::nullopt, "response body is not valid JSON"},
      {S::JsonPath, "$.id", R"({"id":1} {"id":2})", std::nullopt, "response body is not valid JSON"},
  };
  for (const auto& c : cases) {
    const ExtractedVarResult result = extract_one(extractor(c.source, c.expression), c.body);
    EXPECT_EQ(result.value, c.value) << c.body;
    EXPECT_EQ(result.error, c.error) << c.body;
  }
}

TEST(Extractors, RegexProgramIsLimitedToOneMebibyte) {
  // RE2 spends 8 bytes per instruction: 120,000 fit in 1 MiB, 200,000 do not.
  auto literal_run = [](int thousands) {
    std::string pattern;
    for (int i = 0; i < thousands; ++i) pattern += "a{1000}";
    return pattern;
  };
  const ExtractedVarResult fits = extract_one(extractor(ExtractorSource::Regex, literal_run(120)), "a");
  EXPECT_EQ(fits.error, std::nullopt);
  const ExtractedVarResult huge = extract_one(extractor(ExtractorSource::Regex, literal_run(200)), "a");
  EXPECT_FALSE(huge.matched);
  EXPECT_EQ(huge.error, "invalid regex: pattern too large - compile failed");
}

TEST(Extractors, HeaderSourceTakesTheFirstValueUnderCaseFolding) {
  const std::vector<KeyValueItem> headers = {
      {"content-type", "text/plain", true},
      {"x-request-id", "first", true},
      {"x-request-id", "second", true},
      {"set-cookie", "session=secret", true},
  };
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
  ResponseExtractor e = extractor(ExtractorSource::JsonPath, " $.token ");
  e.id = "ext-7";
  e.name = "  ";
  e.target_var = "  authToken ";
  e.secret = true;
  const ExtractedVarResult result = extract_one(e, R"({"token":"abc"})");
  const ExtractedVarResult expected{"ext-7", "  authToken ", "authToken", ExtractorSource::JsonPath,
                                    " $.token ", "abc", true, true, std::nullopt};
  EXPECT_EQ(result, expected);

  e.name = " Token ";
  EXPECT_EQ(extract_one(e, R"({"token":"abc"})").name, " Token ");
}

TEST(Extractors, ResultsFollowTheExtractorOrderAndShareOneParse) {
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
  const ResponseJson* parsed = response.parsed_json();
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(response.parsed_json(), parsed);
}

TEST(ResponseJson, AcceptsNestingUpToTheLimitAndNothingDeeper) {
  EXPECT_TRUE(parses_as_json(nested_arrays(kMaxResponseJsonDepth)));
  EXPECT_FALSE(parses_as_json(nested_arrays(kMaxResponseJsonDepth + 1)));
  EXPECT_FALSE(parses_as_json(nested_arrays(100000)));

  std::string objects;
  for (std::size_t i = 0; i < kMaxResponseJsonDepth; ++i) objects += R"({"k":)";
  objects += "1" + std::string(kMaxResponseJsonDepth, '}');
  EXPECT_TRUE(parses_as_json(objects));
  EXPECT_FALSE(parses_as_json("[" + objects + "]"));

  // Depth counts open containers, not how many came before.
  std::string siblings = "[";
  for (int i = 0; i < 1000; ++i) siblings += (i ? "," : "") + nested_arrays(kMaxResponseJsonDepth - 1);
  EXPECT_TRUE(parses_as_json(siblings + "]"));

  const ExtractedVarResult deep =
      extract_one(extractor(ExtractorSource::JsonPath, "$[0]"), nested_arrays(kMaxResponseJsonDepth + 1));
  EXPECT_EQ(deep.error, "response body is not valid JSON");
}

TEST(ResponseJson, ParsesWhatTheJsonReaderAccepts) {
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
    const auto response = ResponseJson::parse(text);
    ASSERT_NE(response, nullptr) << text;
    EXPECT_EQ(compact_text(*response), compact) << text;
  }
  for (const char* text : {"", "   ", "{", "[1,]", "{\"a\":1}x", "nul", "'a'", "[1] [2]"}) {
    EXPECT_FALSE(parses_as_json(text)) << text;
  }
}

// Bodies on which a fast parser and the record reader could part ways: each must read as
// the value the record reader builds (compact text), or be refused by both.
TEST(ResponseJson, ReadsWhatTheRecordReaderReadsWhereParsersDiffer) {
  constexpr const char* kNotJson = nullptr;
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<std::string, const char*> cases[] = {
      // Integers beyond 64 bits become floating point; those within stay exact.
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {R"({"s":"18446744073709551616","n":[123456789012345678901234567890]})",
       R"({"n":[1.2345678901234568e+29],"s":"18446744073709551616"})"},
      {"1" + std::string(400, '0'), kNotJson},
      {"[18446744073709551616,]", kNotJson},
      {"018446744073709551616", kNotJson},
      // Negative zero: an integer 0, a float -0.0.
      {"-0", "0"},
      {"[-0,-0.0,0.0]", "[0,-0.0,0.0]"},
      // Out of range floats: too large is refused, too small is zero.
      {"1e400", kNotJson},
      {"[-1e400]", kNotJson},
      {"1e-400", "0.0"},
      {"[1E2,1e20,0.00001,2.5e-7,123.456]", "[100.0,1e+20,1e-05,2.5e-07,123.456]"},
      // Repeated keys: the last one counts; members sorted by name.
      {R"({"k":1,"k":2})", R"({"k":2})"},
      {R"({"b":1,"a":{"x":1},"b":2,"a":[3]})", R"({"a":[3],"b":2})"},
      {R"({"z":{"k":"first","k":"last"}})", R"({"z":{"k":"last"}})"},
      // Strings: invalid UTF-8 and lone surrogates are refused; escapes are decoded.
      {"\"a\xff\"", kNotJson},
      {"[\"\xc3\"]", kNotJson},
      {"\"\xed\xa0\x80\"", kNotJson},
      {R"("\ud800")", kNotJson},
      {R"("\udc00")", kNotJson},
      {R"(["\ud83d\ude00","\u00e9\/\u0001\u007f"])", "[\"\xF0\x9F\x98\x80\",\"\xC3\xA9/\\u0001\x7f\"]"},
      // One byte-order mark at the very start is skipped; anywhere else it is not JSON.
      {bom + R"({"a":1})", R"({"a":1})"},
      {bom + " [1] ", "[1]"},
      {" " + bom + "[1]", kNotJson},
      {bom + bom + "[1]", kNotJson},
      {"\xEF\xBB[1]", kNotJson},
      {"[1]" + bom, kNotJson},
      // Trailing data after the value: white space only.
      {"[1]\n\t\r ", "[1]"},
      {"1 2", kNotJson},
      {"{} {}", kNotJson},
      {"[1]\f", kNotJson},
  };
  for (const auto& [text, compact] : cases) {
    const auto response = ResponseJson::parse(text);
    const auto reader = parse_response_json(text);
    if (compact == kNotJson) {
      EXPECT_EQ(response, nullptr) << text;
      EXPECT_FALSE(reader.has_value()) << text;
      continue;
    }
    ASSERT_NE(response, nullptr) << text;
    ASSERT_TRUE(reader.has_value()) << text;
    EXPECT_EQ(compact_text(*response), compact) << text;
    EXPECT_EQ(reader->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), compact) << text;
  }
}

}  // namespace
}  // namespace korvesta::net
