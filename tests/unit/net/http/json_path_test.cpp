#include "net/http/json_path.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/http/response_json.hpp"

namespace korvesta::net {
namespace {

using nlohmann::json;

std::string query_nlohmann_tree(const char* body, const char* path) {
  const json root = json::parse(body);
  const auto result = query_json_path(root, path);
  if (const auto* error = std::get_if<PathError>(&result)) return "error: " + error->message;
  json matches = json::array();
  for (const json* match : std::get<JsonPathMatches>(result)) matches.push_back(*match);
  return matches.dump();
}

std::string query_response_parse(const char* body, const char* path) {
  const auto parsed = ResponseJson::parse(body);
  if (!parsed) return "not JSON";
  const auto result = query_json_path(parsed->root(), path);
  if (const auto* error = std::get_if<PathError>(&result)) return "error: " + error->message;
  std::string text = "[";
  for (const JsonElement& match : std::get<ResponseJsonMatches>(result)) {
    if (text.size() > 1) text += ',';
    append_compact_json(text, match);
  }
  return text + "]";
}

// The matches as one compact JSON array, or the error text prefixed with "error: ". Both
// trees the walk reads must select the same values.
std::string run_query(const char* body, const char* path) {
  const std::string from_response = query_response_parse(body, path);
  EXPECT_EQ(query_nlohmann_tree(body, path), from_response) << body << " " << path;
  return from_response;
}

struct QueryCase {
  const char* body;
  const char* path;
  const char* expected;
};

TEST(JsonPathQuery, SelectsWhatEachPathNames) {
  const char* items = R"({"items":[{"id":"first"},{"id":"mid"},{"id":"last"}]})";
  const char* nested = R"({"a":{"id":1,"x":{"id":2}},"id":0})";
  const QueryCase cases[] = {
      // The root, with or without white space around '$'.
      {R"({"b":1,"a":[true,null]})", "$", R"([{"a":[true,null],"b":1}])"},
      {R"({"b":1,"a":[true,null]})", " \t$\u3000", R"([{"a":[true,null],"b":1}])"},
      // Dot, bracket and bare forms of one path.
      {items, "$.items[0].id", R"(["first"])"},
      {items, "$.items.0.id", R"(["first"])"},
      {items, "items[0]['id']", R"(["first"])"},
      {items, R"($["items"][1]["id"])", R"(["mid"])"},
      {items, "$items[0].id", R"(["first"])"},
      // Negative indexes count from the end; out of range selects nothing.
      {items, "$.items[-1].id", R"(["last"])"},
      {items, "$.items.-1.id", R"(["last"])"},
      {items, "$.items[-3].id", R"(["first"])"},
      {items, "$.items[-99]", "[]"},
      {items, "$.items[3]", "[]"},
      {items, "$.items.+2.id", R"(["last"])"},
      {items, "$.items[ +1 ].id", R"(["mid"])"},
      // An index on an object names the member spelled as its decimal text.
      {R"({"0":"x"})", "$[0]", R"(["x"])"},
      {R"({"01":"x","1":"y"})", "$.01", R"(["y"])"},
      {R"({"01":"x","1":"y"})", "$['01']", R"(["x"])"},
      {R"({"-1":"neg"})", "$.-1", R"(["neg"])"},
      {R"({"1e3":"key","1000":"index"})", "$.1e3", R"(["key"])"},
      {R"({"x1":"key"})", "$.x1", R"(["key"])"},
      {R"({"+":"plus","-":"minus"})", "$.+", R"(["plus"])"},
      {R"({"-":"minus"})", "$.-", R"(["minus"])"},
      {R"({"99999999999999999999":"big"})", "$.99999999999999999999", R"(["big"])"},
      // Wildcards: array elements in order, member values in member (byte) order.
      {R"({"data":{"b":2,"a":1,"c":3}})", "$.data.*", "[1,2,3]"},
      {R"({"data":{"b":2,"a":1}})", "$.data[*]", "[1,2]"},
      {R"({"data":{"b":2,"a":1}})", "$.data[ * ]", "[1,2]"},
      {R"({"b":[2],"a":{"k":1}})", "$..*", R"([{"k":1},[2]])"},
      {R"({"b":[2],"a":{"k":1}})", "$.*", R"([{"k":1},[2]])"},
      {R"({"b":[2],"a":{"k":1}})", "$..[*]", R"([{"k":1},[2]])"},
      {R"({"list":[{"id":1},{"id":2},{"id":3}]})", "$.list[*].id", "[1,2,3]"},
      {R"({"list":[{"id":1}]})", "$.list[*].id", "[1]"},
      {R"({"s":"text"})", "$.s.*", "[]"},
      // A bare or bracketed star after '$' without a dot: '$*' is a member name.
      {R"({"*":"star","a":1})", "$*", R"(["star"])"},
      // Recursive keys: depth first, pre-order, the root object's own member first.
      {nested, "$..id", "[0,1,2]"},
      {nested, "$..['id']", "[0,1,2]"},
      {R"({"a":[{"name":"x"},{"b":{"name":"y"}}],"name":"root"})", "$..name", R"(["root","x","y"])"},
      {R"({"a":{"0":"zero"},"b":["no"]})", "$..0", R"(["zero"])"},
      {R"({"a":[[1,2],[3]]})", "$.a..[0]", "[[1,2]]"},
      {R"({"name":{"name":"inner"}})", "$..name", R"([{"name":"inner"},"inner"])"},
      // Quoted keys are literal, with backslash escapes.
      {R"({"a.b":"dotted","a":{"b":"nested"}})", "$['a.b']", R"(["dotted"])"},
      {R"({"it's":"quoted"})", R"($['it\'s'])", R"(["quoted"])"},
      {R"({"a\\b":"slash"})", R"($['a\\b'])", R"(["slash"])"},
      {R"({"say \"hi\"":1})", R"($["say \"hi\""])", "[1]"},
      {R"({"0":"member"})", "$['0']", R"(["member"])"},
      {R"({"k":"spaced"})", "$[  'k'  ]", R"(["spaced"])"},
      {R"({"a]b":1})", "$['a]b']", "[1]"},
      // Bare names keep spaces, quotes and non-ASCII letters.
      {R"({"a b":1})", "$.a b", "[1]"},
      {R"({"'q'":2})", "$.'q'", "[2]"},
      {R"({"名字":"name"})", "$.名字", R"(["name"])"},
      // Nothing to follow: the walk stops without an error.
      {items, "$.missing.id", "[]"},
      {R"({"a":1})", "$.a.b", "[]"},
      {R"([1,2])", "$.a", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run_query(c.body, c.path), c.expected) << c.path;
}

