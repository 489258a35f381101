#include "net/http/assertions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/http/extractors.hpp"

namespace korvesta::net {
namespace {

AssertionRule rule(AssertionKind kind, std::string target, std::string expected) {
  return {"rule-1", kind, std::move(target), std::move(expected), true};
}

struct Observed {
  std::string actual;
  bool passed;
};

struct Response {
  std::uint16_t status = 200;
  std::uint64_t duration_ms = 0;
  std::vector<KeyValueItem> headers{};
  std::string body{};
};

Observed judge_one(const AssertionRule& r, const Response& response) {
  const ResponseView view(response.status, response.duration_ms, response.headers, response.body);
  const auto results = evaluate_assertions_with_json(std::span(&r, 1), view);
  EXPECT_EQ(results.size(), 1u);
  return results.empty() ? Observed{} : Observed{results[0].actual, results[0].passed};
}

struct RuleCase {
  AssertionKind kind;
  const char* target;
  const char* expected;
  const char* actual;
  bool passed;
};

void expect_cases(const Response& response, std::span<const RuleCase> cases) {
  for (const auto& c : cases) {
    const Observed observed = judge_one(rule(c.kind, c.target, c.expected), response);
    EXPECT_EQ(observed.actual, c.actual) << "target '" << c.target << "' expected '" << c.expected << "'";
    EXPECT_EQ(observed.passed, c.passed) << "target '" << c.target << "' expected '" << c.expected << "'";
  }
}

TEST(Assertions, StatusEqualsComparesTheDecimalCodeExactly) {
  using K = AssertionKind;
  const RuleCase cases[] = {
      {K::StatusEquals, "", "200", "200", true},
      {K::StatusEquals, "", "  200\t", "200", true},
      {K::StatusEquals, "", "200.0", "200", false},
      {K::StatusEquals, "", "2xx", "200", false},
      {K::StatusEquals, "", "", "200", false},
  };
  expect_cases({.status = 200}, cases);
  const RuleCase not_found[] = {{K::StatusEquals, "", "404", "404", true}};
  expect_cases({.status = 404}, not_found);
}

TEST(Assertions, DurationLtNeedsAReadableLimitAboveTheDuration) {
  using K = AssertionKind;
  const RuleCase at_499[] = {
      {K::DurationLt, "", "500", "499ms", true},
      {K::DurationLt, "", " +500 ", "499ms", true},
      {K::DurationLt, "", "499", "499ms", false},
      {K::DurationLt, "", "18446744073709551615", "499ms", true},
      {K::DurationLt, "", "18446744073709551616", "499ms", false},
  };
  expect_cases({.duration_ms = 499}, at_499);
  const RuleCase at_500[] = {{K::DurationLt, "", "500", "500ms", false}};
  expect_cases({.duration_ms = 500}, at_500);
  // Unreadable limits count as 0, which not even an instant answer is below.
  const RuleCase at_0[] = {
      {K::DurationLt, "", "abc", "0ms", false}, {K::DurationLt, "", "-5", "0ms", false},
      {K::DurationLt, "", "", "0ms", false},    {K::DurationLt, "", "+", "0ms", false},
      {K::DurationLt, "", "5 0", "0ms", false}, {K::DurationLt, "", "1", "0ms", true},
  };
  expect_cases({.duration_ms = 0}, at_0);
}

TEST(Assertions, BodyContainsSearchesTheUntrimmedTextCaseSensitively) {
  using K = AssertionKind;
  const RuleCase cases[] = {
      {K::BodyContains, "", "", "contains ''", true},
      {K::BodyContains, "", "ok", "contains 'ok'", true},
      {K::BodyContains, "", " ok", "not found", false},
      {K::BodyContains, "", "OK", "not found", false},
      {K::BodyContains, "", "ok\n", "not found", false},
  };
  expect_cases({.body = "ok"}, cases);
}

TEST(Assertions, HeaderExistsReportsTheFirstValueMaskedWhenSensitive) {
  using K = AssertionKind;
  Response response;
  response.headers = {
      {"content-type", "application/json", true}, {"etag", "\"v1\"", true},
      {"etag", "\"v2\"", true},                   {"set-cookie", "session=secret", true},
      {"authorization", "", true},
  };
  const RuleCase cases[] = {
      {K::HeaderExists, "Content-Type", "", "application/json", true},
      {K::HeaderExists, "  content-type ", "ignored", "application/json", true},
      {K::HeaderExists, "", "etag", "\"v1\"", true},
      {K::HeaderExists, " \t", " ETag ", "\"v1\"", true},
      {K::HeaderExists, "Set-Cookie", "", "[REDACTED]", true},
      {K::HeaderExists, "authorization", "", "", true},
      {K::HeaderExists, "x-missing", "etag", "missing", false},
      {K::HeaderExists, "", "", "missing", false},
  };
  expect_cases(response, cases);
}

TEST(Assertions, JsonFieldEqualsWalksADottedPath) {
  using K = AssertionKind;
  Response response;
  response.body = R"({"data":{"items":[{"id":7},{"id":8}]},"id":"top","s":"42","n":42,"z":null,)"
                  R"("t":true,"f":1.5,"items[0]":"literal","$":"dollar","":{"x":"empty key"}})";
  const char* whole =
      R"({"":{"x":"empty key"},"$":"dollar","data":{"items":[{"id":7},{"id":8}]},"f":1.5,"id":"top",)"
      R"("items[0]":"literal","n":42,"s":"42","t":true,"z":null})";
  const RuleCase cases[] = {
      {K::JsonFieldEquals, "$.data.items.0.id", "7", "7", true},
      {K::JsonFieldEquals, "data.items.0.id", "7", "7", true},
      {K::JsonFieldEquals, ".data.items.0.id", " 7 ", "7", true},
      {K::JsonFieldEquals, "  $.data.items.+1.id", "8", "8", true},
      {K::JsonFieldEquals, "$.$.data.items.01.id", "8", "8", true},
      {K::JsonFieldEquals, "$..id", "top", "top", true},
      {K::JsonFieldEquals, "$", "dollar", "dollar", true},
      {K::JsonFieldEquals, "s", "42", "42", true},
      {K::JsonFieldEquals, "n", "42", "42", true},
      {K::JsonFieldEquals, "z", "null", "null", true},
      {K::JsonFieldEquals, "t", "true", "true", true},
      {K::JsonFieldEquals, "f", "1.5", "1.5", true},
      {K::JsonFieldEquals, "data.items", "[]", R"([{"id":7},{"id":8}])", false},
      {K::JsonFieldEquals, "", "x", whole, false},
      {K::JsonFieldEquals, "$.", whole, whole, true},
      {K::JsonFieldEquals, "items[0]", "literal", "literal", true},
      {K::JsonFieldEquals, "data.items[0]", "7", "field not found", false},
      {K::JsonFieldEquals, "data.items.-1.id", "8", "field not found", false},
      {K::JsonFieldEquals, "data.items.2", "", "field not found", false},
      {K::JsonFieldEquals, "data.items. 1", "", "field not found", false},
      {K::JsonFieldEquals, "data.items.18446744073709551616", "", "field not found", false},
      {K::JsonFieldEquals, "data.items.", "", "field not found", false},
      {K::JsonFieldEquals, "s.length", "", "field not found", false},
      {K::JsonFieldEquals, "z.x", "", "field not found", false},
      {K::JsonFieldEquals, "missing", "", "field not found", false},
      {K::JsonFieldEquals, "Data.items", "", "field not found", false},
      {K::JsonFieldEquals, "..x", "empty key", "field not found", false},
  };
  expect_cases(response, cases);

  Response root_string;
  root_string.body = R"("just text")";
  const RuleCase on_string[] = {{K::JsonFieldEquals, "$.", "just text", "just text", true}};
  expect_cases(root_string, on_string);
}

TEST(Assertions, JsonFieldEqualsReadsTheValueTheRecordReaderBuilds) {
  using K = AssertionKind;
  Response response;
  response.body = "\xEF\xBB\xBF" R"({"id":"first","n":{"z":1,"a":2,"z":3},"id":"last","big":18446744073709551616,)"
                  R"("neg":-0,"f":[1E2]})";
  const RuleCase cases[] = {
      {K::JsonFieldEquals, "id", "last", "last", true},
      {K::JsonFieldEquals, "n", R"({"a":2,"z":3})", R"({"a":2,"z":3})", true},
      {K::JsonFieldEquals, "big", "1.8446744073709552e+19", "1.8446744073709552e+19", true},
      {K::JsonFieldEquals, "neg", "0", "0", true},
      {K::JsonFieldEquals, "f.0", "100.0", "100.0", true},
  };
  expect_cases(response, cases);
}

TEST(Assertions, BodyThatIsNotJsonFailsOnlyTheJsonRules) {
  Response response{.status = 200, .duration_ms = 3, .headers = {}, .body = "<html>ok</html>"};
  const std::vector<AssertionRule> rules = {
      rule(AssertionKind::JsonFieldEquals, "a", "1"),
      rule(AssertionKind::StatusEquals, "", "200"),
      rule(AssertionKind::BodyContains, "", "ok"),
      rule(AssertionKind::JsonFieldEquals, "", ""),
  };
  const ResponseView view(response.status, response.duration_ms, response.headers, response.body);
  const auto results = evaluate_assertions_with_json(rules, view);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].actual, "response is not valid JSON");
  EXPECT_FALSE(results[0].passed);
  EXPECT_TRUE(results[1].passed);
  EXPECT_TRUE(results[2].passed);
  EXPECT_EQ(results[3].actual, "response is not valid JSON");
  EXPECT_FALSE(results[3].passed);

