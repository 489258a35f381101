#include "models_ext/yaml_json.hpp"

#include <span>

#include <gtest/gtest.h>

#include "models/read_error.hpp"
#include "support/python_yaml.hpp"

namespace korvesta {
namespace {

using nlohmann::json;

std::string failure_of(std::string_view text) {
  try {
    parse_yaml_value(text);
  } catch (const ReadError& error) {
    return error.message();
  }
  return "ok";
}

TEST(YamlJson, ReadsScalarsByTheCoreSchemaAndKeysAsTexts) {
  struct Case {
    std::string yaml;
    json value;
  };
  const Case cases[] = {
      {"a: ~\nb: null\nc:\nd: 'null'", {{"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", "null"}}},
      {"[true, False, yes, on, 'true']", {true, false, "yes", "on", "true"}},
      {"[0, -3, 0x1F, 0o17, 18446744073709551615, 18446744073709551616]",
       {0u, -3, 31u, 15u, 18446744073709551615ull, 18446744073709551616.0}},
      {"[1.5, -2e3, .5, 1.0.0, '1.5', !!str 7]", {1.5, -2000.0, 0.5, "1.0.0", "1.5", "7"}},
      {"200: ok\ntrue: t\n~: n\n1.50: f", {{"200", "ok"}, {"true", "t"}, {"~", "n"}, {"1.50", "f"}}},
      {"k: v\nk: w", {{"k", "w"}}},
      {"? [a]\n: dropped\nkept: 1", {{"kept", 1u}}},
      {"text: |\n  two\n  lines\n", {{"text", "two\nlines\n"}}},
      {"base: &b {x: 1}\nuse: *b", {{"base", {{"x", 1u}}}, {"use", {{"x", 1u}}}}},
      {"", nullptr},
      {"{\"json\": [1, {\"too\": null}]}", {{"json", {1u, {{"too", nullptr}}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_yaml_value(c.yaml), c.value) << c.yaml;
}

TEST(YamlJson, UnreadMembersStayUnconverted) {
  std::vector<std::string> asked;
  const YamlUnread unread = [&](std::span<const std::string_view> keys) {
    std::string path;
    for (const auto key : keys) path += "/" + std::string(key);
    asked.push_back(path);
    return keys.back() == "skip";
  };
  EXPECT_EQ(parse_yaml_value("a: {skip: [1, 2], keep: 1}\nb: [{skip: x}, 3]\nskip: {deep: [1]}\n", unread),
            json::parse(R"({"a": {"skip": null, "keep": 1}, "b": [{"skip": null}, 3], "skip": null})"));
  EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/a/skip", "/a/keep", "/b", "/b/[]/skip", "/skip"}));
}

TEST(YamlJson, RefusesDeepNestingAndAliasFloods) {
  std::string deep_enough;
  for (int i = 0; i < 128; ++i) deep_enough += "[";
  deep_enough += std::string(128, ']');
  EXPECT_EQ(failure_of(deep_enough), "ok");
  EXPECT_EQ(failure_of("[" + deep_enough + "]"), "recursion limit exceeded at line 1 column 129");
  // Within the tree's own budget, but more copies than a value may hold.
  std::string copies = "base: &b [";
  for (int i = 0; i < 20000; ++i) copies += "1,";
  copies += "1]\nuse: [";
  for (int i = 0; i < 60; ++i) copies += "*b,";
  copies += "*b]\n";
  EXPECT_EQ(failure_of(copies), "repetition limit exceeded");
}

// Texts that YAML readers take for something else, or that need care to be written.
const std::vector<std::string> kAwkwardTexts = {
    "", " ", "200", "1.0.0", "0x1F", "1e5", "true", "Yes", "off", "~", "null", "=", "<<", "-", "- x", "? q", ": c",
    "a: b", "a #b", "#c", "&a", "*a", "!t", "|", ">", "'", "\"", "%d", "@x", "`x", "[x]", "{x}", "a,b",
    " lead", "trail ", "tab\there", "line\nfeed", "two\n\nlines\n\n", "\nlead", "cr\r\nlf", std::string("nul\0x", 5),
    "\x7f del", "\xc2\x85 nel", "\u2028 ls", "\u00e9\u4e2d\U0001F600", "{{baseUrl}}/api", "/pets/{id}",
    "x: |", std::string(1500, 'k'),
};

json awkward_tree() {
  json object = json::object();
  json list = json::array();
  for (const auto& text : kAwkwardTexts) {
    object[text] = text;
    list.push_back(text);
    list.push_back(json::object({{text, json::array({text, json::object()})}}));
  }
  return {{"texts", object},
          {"list", list},
          {"numbers", {0, -1, 18446744073709551615ull, 9.5, 1e20, -1.5e-7, 0.0}},
          {"flags", {true, false, nullptr}},
          {"empty", {{"object", json::object()}, {"array", json::array()}, {"nested", {json::array(), {json::array()}}}}}};
}

TEST(YamlJson, WrittenValuesReadBackTheSameHereAndInPython) {
  const json tree = awkward_tree();
  const std::string yaml = write_yaml_value(tree);
  EXPECT_EQ(parse_yaml_value(yaml), tree) << yaml;
  EXPECT_EQ(testing::python_yaml_versus_json(yaml, tree.dump()), "same") << yaml;
  for (const json& scalar : {json("a\nb"), json(3), json(nullptr), json::array(), json::object()}) {
    EXPECT_EQ(parse_yaml_value(write_yaml_value(scalar)), scalar) << write_yaml_value(scalar);
  }
}

TEST(YamlJson, WritesBlockStyleWithKeysInOrder) {
  const json tree = {{"b", {{"x", json::array({1, {{"k", "v"}, {"l", json::array({"a", "b"})}}})}}}, {"a", "200"}};
  EXPECT_EQ(write_yaml_value(tree),
            "a: '200'\n"
            "b:\n"
            "  x:\n"
            "  - 1\n"
            "  - k: v\n"
            "    l:\n"
            "    - a\n"
            "    - b\n");
}

}  // namespace
}  // namespace korvesta