TEST(JsonPathQuery, RepeatedKeysAndMemberOrderFollowTheRecordReader) {
  const QueryCase cases[] = {
      // The last of repeated keys counts, wherever the walk meets it.
      {R"({"k":1,"k":2})", "$.k", "[2]"},
      {R"({"k":{"x":1},"k":{"y":2}})", "$.k.x", "[]"},
      {R"({"b":1,"a":2,"b":3})", "$.*", "[2,3]"},
      {R"({"b":1,"a":2,"b":3})", "$[*]", "[2,3]"},
      {R"({"id":1,"x":{"id":2,"id":3},"id":4})", "$..id", "[4,3]"},
      {R"({"0":"first","0":"second"})", "$[0]", R"(["second"])"},
      {R"({"a":[1],"a":[2,3]})", "$.a[-1]", "[3]"},
      // Members in byte order of their names, not in the order written.
      {R"({"é":1,"z":2,"A":3,"a":4})", "$.*", "[3,4,2,1]"},
      {R"({"z":{"n":1},"a":{"n":2}})", "$..n", "[2,1]"},
      {R"({"b":{"y":1,"x":2,"x":3},"a":0})", "$", R"([{"a":0,"b":{"x":3,"y":1}}])"},
      // Numbers print as the record writer prints them.
      {R"({"n":[-0,1E2,1e20,0.00001,18446744073709551616,-9223372036854775809,1e-400]})", "$.n[*]",
       "[0,100.0,1e+20,1e-05,1.8446744073709552e+19,-9.223372036854776e+18,0.0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(run_query(c.body, c.path), c.expected) << c.body << " " << c.path;
}

TEST(JsonPathQuery, ReportsEachMalformedPath) {
  const QueryCase cases[] = {
      {"{}", "", "error: empty JSONPath expression"},
      {"{}", " \n ", "error: empty JSONPath expression"},
      {"{}", "$.a.", "error: trailing dot in JSONPath"},
      {"{}", "$..", "error: trailing dot in JSONPath"},
      {"{}", "$.", "error: trailing dot in JSONPath"},
      {"{}", "$...a", "error: empty segment in JSONPath"},
      {"{}", "$[", "error: unclosed bracket in JSONPath"},
      {"{}", "$[   ", "error: unclosed bracket in JSONPath"},
      {"{}", "$[0", "error: unclosed bracket in JSONPath"},
      {"{}", "$['a", "error: unclosed quote in JSONPath"},
      {"{}", R"($['a\)", "error: unclosed quote in JSONPath"},
      {"{}", R"($['a\'])", "error: unclosed quote in JSONPath"},
      {"{}", "$['a'x]", "error: expected ']' after quoted key"},
      {"{}", "$['a'", "error: expected ']' after quoted key"},
      {"{}", "$[*x]", "error: expected ']' after '*'"},
      {"{}", "$[*", "error: expected ']' after '*'"},
      {"{}", "$[name]", "error: invalid array index: name"},
      {"{}", "$[ na me ]", "error: invalid array index: na me"},
      {"{}", "$[]", "error: invalid array index: "},
      {"{}", "$[1.5]", "error: invalid array index: 1.5"},
      {"{}", "$[-]", "error: invalid array index: -"},
      {"{}", "$[99999999999999999999]", "error: invalid array index: 99999999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(run_query(c.body, c.path), c.expected) << c.path;
}

TEST(JsonPathTokens, IntegerRuleAndRecursionDecideTheTokenKind) {
  using T = PathToken;
  struct TokenCase {
    const char* path;
    std::vector<PathToken> tokens;
  };
  const TokenCase cases[] = {
      {"$.0", {T{T::Index{0}}}},
      {"$.01", {T{T::Index{1}}}},
      {"$.-1", {T{T::Index{-1}}}},
      {"$.+2", {T{T::Index{2}}}},
      {"$.-9223372036854775808", {T{T::Index{INT64_MIN}}}},
      {"$.9223372036854775808", {T{T::Key{"9223372036854775808"}}}},
      {"$.1e3", {T{T::Key{"1e3"}}}},
      {"a.b", {T{T::Key{"a"}}, T{T::Key{"b"}}}},
      {"$..7", {T{T::RecursiveKey{"7"}}}},
      {"$..[7]", {T{T::Index{7}}}},
      {"$..*", {T{T::Wildcard{}}}},
      {"$..['k']", {T{T::RecursiveKey{"k"}}}},
      {"$['k']", {T{T::Key{"k"}}}},
      {"$[0]x", {T{T::Index{0}}, T{T::Key{"x"}}}},
  };
  for (const auto& c : cases) {
    const auto tokens = tokenize_json_path(c.path);
    ASSERT_TRUE(std::holds_alternative<std::vector<PathToken>>(tokens)) << c.path;
    EXPECT_EQ(std::get<std::vector<PathToken>>(tokens), c.tokens) << c.path;
  }
}

TEST(JsonPathBracket, ReturnsTheTokenAndThePositionAfterTheBracket) {
  const std::u32string text = U"$[ 'k' ].x";
  const auto segment = parse_bracket_segment(text, 1, true);
  ASSERT_TRUE(std::holds_alternative<BracketSegment>(segment));
  EXPECT_EQ(std::get<BracketSegment>(segment).token, PathToken{PathToken::RecursiveKey{"k"}});
  EXPECT_EQ(std::get<BracketSegment>(segment).next, 8u);
}

TEST(JsonPathRecursion, WalksAValueFarDeeperThanTheCallStackAllows) {
  constexpr int kDepth = 200000;
  json value = json::object({{"id", kDepth}});
  for (int level = kDepth - 1; level >= 0; --level) {
    json outer = json::object();
    outer["id"] = level;
    outer["next"] = std::move(value);
    value = std::move(outer);
  }
  const auto result = query_json_path(value, "$..id");
  const auto& matches = std::get<JsonPathMatches>(result);
  ASSERT_EQ(matches.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(*matches.front(), 0);
  EXPECT_EQ(*matches.back(), kDepth);
}

TEST(JsonValueText, StringsAreBareAndEverythingElseIsCompactJson) {
  const std::pair<json, const char*> cases[] = {
      {json("plain \"quoted\" \u00e9"), "plain \"quoted\" \u00e9"},
      {json(nullptr), "null"},
      {json(true), "true"},
      {json(false), "false"},
      {json(42), "42"},
      {json(-7), "-7"},
      {json(18446744073709551615ull), "18446744073709551615"},
      {json(0.1), "0.1"},
      {json::parse(R"({"b":[1, 2],"a":{"s":"x"}})"), R"({"a":{"s":"x"},"b":[1,2]})"},
      {json::array(), "[]"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json_value_text(value), text);
}

}  // namespace
}  // namespace korvesta::net