  response.body = std::string(kMaxResponseJsonDepth + 1, '[') + std::string(kMaxResponseJsonDepth + 1, ']');
  EXPECT_EQ(judge_one(rule(AssertionKind::JsonFieldEquals, "", ""), response).actual,
            "response is not valid JSON");
}

TEST(Assertions, ResultsCopyEnabledRulesInOrderUntrimmed) {
  std::vector<AssertionRule> rules = {
      {"a", AssertionKind::StatusEquals, " t ", " 200 ", true},
      {"b", AssertionKind::BodyContains, "", "x", false},
      {"c", AssertionKind::HeaderExists, " ETag ", "", true},
  };
  const std::vector<KeyValueItem> headers = {{"etag", "v", true}};
  const ResponseView view(200, 1, headers, "");
  const std::vector<AssertionResult> expected = {
      {"a", AssertionKind::StatusEquals, " t ", " 200 ", "200", true},
      {"c", AssertionKind::HeaderExists, " ETag ", "", "v", true},
  };
  EXPECT_EQ(evaluate_assertions_with_json(rules, view), expected);

  for (auto& r : rules) r.enabled = false;
  EXPECT_TRUE(evaluate_assertions_with_json(rules, view).empty());
}

// A body near the 20 MiB read limit.
std::string large_json_body() {
  std::string body = R"({"items":[)";
  for (int i = 0; body.size() < 20 * 1024 * 1024 - 100; ++i) {
    if (i > 0) body += ',';
    body += R"({"id":)" + std::to_string(i) + R"(,"name":"item-)" + std::to_string(i) + R"(","ok":true})";
  }
  body += R"(],"meta":{"status":"done"}})";
  return body;
}

