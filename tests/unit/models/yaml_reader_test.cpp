/*
 * Feeds small YAML documents to the reader and compares the outcome as one string, either ok with
 * the record written as JSON or the full error message with its path and place. Most cases append
 * lines to a common head and build the expected JSON from a default request. The central rule is
 * that plain fields take scalars as text, while fields inside the auth and body unions keep the
 * scalar's YAML type and refuse a wrong one. Because lines and columns are pinned, a change to a
 * head text shifts the expected places.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "unit/models/codec_outcome.hpp"

namespace korvesta::testing {
namespace {

// The first request's mapping begins at line 4 column 3; extra lines start at line 8.
const std::string kHead = "id: c1\nname: Demo\nrequests:\n- id: r1\n  name: n\n  method: GET\n  url: u\n";
// Errors in the contents of a union name the request and the place where its mapping starts, not
// the line of the bad value. These two constants stand for that path and place.
const std::string kRequestPlace = "requests[0]: ";
const std::string kAtRequest = " at line 4 column 3";

// The first request written back as JSON, or the reader's message.
std::string first_request(std::string_view extra) {
  try {
    // The extra lines need two spaces of indentation to belong to the request. Keys that the head
    // already sets, such as name, would count as duplicates.
    const CollectionFile file = read_yaml_document<CollectionFile>(kHead + std::string(extra));
    return "ok " + write_json(file.requests.at(0));
  } catch (const ReadError& error) {
    return error.message();
  }
}

// Returns the outcome of a default request with the value of one key replaced: timeoutMs and 16
// turn 15000 into 16. The key must occur in the text, because a failed find is not checked.
std::string request_json(const std::string& replace_key, const std::string& value) {
  std::string text =
      R"({"id":"r1","name":"n","method":"GET","url":"u","params":[],"headers":[],"auth":{"type":"none"},)"
      R"("body":{"mode":"none"},"assertions":[],"extractors":[],"timeoutMs":15000,"followRedirects":true})";
  const std::string key = "\"" + replace_key + "\":";
  const std::size_t at = text.find(key) + key.size();
  // A value ends at the next comma followed by a quote, which works because no default value
  // contains that pair. The last field has no comma after it, so it ends before the closing brace.
  const std::size_t end = replace_key == "followRedirects" ? text.size() - 1 : text.find(",\"", at);
  return "ok " + text.replace(at, end - at, value);
}

struct YamlCase {
  std::string extra;
  std::string expected;
};

void run_request_cases(const std::vector<YamlCase>& cases) {
  // The appended lines are printed on failure, since one call runs many cases from the same source
  // line.
  for (const YamlCase& c : cases) EXPECT_EQ(first_request(c.extra), c.expected) << c.extra;
}

TEST(YamlReader, MissingRowValueCarriesPathAndPlace) {
  std::ifstream file(std::string(KORVESTA_TEST_FIXTURES) + "/models/missing_header_value.yaml");
  std::stringstream text;
  text << file.rdbuf();
  // If the fixture cannot be opened the text is empty, and the test fails with a missing id
  // instead of passing unnoticed.
  EXPECT_EQ(yaml_outcome<CollectionFile>(text.str()),
            "requests[0].headers[1]: missing field `value` at line 14 column 5");
}

// The same row type behaves differently by place. Under headers, 123 becomes text, a value left
// empty becomes empty text, an empty item counts as an empty mapping and a list is refused. Inside
// a form body, 123 and empty items are type errors, but a list such as [a, b] fills the fields in
// order and leaves enabled at true.
TEST(YamlReader, RowsOutsideAndInsideUnions) {
  const std::string row_ab = R"([{"key":"a","value":"b","enabled":true}])";
  const std::string row_a123 = R"([{"key":"a","value":"123","enabled":true}])";
  run_request_cases({
      {"  headers:\n  - key: a\n    key: b\n    value: v\n",
       "requests[0].headers[0]: duplicate field `key` at line 9 column 5"},
      {"  headers:\n  - [a, b]\n",
       "requests[0].headers[0]: invalid type: sequence, expected struct KeyValueItem at line 9 column 5"},
      {"  body:\n    mode: form\n    fields:\n    - [a, b]\n",
       request_json("body", R"({"mode":"form","fields":)" + row_ab + "}")},
      {"  headers:\n  - key: a\n    value: 123\n", request_json("headers", row_a123)},
      {"  body:\n    mode: form\n    fields:\n    - key: a\n      value: 123\n",
       kRequestPlace + "invalid type: integer `123`, expected a string" + kAtRequest},
      {"  body:\n    mode: form\n    fields:\n    - key: a\n      value: '123'\n",
       request_json("body", R"({"mode":"form","fields":)" + row_a123 + "}")},
      {"  headers:\n  - key: a\n    value: '123'\n", request_json("headers", row_a123)},
      {"  headers:\n  - key: a\n    value:\n",
       request_json("headers", R"([{"key":"a","value":"","enabled":true}])")},
      {"  headers:\n  -\n", "requests[0].headers[0]: missing field `key` at line 9 column 4"},
      {"  headers:\n", request_json("headers", "[]")},
      {"  body:\n    mode: form\n    fields:\n    -\n",
       kRequestPlace + "invalid type: unit value, expected struct KeyValueItem" + kAtRequest},
      {"  body:\n    mode: form\n    fields:\n    - [a, b, true, x]\n",
       kRequestPlace + "invalid length 4, expected 3 elements in sequence" + kAtRequest},
      {"  body:\n    mode: form\n    fields:\n",
       kRequestPlace + "invalid type: unit value, expected a sequence" + kAtRequest},
      {"  body:\n    mode: form\n    fields:\n    - key: a\n      value: b\n      enabled: 'true'\n",
       kRequestPlace + "invalid type: string \"true\", expected a boolean" + kAtRequest},
  });
}

// Numbers and booleans are strict where text fields are not: a quoted '5' is no u64 and yes is no
// boolean, while 0x10 reads as 16 and False as false. An empty params gives an empty list, but an
// explicit ~ is refused. Keys match by exact spelling, so TimeoutMs and timeout_ms are skipped as
// unknown and the default 15000 stays.
TEST(YamlReader, RequestFieldsTakeScalarsAsText) {
  // An empty value is placed right after the colon, so a bare timeoutMs fails at column 13 and one
  // with a value at column 14.
  run_request_cases({
      {"  name: 123\n", "requests[0]: duplicate field `name` at line 4 column 3"},
      {"  url: v\n", "requests[0]: duplicate field `url` at line 4 column 3"},
      {"  timeoutMs:\n", "requests[0].timeoutMs: invalid type: unit value, expected u64 at line 8 column 13"},
      {"  timeoutMs: -1\n",
       "requests[0].timeoutMs: invalid value: integer `-1`, expected u64 at line 8 column 14"},
      {"  timeoutMs: 1.5\n",
       "requests[0].timeoutMs: invalid type: floating point `1.5`, expected u64 at line 8 column 14"},
      {"  timeoutMs: '5'\n",
       "requests[0].timeoutMs: invalid type: string \"5\", expected u64 at line 8 column 14"},
      {"  timeoutMs: 0x10\n", request_json("timeoutMs", "16")},
      {"  followRedirects:\n",
       "requests[0].followRedirects: invalid type: unit value, expected a boolean at line 8 column 19"},
      {"  followRedirects: yes\n",
       "requests[0].followRedirects: invalid type: string \"yes\", expected a boolean at line 8 column 20"},
      {"  followRedirects: False\n", request_json("followRedirects", "false")},
      {"  params: ~\n",
       "requests[0].params: invalid type: unit value, expected a sequence at line 8 column 11"},
      {"  params:\n", request_json("params", "[]")},
      {"  TimeoutMs: 1\n  timeout_ms: 2\n", request_json("timeoutMs", "15000")},
      {"  note: {a: [1, 2]}\n", request_json("timeoutMs", "15000")},
  });
  // The name comes last and is left open, so that the loop can append a scalar without repeating
  // the key.
  const std::string named = "id: c1\nname: Demo\nrequests:\n- id: r1\n  method: GET\n  url: u\n  name: ";
  for (const std::string scalar : {"123", "~", "true", "null", ""}) {
    const std::string outcome = yaml_outcome<CollectionFile>(named + scalar + "\n");
    // The source spelling is kept even for ~, null and nothing at all. The collection is called
    // Demo, so a match can only come from the request.
    EXPECT_NE(outcome.find("\"name\":\"" + scalar + "\""), std::string::npos) << scalar << ": " << outcome;
  }
}

// A dash with nothing after it is read as an empty mapping and fails on its first required field,
// whereas an explicit ~ is a null and fails on its type.
TEST(YamlReader, RequestItemsThatAreNotMappings) {
  const std::string head = "id: c1\nname: Demo\nrequests:\n";
  const auto R = &yaml_outcome<CollectionFile>;
  const std::vector<OutcomeCase> cases = {
      {R, head + "-\n", "requests[0]: missing field `id` at line 4 column 2"},
      {R, head + "- ~\n",
       "requests[0]: invalid type: unit value, expected struct HttpRequestSpec at line 4 column 3"},
      {R, head + "- [a]\n",
       "requests[0]: invalid type: sequence, expected struct HttpRequestSpec at line 4 column 3"},
      {R, head + "- text\n",
       "requests[0]: invalid type: string \"text\", expected struct HttpRequestSpec at line 4 column 3"},
  };
  for (const OutcomeCase& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

// A union is read in two steps. The tag comes first, and a missing, unknown or repeated one is
// reported under auth with its own place. The other fields are then read for the chosen kind, and
// their errors carry the place of the request. The tag may therefore follow the fields it governs,
// as in the case with token before type.
TEST(YamlReader, UnionRulesAndPlaces) {
  // The list of names is part of the message for an unknown tag. The tag must match exactly, so
  // Bearer is refused, and a tag written as 1 is taken as the text 1 before it is looked up.
  const std::string auth_list = "expected one of `none`, `bearer`, `basic`, `api_key`";
  // Type errors show the value after YAML typing: 0o17 appears as 15, TRUE as true and .inf as
  // inf, but 2.0 keeps its fraction. A plain yes is text and is accepted. A union may also be a
  // list whose first element is the tag: [api_key, k, v] fills key and value and leaves
  // in_location at header, [bearer] lacks its one element, and [none, x] has one too many. An
  // unknown field such as token under none is skipped.
  run_request_cases({
      {"  auth:\n",
       "requests[0].auth: invalid type: unit value, expected internally tagged enum AuthConfig at line 8 "
       "column 8"},
      {"  auth: ~\n",
       "requests[0].auth: invalid type: unit value, expected internally tagged enum AuthConfig at line 8 "
       "column 9"},
      {"  body: null\n",
       "requests[0].body: invalid type: unit value, expected internally tagged enum BodyConfig at line 8 "
       "column 9"},
      {"  auth:\n    type: bearer\n", kRequestPlace + "missing field `token`" + kAtRequest},
      {"  auth:\n    type: basic\n", kRequestPlace + "missing field `username`" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: 42\n",
       kRequestPlace + "invalid type: integer `42`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: '42'\n",
       request_json("auth", R"({"type":"bearer","token":"42"})")},
      {"  auth:\n    type: basic\n    username: u\n    password: 1234\n",
       kRequestPlace + "invalid type: integer `1234`, expected a string" + kAtRequest},
      {"  auth:\n    type: api_key\n    key: k\n    value: 12345\n",
       kRequestPlace + "invalid type: integer `12345`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: ~\n",
       kRequestPlace + "invalid type: unit value, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: true\n",
       kRequestPlace + "invalid type: boolean `true`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: 2.0\n",
       kRequestPlace + "invalid type: floating point `2.0`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: .inf\n",
       kRequestPlace + "invalid type: floating point `inf`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: 0o17\n",
       kRequestPlace + "invalid type: integer `15`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: TRUE\n",
       kRequestPlace + "invalid type: boolean `true`, expected a string" + kAtRequest},
      {"  auth:\n    type: bearer\n    token: yes\n",
       request_json("auth", R"({"type":"bearer","token":"yes"})")},
      {"  auth:\n    type: bearer\n    token: a\n    token: b\n",
       kRequestPlace + "duplicate field `token`" + kAtRequest},
      {"  auth:\n    token: t\n    type: bearer\n", request_json("auth", R"({"type":"bearer","token":"t"})")},
      {"  auth:\n    Type: bearer\n    token: t\n",
       "requests[0].auth: missing field `type` at line 9 column 5"},
      {"  auth:\n    type: Bearer\n",
       "requests[0].auth.type: unknown variant `Bearer`, " + auth_list + " at line 9 column 11"},
      {"  auth:\n    type: 1\n",
       "requests[0].auth.type: unknown variant `1`, " + auth_list + " at line 9 column 11"},
      {"  auth:\n    type: {a: 1}\n",
       "requests[0].auth.type: invalid type: map, expected variant identifier at line 9 column 11"},
      {"  auth:\n    type: bearer\n    type: none\n",
       "requests[0].auth: duplicate field `type` at line 9 column 5"},
      {"  auth:\n    type: none\n    token: t\n", request_json("auth", R"({"type":"none"})")},
      {"  auth:\n    type: api_key\n    key: k\n    value: v\n",
       request_json("auth", R"({"type":"api_key","key":"k","value":"v","in_location":"header"})")},
      {"  body:\n    mode: raw\n    content: 42\n    content_type: t\n",
       kRequestPlace + "invalid type: integer `42`, expected a string" + kAtRequest},
      {"  body:\n    mode: raw\n    content: c\n    content_type:\n",
       kRequestPlace + "invalid type: unit value, expected a string" + kAtRequest},
      {"  body:\n    mode: graphql\n    query: q\n    variables: {a: 1}\n",
       kRequestPlace + "invalid type: map, expected a string" + kAtRequest},
      {"  auth: [bearer]\n",
       kRequestPlace + "invalid length 0, expected struct variant AuthConfig::Bearer with 1 element" +
           kAtRequest},
      {"  auth: [api_key, k, v]\n",
       request_json("auth", R"({"type":"api_key","key":"k","value":"v","in_location":"header"})")},
      {"  auth: [none, x]\n",
       kRequestPlace + "invalid length 1, expected 0 elements in sequence" + kAtRequest},
      {"  auth: [bearer, 42]\n",
       kRequestPlace + "invalid type: integer `42`, expected a string" + kAtRequest},
      {"  auth: []\n", "requests[0].auth: missing field `type` at line 8 column 9"},
  });
}

// Covers enum names in plain fields. They must be given in the written form: StatusEquals and
// JsonPath, the names used for printing, are refused.
TEST(YamlReader, RuleKindsAndSources) {
  const std::string kinds =
      "expected one of `status_equals`, `duration_lt`, `body_contains`, `header_exists`, `json_field_equals`";
  const std::string rule_head = "  assertions:\n  - id: a\n    expected: x\n    kind:";
  // The rule head sets neither target nor enabled, so the expected JSON shows their defaults,
  // empty text and true.
  const std::string header_rule = request_json(
      "assertions", R"([{"id":"a","kind":"header_exists","target":"","expected":"x","enabled":true}])");
  // A name may also be a YAML tag, as in !header_exists, with either nothing or ~ after it. A bare
  // ~ is not a null here but an unknown name. A mapping or list is refused with a message about
  // tags, because a plain scalar would have been taken as a name. The unquoted 200 becomes text,
  // as expected lies outside a union.
  run_request_cases({
      {rule_head + "\n",
       "requests[0].assertions[0].kind: unknown variant ``, " + kinds + " at line 11 column 10"},
      {rule_head + " ~\n",
       "requests[0].assertions[0].kind: unknown variant `~`, " + kinds + " at line 11 column 11"},
      {rule_head + " StatusEquals\n",
       "requests[0].assertions[0].kind: unknown variant `StatusEquals`, " + kinds + " at line 11 column 11"},
      {rule_head + " \"header_exists\"\n", header_rule},
      {rule_head + " header_exists\n", header_rule},
      {rule_head + " !header_exists\n", header_rule},
      {rule_head + " !header_exists ~\n", header_rule},
      {rule_head + " {a: 1}\n",
       "requests[0].assertions[0].kind: invalid type: map, expected a YAML tag starting with '!' at line 11 "
       "column 11"},
      {rule_head + " [a]\n",
       "requests[0].assertions[0].kind: invalid type: sequence, expected a YAML tag starting with '!' at "
       "line 11 column 11"},
      {"  assertions:\n  - id: a\n    kind: status_equals\n    expected: 200\n",
       request_json("assertions",
                    R"([{"id":"a","kind":"status_equals","target":"","expected":"200","enabled":true}])")},
      {"  assertions:\n  - id: a\n    kind: status_equals\n",
       "requests[0].assertions[0]: missing field `expected` at line 9 column 5"},
      {"  extractors:\n  - id: e\n    source: JsonPath\n",
       "requests[0].extractors[0].source: unknown variant `JsonPath`, expected one of `json_path`, `header`, "
       "`regex` at line 10 column 13"},
  });
}

TEST(YamlReader, EnvironmentsAndCollectionDocuments) {
  const auto E = &yaml_outcome<EnvironmentsFile>;
  const auto C = &yaml_outcome<CollectionFile>;
  const std::string profile = "activeId: p\nprofiles:\n- id: p\n  name: P\n  variables:\n";
  // Errors at the root have no path, and these cases show them without a place too, except for the
  // document with just a comment and for syntax errors. The record is read before a second
  // document is noticed: with name missing from the first, that error wins over the one about
  // several documents. Misspelled keys such as Variables are skipped along with their contents, so
  // the row without a value below it raises no error. An empty description is empty text, but null
  // is the text null.
  const std::vector<OutcomeCase> cases = {
      {E, profile + "  - key: k\n", "profiles[0].variables[0]: missing field `value` at line 6 column 5"},
      {E, profile + "  - key: k\n    value: v\n",
       R"(ok {"activeId":"p","profiles":[{"id":"p","name":"P","variables":[{"key":"k","value":"v","secret":false,"enabled":true}]}]})"},
      {E,
       profile + "  - key: k\n    value: 8080\n  - key: t\n    value: true\n  - key: s\n    value: v\n    "
                 "secret: true\n",
       R"(ok {"activeId":"p","profiles":[{"id":"p","name":"P","variables":[{"key":"k","value":"8080","secret":false,"enabled":true},)"
       R"({"key":"t","value":"true","secret":false,"enabled":true},{"key":"s","value":"v","secret":true,"enabled":true}]}]})"},
      {E, "activeId: p\nprofiles:\n- id: p\n  name: P\n  Variables:\n  - key: k\n",
       R"(ok {"activeId":"p","profiles":[{"id":"p","name":"P","variables":[]}]})"},
      {E, "activeId: p\nprofiles:\n- id: p\n  name: P\n  variables: []\n  variables: []\n",
       "profiles[0]: duplicate field `variables` at line 3 column 3"},
      {E, "activeId: p\nprofiles:\n- id: p\n  name: P\n  color: red\n",
       R"(ok {"activeId":"p","profiles":[{"id":"p","name":"P","variables":[]}]})"},
      {E, "activeId: p\n", "missing field `profiles`"},
      {E, "activeId: p\nprofiles:\n", R"(ok {"activeId":"p","profiles":[]})"},
      {E, "ActiveId: p\nprofiles: []\n", "missing field `activeId`"},
      {E, "", "missing field `activeId`"},
      {E, "# only a comment\n", "missing field `activeId` at line 2 column 1"},
      {C, "", "missing field `id`"},
      {C, "name: n\n", "missing field `id`"},
      {C, "id: c\n", "missing field `name`"},
      {C, "id: c\nname: n\n", R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})"},
      {C, "id: c\nname: n\ndescription:\n",
       R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})"},
      {C, "id: c\nname: n\ndescription: null\n",
       R"(ok {"id":"c","name":"n","fileName":"","description":"null","requests":[]})"},
      {C, "- a\n", "invalid type: sequence, expected struct CollectionFile"},
      {C, "~\n", "invalid type: unit value, expected struct CollectionFile"},
      {C, "id: c\nname: n\n---\nid: d\nname: m\n",
       "deserializing from YAML containing more than one document is not supported"},
      {C, "id: c\n---\nid: d\n", "missing field `name`"},
      {C, "id: [a\n",
       "did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence at line 1 column "
       "5"},
      {C, "id: *nowhere\n", "unknown anchor at line 1 column 5"},
      {C, "id: &i c\nname: *i\n", R"(ok {"id":"c","name":"c","fileName":"","description":"","requests":[]})"},
  };
  for (const OutcomeCase& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

// The anchor stands on a whole header list and the second request refers to it. The reader has to
// give that request its own equal rows, as if they had been written out.
TEST(YamlReader, AliasesReadAsTheirAnchoredNodes) {
  const std::string text =
      "id: c\nname: n\nrequests:\n- id: a\n  name: A\n  method: GET\n  url: u\n  headers: &shared\n  - key: "
      "k\n    value: v\n"
      "- id: b\n  name: B\n  method: GET\n  url: u\n  headers: *shared\n";
  const CollectionFile file = read_yaml_document<CollectionFile>(text);
  // Ends the test early when a request is missing, since the next lines index both.
  ASSERT_EQ(file.requests.size(), 2u);
  EXPECT_EQ(file.requests[1].headers, file.requests[0].headers);
  // Two empty lists would also be equal, so the content is checked as well.
  EXPECT_EQ(file.requests[1].headers.at(0).value, "v");
}

}  // namespace
}  // namespace korvesta::testing
