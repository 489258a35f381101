/*
 * Compares the URL parser with recorded results, one JSON object per line. Overrides are read
 * first and laid over the matching cases; then each input is parsed, with its base if it has one,
 * and must either fail as recorded or give the same parts. Mismatches are collected, so one run
 * reports all differing inputs.
 */
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "util/url.hpp"

namespace korvesta {
namespace {

// A file that cannot be opened gives an empty list and no error; the caller has to check for that.
// A malformed line throws from the JSON parser.
std::vector<nlohmann::json> read_json_lines(const std::string& name) {
  std::ifstream file(std::string(KORVESTA_TEST_FIXTURES) + "/url/" + name);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

// Expectations that Node's URL produced for the corpus (tools/url-reference regenerates them),
// with the few inputs where Node 20 departs from the standard replaced by the standard's answer.
std::vector<nlohmann::json> load_expectations() {
  // Both values are dumped as JSON, so a null base stays distinct from a base string spelled
  // "null".
  auto key = [](const nlohmann::json& entry) { return entry["input"].dump() + " " + entry["base"].dump(); };
  std::map<std::string, nlohmann::json> overrides;
  for (nlohmann::json& entry : read_json_lines("standard-overrides.jsonl")) {
    // The key is built before the entry is moved into the map, since it reads fields of that
    // entry.
    std::string entry_key = key(entry);
    overrides[entry_key] = std::move(entry);
  }
  std::vector<nlohmann::json> cases = read_json_lines("expectations.jsonl");
  // Counts corpus cases rather than overrides, so the final comparison holds only if each override
  // matches exactly one case.
  std::size_t applied = 0;
  for (nlohmann::json& expected : cases) {
    auto found = overrides.find(key(expected));
    if (found != overrides.end()) {
      expected = found->second;
      ++applied;
    }
  }
  // An override whose input left the corpus would silently test nothing.
  EXPECT_EQ(applied, overrides.size()) << "standard-overrides.jsonl names inputs that are not in the corpus";
  return cases;
}

// The parts the way the DOM's URL object shows them, so they compare with Node's.
nlohmann::json dom_parts(const Url& url) {
  // Bridges two differences in form: the scheme here has no colon, and an absent port is an empty
  // string.
  return {
      {"href", url.href()},
      {"origin", url.origin()},
      {"protocol", url.scheme() + ":"},
      {"username", url.username()},
      {"password", url.password()},
      {"hostname", std::string(url.hostname())},
      {"port", url.port() ? std::to_string(*url.port()) : ""},
      {"pathname", url.pathname()},
      {"search", url.search()},
      {"hash", url.hash()},
  };
}

TEST(UrlReference, SameSerialisationOrFailureAsNode) {
  const std::vector<nlohmann::json> cases = load_expectations();
  // Without this, missing fixture files would leave the loop below with nothing to do and the test
  // would pass.
  ASSERT_FALSE(cases.empty()) << "no expectations read from tests/fixtures/url";
  for (const nlohmann::json& expected : cases) {
    const std::string input = expected["input"];
    std::optional<Url> base;
    if (!expected["base"].is_null()) {
      base = Url::parse(expected["base"].get<std::string>());
      ASSERT_TRUE(base) << "base does not parse: " << expected["base"];
    }
    UrlError error = UrlError::None;
    std::optional<Url> url = Url::parse(input, base ? &*base : nullptr, &error);
    const std::string context = "input " + nlohmann::json(input).dump() + " base " + expected["base"].dump();
    if (expected.contains("failure")) {
      EXPECT_FALSE(url) << context << " parsed as " << (url ? url->href() : "");
      continue;
    }
    if (!url) {
      ADD_FAILURE() << context << " failed with \"" << url_error_message(error) << "\", expected "
                    << expected["href"];
      // There is no URL to take parts from, so the remaining checks are skipped for this input.
      continue;
    }
    nlohmann::json parts = dom_parts(*url);
    for (const auto& [key, value] : parts.items()) {
      // The recorded case is const, so the lookup needs the key to exist: a case that is not a
      // failure has to carry every part that dom_parts builds.
      EXPECT_EQ(value, expected[key]) << context << " differs in " << key;
    }
  }
}

}  // namespace
}  // namespace korvesta