TEST(ResponseRules, LargeBodyIsParsedOnceForAssertionsAndExtractors) {
  const std::string body = large_json_body();
  const std::vector<AssertionRule> rules = {rule(AssertionKind::JsonFieldEquals, "$.meta.status", "done"),
                                            rule(AssertionKind::JsonFieldEquals, "items.0.name", "item-0")};
  ResponseExtractor extractor{"x", true, "", ExtractorSource::JsonPath, "$.items[-1].ok", "last", false};
  const ResponseView view(200, 1, {}, body);

  const auto assertions = evaluate_assertions_with_json(rules, view);
  const ResponseJson* parsed = view.parsed_json();
  const auto extracted = evaluate_extractors_with_json(std::span(&extractor, 1), view);

  ASSERT_EQ(assertions.size(), 2u);
  EXPECT_TRUE(assertions[0].passed);
  EXPECT_TRUE(assertions[1].passed);
  ASSERT_EQ(extracted.size(), 1u);
  EXPECT_EQ(extracted[0].value, "true");
  EXPECT_EQ(view.parsed_json(), parsed);
}

TEST(ResponseRules, NoJsonRuleNeverParsesTheBody) {
  const std::vector<AssertionRule> rules = {rule(AssertionKind::StatusEquals, "", "200"),
                                            rule(AssertionKind::BodyContains, "", "1"),
                                            {"off", AssertionKind::JsonFieldEquals, "a", "1", false}};
  const std::vector<ResponseExtractor> extractors = {
      {"r", true, "", ExtractorSource::Regex, "\\d", "v", false},
      {"h", true, "", ExtractorSource::Header, "etag", "v", false},
      {"j", false, "", ExtractorSource::JsonPath, "$.a", "v", false},
      {"k", true, "", ExtractorSource::JsonPath, "   ", "v", false},
  };
  const ResponseView view(200, 1, {}, R"({"a":1})");
  evaluate_assertions_with_json(rules, view);
  evaluate_extractors_with_json(extractors, view);
  EXPECT_FALSE(view.json_parsed());
}

}  // namespace
}  // namespace korvesta::net
