/*
 * Fixes how JSON is read into the model records, down to the exact error text. Each row names a
 * reader, an input and an expected outcome; run_cases parses the input, reads it as the row's
 * type, writes it back and compares the strings. A successful row therefore checks the writer too,
 * with its field order and the defaults it makes visible. Failing rows check which of several
 * possible errors is reported. The tests share only constant texts and small string builders, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "unit/models/codec_outcome.hpp"

namespace korvesta::testing {
namespace {

// These short names are pointers to json_outcome instantiated for one type each. They share the
// signature that OutcomeCase::read expects, which lets rows for different record types stand in
// the same table.
constexpr auto KV = &json_outcome<KeyValueItem>;
constexpr auto REQ = &json_outcome<HttpRequestSpec>;
constexpr auto AUTH = &json_outcome<AuthConfig>;
constexpr auto BODY = &json_outcome<BodyConfig>;
constexpr auto RULE = &json_outcome<AssertionRule>;
constexpr auto EXTR = &json_outcome<ResponseExtractor>;
constexpr auto VAR = &json_outcome<EnvVariable>;
constexpr auto PROF = &json_outcome<EnvironmentProfile>;
constexpr auto ENVS = &json_outcome<EnvironmentsFile>;
constexpr auto COLL = &json_outcome<CollectionFile>;
constexpr auto FMT = &json_outcome<ExportFormat>;
constexpr auto RUN = &json_outcome<CollectionRunRequest>;
constexpr auto MOCK = &json_outcome<MockRule>;
// Reads a bare list, so a wrong outer type is reported as "expected a sequence" and not with a
// struct name.
constexpr auto MOCKS = &json_outcome<std::vector<MockRule>>;
constexpr auto BENCH = &json_outcome<BenchmarkConfig>;
constexpr auto SET = &json_outcome<AppSettings>;

// The closing brace is left off on purpose so that further fields can be appended. Used alone, it
// needs "}" added, or the JSON parser rejects it.
const std::string kMinimalRequest = R"({"id":"1","name":"n","method":"GET","url":"u")";
// This is what the minimal request looks like once written back: the four given fields followed by
// the eight defaulted ones, in the writer's order. If a default or the order changes, the rows
// built from this text change with it.
const std::string kRequestWritten =
    R"({"id":"1","name":"n","method":"GET","url":"u","params":[],"headers":[],"auth":{"type":"none"},)"
    R"("body":{"mode":"none"},"assertions":[],"extractors":[],"timeoutMs":15000,"followRedirects":true})";
std::string request_with(const std::string& extra) {
  // The extra text must be one or more complete members without a leading comma.
  return kMinimalRequest + "," + extra + "}";
}
std::string written_with_timeout(const std::string& timeout) {
  std::string text = kRequestWritten;
  // Swaps the default for another number by finding its five digits, so "15000" must occur in
  // kRequestWritten and its first match must be the timeout. With "0" the result ends in
  // "timeoutMs":0,"followRedirects":true}. If the default changes, find returns npos and replace
  // throws std::out_of_range.
  text.replace(text.find("15000"), 5, timeout);
  return "ok " + text;
}

void run_cases(const std::vector<OutcomeCase>& cases) {
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the printed input tells which row
  // failed.
  for (const OutcomeCase& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

// A record can be given as an object or as an array of its fields in order. In an object, missing
// fields are reported in declaration order, so {} and {"value":"b"} both name key. Unknown members
// are skipped whatever they contain. A repeated key keeps its last value, because the parser has
// already merged the two before the reader sees them.
TEST(JsonReader, KeyValueRows) {
  // Absent and null are different: without "enabled" the row gets true, but an explicit null is a
  // type error. In array form a trailing default may be left out, so two elements are enough. One
  // element is too few, and the message still counts 3 because it names the size of the whole
  // record. A fourth element is rejected, while an unknown object member is not. Empty strings are
  // accepted as values.
  run_cases({
      {KV, R"({"key":"a","value":"b"})", R"(ok {"key":"a","value":"b","enabled":true})"},
      {KV, R"({})", "missing field `key`"},
      {KV, R"({"key":"a"})", "missing field `value`"},
      {KV, R"({"value":"b"})", "missing field `key`"},
      {KV, R"({"key":"a","value":"b","enabled":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {KV, R"({"key":1,"value":"b"})", "invalid type: integer `1`, expected a string"},
      {KV, R"({"key":"a","value":"b","enabled":null})", "invalid type: null, expected a boolean"},
      {KV, R"({"key":"a","value":"b","note":{"deep":[1,null]}})",
       R"(ok {"key":"a","value":"b","enabled":true})"},
      {KV, R"({"key":"a","key":"b","value":"v"})", R"(ok {"key":"b","value":"v","enabled":true})"},
      {KV, R"(["a","b"])", R"(ok {"key":"a","value":"b","enabled":true})"},
      {KV, R"(["a","b",false])", R"(ok {"key":"a","value":"b","enabled":false})"},
      {KV, R"(["a"])", "invalid length 1, expected struct KeyValueItem with 3 elements"},
      {KV, R"([])", "invalid length 0, expected struct KeyValueItem with 3 elements"},
      {KV, R"(["a","b",true,1])", "invalid length 4, expected fewer elements in array"},
      {KV, R"(["a","b","true"])", R"(invalid type: string "true", expected a boolean)"},
      {KV, R"(null)", "invalid type: null, expected struct KeyValueItem"},
      {KV, R"(true)", "invalid type: boolean `true`, expected struct KeyValueItem"},
      {KV, R"({"key":"","value":""})", R"(ok {"key":"","value":"","enabled":true})"},
  });
}

// The timeout covers the full u64 range: 0 and 18446744073709551615 survive the round trip. One
// more no longer fits, so the JSON parser stores it as a double and the error speaks of a floating
// point number ending in ".0". A value such as 2.0 is rejected as well, although it is a whole
// number, because the stored number type decides and not the value.
TEST(JsonReader, RequestRecord) {
  // Present fields are type-checked before missing ones are reported: the object without url but
  // with a timeout of "x" fails on the timeout. When two fields are wrong, the parser's key order
  // counts and not the text order, since nlohmann::json sorts object keys. So with headers and
  // body both 5, the error is about body. An error inside a nested list carries no path, as the
  // header row without a value shows. Misspelt names such as timeout_ms count as unknown and leave
  // the default in place.
  run_cases({
      {REQ, "{}", "missing field `id`"},
      {REQ, R"({"id":"1","name":"n"})", "missing field `method`"},
      {REQ, kMinimalRequest + "}", "ok " + kRequestWritten},
      {REQ, R"({"id":"","name":"","method":"","url":""})",
       R"(ok {"id":"","name":"","method":"","url":"","params":[],"headers":[],"auth":{"type":"none"},)"
       R"("body":{"mode":"none"},"assertions":[],"extractors":[],"timeoutMs":15000,"followRedirects":true})"},
      {REQ, request_with(R"("timeoutMs":0)"), written_with_timeout("0")},
      {REQ, request_with(R"("timeoutMs":18446744073709551615)"),
       written_with_timeout("18446744073709551615")},
      {REQ, request_with(R"("timeoutMs":-1)"), "invalid value: integer `-1`, expected u64"},
      {REQ, request_with(R"("timeoutMs":1.5)"), "invalid type: floating point `1.5`, expected u64"},
      {REQ, request_with(R"("timeoutMs":2.0)"), "invalid type: floating point `2.0`, expected u64"},
      {REQ, request_with(R"("timeoutMs":null)"), "invalid type: null, expected u64"},
      {REQ, request_with(R"("timeoutMs":18446744073709551616)"),
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {REQ, request_with(R"("params":null)"), "invalid type: null, expected a sequence"},
      {REQ, request_with(R"("headers":null)"), "invalid type: null, expected a sequence"},
      {REQ, request_with(R"("assertions":null)"), "invalid type: null, expected a sequence"},
      {REQ, request_with(R"("extractors":{})"), "invalid type: map, expected a sequence"},
      {REQ, request_with(R"("auth":null)"), "invalid type: null, expected internally tagged enum AuthConfig"},
      {REQ, request_with(R"("body":null)"), "invalid type: null, expected internally tagged enum BodyConfig"},
      {REQ, request_with(R"("followRedirects":null)"), "invalid type: null, expected a boolean"},
      {REQ, request_with(R"("TimeoutMs":1,"timeout_ms":2)"), "ok " + kRequestWritten},
      {REQ, request_with(R"("extra":{"a":[1]},"more":[null],"none":null)"), "ok " + kRequestWritten},
      {REQ, R"(["1","n","GET","u"])", "ok " + kRequestWritten},
      {REQ, R"(["1","n","GET"])", "invalid length 3, expected struct HttpRequestSpec with 12 elements"},
      {REQ, R"(["1","n","GET","u",[],[],{"type":"none"},{"mode":"none"},[],[],1,true,0])",
       "invalid length 13, expected fewer elements in array"},
      {REQ, R"(["1","n","GET","u",null])", "invalid type: null, expected a sequence"},
      {REQ, R"({"id":"1","name":"n","method":"GET","timeoutMs":"x"})",
       R"(invalid type: string "x", expected u64)"},
      {REQ, request_with(R"("headers":5,"body":5)"),
       "invalid type: integer `5`, expected internally tagged enum BodyConfig"},
      {REQ, R"("x")", R"(invalid type: string "x", expected struct HttpRequestSpec)"},
      {REQ, request_with(R"("headers":[{"key":"a"}])"), "missing field `value`"},
  });
}

// The tag may stand anywhere in the object and is written first. Tag names and variant names are
// case-sensitive, so "Type" counts as an absent tag and "Bearer" as an unknown variant. Members
// the chosen variant does not have are dropped: type none with a token comes back as type none
// alone. The in_location text is not checked against a list, so "Query" is kept as given, and
// "header" is filled in when it is absent.
TEST(JsonReader, AuthAndBodyUnions) {
  // The unknown-variant message lists the accepted names in a fixed order, so adding or reordering
  // variants changes this text.
  const std::string auth_list = "expected one of `none`, `bearer`, `basic`, `api_key`";
  const std::string body_list = "expected one of `none`, `json`, `raw`, `form`, `graphql`";
  // In array form the first element is the tag and is left out of the reported length:
  // ["basic","u"] gives length 1 of 2, and ["bearer"] length 0 of 1. An empty array has no tag,
  // hence the missing type. Surplus elements read "expected 1 element in sequence" here, not the
  // "fewer elements in array" of a plain record. A record nested in a variant follows the same
  // wording: a form field with four elements expects 3 in sequence, while the same array read as a
  // KeyValueItem expects fewer.
  run_cases({
      {AUTH, R"({"token":"t","type":"bearer"})", R"(ok {"type":"bearer","token":"t"})"},
      {AUTH, R"({"Type":"bearer","token":"t"})", "missing field `type`"},
      {AUTH, R"({"type":"Bearer"})", "unknown variant `Bearer`, " + auth_list},
      {BODY, R"({"mode":"GraphQL"})", "unknown variant `GraphQL`, " + body_list},
      {AUTH, R"({"type":"bearer"})", "missing field `token`"},
      {AUTH, R"({"type":"basic"})", "missing field `username`"},
      {AUTH, R"({"type":"basic","username":"u"})", "missing field `password`"},
      {AUTH, R"({"type":"api_key","key":"k","value":"v"})",
       R"(ok {"type":"api_key","key":"k","value":"v","in_location":"header"})"},
      {AUTH, R"({"type":"api_key","key":"k","value":"v","in_location":"Query"})",
       R"(ok {"type":"api_key","key":"k","value":"v","in_location":"Query"})"},
      {AUTH, R"({"type":"none","token":"t"})", R"(ok {"type":"none"})"},
      {AUTH, R"({"type":"bearer","token":"t","username":"u"})", R"(ok {"type":"bearer","token":"t"})"},
      {AUTH, R"({"type":"bearer","token":""})", R"(ok {"type":"bearer","token":""})"},
      {AUTH, R"({"type":1})", "invalid type: integer `1`, expected variant identifier"},
      {AUTH, R"(null)", "invalid type: null, expected internally tagged enum AuthConfig"},
      {AUTH, R"("bearer")", R"(invalid type: string "bearer", expected internally tagged enum AuthConfig)"},
      {AUTH, R"(["bearer"])", "invalid length 0, expected struct variant AuthConfig::Bearer with 1 element"},
      {AUTH, R"(["basic","u"])",
       "invalid length 1, expected struct variant AuthConfig::Basic with 2 elements"},
      {AUTH, R"(["api_key","k"])",
       "invalid length 1, expected struct variant AuthConfig::ApiKey with 3 elements"},
      {AUTH, R"(["api_key","k","v"])",
       R"(ok {"type":"api_key","key":"k","value":"v","in_location":"header"})"},
      {AUTH, R"(["none",1])", "invalid length 1, expected 0 elements in sequence"},
      {AUTH, R"(["bearer","t","x"])", "invalid length 2, expected 1 element in sequence"},
      {AUTH, R"(["api_key","k","v","query","x"])", "invalid length 4, expected 3 elements in sequence"},
      {AUTH, R"([])", "missing field `type`"},
      {AUTH, R"(["Basic"])", "unknown variant `Basic`, " + auth_list},
      {BODY, R"({"mode":"graphql","query":"q","variables":{"a":1}})", "invalid type: map, expected a string"},
      {BODY, R"({"mode":"form","fields":[]})", R"(ok {"mode":"form","fields":[]})"},
      {BODY, R"({"mode":"form","fields":[["a","b"]]})",
       R"(ok {"mode":"form","fields":[{"key":"a","value":"b","enabled":true}]})"},
      {BODY, R"({"mode":"form","fields":[["a","b",true,1]]})",
       "invalid length 4, expected 3 elements in sequence"},
      {BODY, R"({"mode":"form","fields":null})", "invalid type: null, expected a sequence"},
      {BODY, R"({"mode":"raw","content":"c"})", "missing field `content_type`"},
      {BODY, R"({"mode":"json","content":1})", "invalid type: integer `1`, expected a string"},
      {BODY, R"(["graphql","q","{}"])", R"(ok {"mode":"graphql","query":"q","variables":"{}"})"},
  });
}

// A unit variant can be written as a string or as a map with one key whose value is null, so
// {"status_equals":null} equals "status_equals" and is written back as the string. A value of 1
// there fails as "expected unit". A map with no key or with two keys is rejected before any name
// is looked up. Names are compared exactly, so a leading blank or another spelling such as
// open_api_30 is unknown.
TEST(JsonReader, AssertionsExtractorsAndEnumerations) {
  const std::string kinds =
      "expected one of `status_equals`, `duration_lt`, `body_contains`, `header_exists`, `json_field_equals`";
  // Ends right after the kind key, so each row supplies the kind value and the closing brace.
  const std::string rule = R"({"id":"a","expected":"200","kind":)";
  // For short arrays the reported length is the index of the first required field without an
  // element, not the size of the array. Defaulted fields in between are passed over:
  // ["a","status_equals"] has two elements, target at index 2 takes its default, and expected at
  // index 3 is missing, so the text says 3. ["e"] also gives 3 for an extractor, since enabled and
  // name have defaults and source comes next. An array of three for the rule gives the same 3,
  // because there target was present.
  run_cases({
      {RULE, R"({"id":"a","kind":"status_equals","expected":"200"})",
       R"(ok {"id":"a","kind":"status_equals","target":"","expected":"200","enabled":true})"},
      {RULE, "{}", "missing field `id`"},
      {RULE, R"({"id":"a","expected":"x"})", "missing field `kind`"},
      {RULE, R"({"id":"a","kind":"status_equals"})", "missing field `expected`"},
      {RULE, rule + R"("StatusEquals"})", "unknown variant `StatusEquals`, " + kinds},
      {RULE, rule + R"(" status_equals"})", "unknown variant ` status_equals`, " + kinds},
      {RULE, rule + R"({"status_equals":null}})",
       R"(ok {"id":"a","kind":"status_equals","target":"","expected":"200","enabled":true})"},
      {RULE, rule + R"({"status_equals":1}})", "invalid type: integer `1`, expected unit"},
      {RULE, rule + R"({"nope":null}})", "unknown variant `nope`, " + kinds},
      {RULE, rule + "{}}", "invalid value: map, expected map with a single key"},
      {RULE, rule + "3}", "invalid type: integer `3`, expected string or map"},
      {RULE, rule + "null}", "invalid type: null, expected string or map"},
      {RULE, rule + "[]}", "invalid type: sequence, expected string or map"},
      {RULE, R"({"id":"a","kind":"status_equals","expected":200})",
       "invalid type: integer `200`, expected a string"},
      {RULE, R"(["a","status_equals","","200"])",
       R"(ok {"id":"a","kind":"status_equals","target":"","expected":"200","enabled":true})"},
      {RULE, R"(["a","status_equals"])", "invalid length 3, expected struct AssertionRule with 5 elements"},
      {RULE, R"(["a","status_equals",""])",
       "invalid length 3, expected struct AssertionRule with 5 elements"},
      {RULE, R"([])", "invalid length 0, expected struct AssertionRule with 5 elements"},
      {RULE, R"(["a"])", "invalid length 1, expected struct AssertionRule with 5 elements"},
      {RULE, R"(["a","status_equals","","200",true,1])",
       "invalid length 6, expected fewer elements in array"},
      {RULE, R"(5)", "invalid type: integer `5`, expected struct AssertionRule"},
      {EXTR, R"({"id":"e"})", "missing field `source`"},
      {EXTR, R"({"id":"e","source":"header"})", "missing field `expression`"},
      {EXTR, R"({"id":"e","source":"header","expression":"X"})", "missing field `targetVar`"},
      {EXTR, R"({"id":"e","source":"header","expression":"X","targetVar":"v"})",
       R"(ok {"id":"e","enabled":true,"name":"","source":"header","expression":"X","targetVar":"v","secret":false})"},
      {EXTR, R"({"id":"e","source":"JsonPath","expression":"X","targetVar":"v"})",
       "unknown variant `JsonPath`, expected one of `json_path`, `header`, `regex`"},
      {EXTR, R"(["e"])", "invalid length 3, expected struct ResponseExtractor with 7 elements"},
      {EXTR, R"([])", "invalid length 0, expected struct ResponseExtractor with 7 elements"},
      {EXTR, R"(["e",true,"n","header"])",
       "invalid length 4, expected struct ResponseExtractor with 7 elements"},
      {EXTR, R"(["e",true,"n","header","X"])",
       "invalid length 5, expected struct ResponseExtractor with 7 elements"},
      {EXTR, R"(["e",true,"n","header","X-Id","v"])",
       R"(ok {"id":"e","enabled":true,"name":"n","source":"header","expression":"X-Id","targetVar":"v","secret":false})"},
      {EXTR, R"(["e","yes"])", R"(invalid type: string "yes", expected a boolean)"},
      {EXTR, R"(["e",true,"n","header","X","v",false,1])",
       "invalid length 8, expected fewer elements in array"},
      {FMT, R"("markdown")", R"(ok "markdown")"},
      {FMT, R"("postman_v21")", R"(ok "postman_v21")"},
      {FMT, R"("open_api30")", R"(ok "open_api30")"},
      {FMT, R"("Markdown")",
       "unknown variant `Markdown`, expected one of `markdown`, `postman_v21`, `open_api30`"},
      {FMT, R"("open_api_30")",
       "unknown variant `open_api_30`, expected one of `markdown`, `postman_v21`, `open_api30`"},
      {FMT, R"({"postman_v21":null})", R"(ok "postman_v21")"},
      {FMT, R"({"postman_v21":1})", "invalid type: integer `1`, expected unit"},
      {FMT, R"({})", "invalid value: map, expected map with a single key"},
      {FMT, R"({"markdown":null,"open_api30":null})", "invalid value: map, expected map with a single key"},
      {FMT, R"(null)", "invalid type: null, expected string or map"},
      {FMT, R"(2)", "invalid type: integer `2`, expected string or map"},
  });
}

// Reading checks shape, not meaning. The activeId "none" matches neither profile and both profiles
// share the id "p", yet the file is accepted and both are kept in order. Code that looks up a
// profile cannot rely on these links from reading alone.
TEST(JsonReader, EnvironmentAndCollectionRecords) {
  // A member with a wrongly cased name is ignored together with its content: "Variables":[1]
  // raises no error, although 1 would not be a valid variable, and variables stays empty. For a
  // required field the same slip shows up as missing, as with "ActiveId". Both fields of
  // EnvironmentsFile are required, so one element is too few, while a collection needs only its id
  // and name and gets empty text and an empty list for the rest.
  run_cases({
      {VAR, R"({"key":"k","value":"v"})", R"(ok {"key":"k","value":"v","secret":false,"enabled":true})"},
      {VAR, R"(["k","v"])", R"(ok {"key":"k","value":"v","secret":false,"enabled":true})"},
      {VAR, R"({"value":"v"})", "missing field `key`"},
      {VAR, R"({"key":"k"})", "missing field `value`"},
      {VAR, R"({"key":"k","value":"v","secret":null})", "invalid type: null, expected a boolean"},
      {VAR, R"(["k"])", "invalid length 1, expected struct EnvVariable with 4 elements"},
      {VAR, R"(["k","v",false,true,1])", "invalid length 5, expected fewer elements in array"},
      {PROF, R"({})", "missing field `id`"},
      {PROF, R"({"id":"p"})", "missing field `name`"},
      {PROF, R"({"id":"p","name":"P","variables":null})", "invalid type: null, expected a sequence"},
      {PROF, R"({"id":"p","name":"P","Variables":[1]})", R"(ok {"id":"p","name":"P","variables":[]})"},
      {PROF, R"(["p"])", "invalid length 1, expected struct EnvironmentProfile with 3 elements"},
      {ENVS, R"({})", "missing field `activeId`"},
      {ENVS, R"({"activeId":"x"})", "missing field `profiles`"},
      {ENVS, R"({"ActiveId":"x","profiles":[]})", "missing field `activeId`"},
      {ENVS, R"({"activeId":"none","profiles":[["p","P"],["p","Q"]]})",
       R"(ok {"activeId":"none","profiles":[{"id":"p","name":"P","variables":[]},{"id":"p","name":"Q","variables":[]}]})"},
      {ENVS, R"(["x"])", "invalid length 1, expected struct EnvironmentsFile with 2 elements"},
      {ENVS, R"(["x",[],1])", "invalid length 3, expected fewer elements in array"},
      {COLL, R"({"id":"c","name":"n"})",
       R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})"},
      {COLL, R"({"name":"n"})", "missing field `id`"},
      {COLL, R"({"id":"c"})", "missing field `name`"},
      {COLL, R"({})", "missing field `id`"},
      {COLL, R"({"id":"c","name":"n","description":null})", "invalid type: null, expected a string"},
      {COLL, R"({"id":"c","name":"n","requests":null})", "invalid type: null, expected a sequence"},
      {COLL, R"(["c","n"])", R"(ok {"id":"c","name":"n","fileName":"","description":"","requests":[]})"},
      {COLL, R"(["c"])", "invalid length 1, expected struct CollectionFile with 5 elements"},
      {COLL, R"(["c","n","f","d",[],1])", "invalid length 6, expected fewer elements in array"},
      {COLL, R"("c")", R"(invalid type: string "c", expected struct CollectionFile)"},
  });
}

TEST(JsonReader, CollectionRunRequest) {
  // Only collectionId is required; this is the record with the other seven fields at their
  // defaults. It starts with "ok " already, so rows use it as it stands.
  const std::string defaults =
      R"(ok {"collectionId":"c1","collectionName":"","requests":[],"selectedRequestIds":[],"envVariables":[],)"
      R"("delayMs":0,"stopOnFailure":false,"persistExtractedVars":false})";
  // Values are not converted between types: "5" or true is no delay, and "true" or 1 is no flag.
  // Elements of nested lists are checked in full, so a variable without a value or a request
  // without a name fails the whole run request. In array form the position decides: the fourth
  // element of ["c1","Demo",[],["r2"]] fills selectedRequestIds, and the four fields after it take
  // their defaults.
  run_cases({
      {RUN, R"({"collectionId":"c1"})", defaults},
      {RUN, R"({"collectionId":"c1","timeoutMs":5})", defaults},
      {RUN, R"({})", "missing field `collectionId`"},
      {RUN, R"({"collectionId":"c1","delayMs":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {RUN, R"({"collectionId":"c1","delayMs":-1})", "invalid value: integer `-1`, expected u64"},
      {RUN, R"({"collectionId":"c1","delayMs":"5"})", R"(invalid type: string "5", expected u64)"},
      {RUN, R"({"collectionId":"c1","delayMs":true})", "invalid type: boolean `true`, expected u64"},
      {RUN, R"({"collectionId":"c1","requests":null})", "invalid type: null, expected a sequence"},
      {RUN, R"({"collectionId":"c1","selectedRequestIds":[1]})",
       "invalid type: integer `1`, expected a string"},
      {RUN, R"({"collectionId":"c1","stopOnFailure":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {RUN, R"({"collectionId":"c1","persistExtractedVars":1})",
       "invalid type: integer `1`, expected a boolean"},
      {RUN, R"({"collectionId":"c1","envVariables":[{"key":"k"}]})", "missing field `value`"},
      {RUN, R"({"collectionId":"c1","requests":[{"id":"r"}]})", "missing field `name`"},
      {RUN, R"({"collectionId":"c1","delayMs":18446744073709551615})",
       R"(ok {"collectionId":"c1","collectionName":"","requests":[],"selectedRequestIds":[],"envVariables":[],)"
       R"("delayMs":18446744073709551615,"stopOnFailure":false,"persistExtractedVars":false})"},
      {RUN, R"(["c1","Demo",[],["r2"]])",
       R"(ok {"collectionId":"c1","collectionName":"Demo","requests":[],"selectedRequestIds":["r2"],)"
       R"("envVariables":[],"delayMs":0,"stopOnFailure":false,"persistExtractedVars":false})"},
      {RUN, R"(["c1"])", defaults},
      {RUN, R"([])", "invalid length 0, expected struct CollectionRunRequest with 8 elements"},
      {RUN, R"(["c1","",[],[],[],0,false,false,1])", "invalid length 9, expected fewer elements in array"},
      {RUN, R"("c1")", R"(invalid type: string "c1", expected struct CollectionRunRequest)"},
  });
}

TEST(JsonReader, MockRulesAndBenchmarkConfig) {
  // Open-ended like kMinimalRequest: it holds the six required fields, and rows add optional ones
  // before closing it.
  const std::string rule = R"({"id":"1","name":"n","method":"GET","path":"/p","status":200,"body":"b")";
  // The last two characters are the hit count digit and the closing brace. One row below relies on
  // this and replaces the character at size minus 2 to turn the 0 into 7.
  const std::string written =
      R"({"id":"1","name":"n","method":"GET","path":"/p","matchPrefix":false,"status":200,"delayMs":0,)"
      R"("headers":[],"body":"b","enabled":true,"hitCount":0})";
  const std::string request = R"({"id":"1","name":"n","method":"GET","url":"u"})";
  // The request inside is the fully written form, because reading the short request fills in its
  // defaults before the benchmark is written back.
  const std::string bench_written =
      R"(ok {"request":)" + kRequestWritten + R"(,"concurrency":0,"totalRequests":100000,"envVariables":[]})";
  // The status is bounded by u16 alone: 70000 and -4 are out of range, with the offending number
  // in the text. Four elements for a rule report length 5, since matchPrefix at index 4 has a
  // default and status at index 5 does not. The benchmark counts are taken as given, so a
  // concurrency of 0 is read without complaint and any limit has to be applied after reading.
  // Their errors name size_t, where delays and timeouts say u64.
  run_cases({
      {MOCK, rule + "}", "ok " + written},
      {MOCK, R"({"id":"1","name":"n","method":"GET","status":200})", "missing field `path`"},
      {MOCK, R"({"id":"1","name":"n","method":"GET","path":"/p","status":200})", "missing field `body`"},
      {MOCK, R"({"name":"n","method":"GET","path":"/p","status":"x","body":"b"})",
       R"(invalid type: string "x", expected u16)"},
      {MOCK, rule + R"(,"matchPrefix":null})", "invalid type: null, expected a boolean"},
      {MOCK, rule + R"(,"headers":null})", "invalid type: null, expected a sequence"},
      {MOCK, rule + R"(,"enabled":null})", "invalid type: null, expected a boolean"},
      {MOCK, R"({"id":"1","name":"n","method":"GET","path":"/p","status":70000,"body":"b"})",
       "invalid value: integer `70000`, expected u16"},
      {MOCK, R"({"id":"1","name":"n","method":"GET","path":"/p","status":-4,"body":"b"})",
       "invalid value: integer `-4`, expected u16"},
      {MOCK, rule + R"(,"delayMs":-1})", "invalid value: integer `-1`, expected u64"},
      {MOCK, rule + R"(,"hitCount":7})", "ok " + std::string(written).replace(written.size() - 2, 1, "7")},
      {MOCK, R"(["1","n","GET","/p"])", "invalid length 5, expected struct MockRule with 11 elements"},
      {MOCK, R"(["1","n","GET"])", "invalid length 3, expected struct MockRule with 11 elements"},
      {MOCK, R"(["1","n","GET","/p",false,200,0,[]])",
       "invalid length 8, expected struct MockRule with 11 elements"},
      {MOCK, R"(["1","n","GET","/p",false,200,0,[],"b"])", "ok " + written},
      {MOCK, R"(["1","n","GET","/p",false,200,0,[],"b",true,0,1])",
       "invalid length 12, expected fewer elements in array"},
      {MOCKS, R"(null)", "invalid type: null, expected a sequence"},
      {MOCKS, R"({})", "invalid type: map, expected a sequence"},
      {MOCKS, R"([])", "ok []"},
      {BENCH, R"({"request":)" + request + R"(,"concurrency":0,"totalRequests":100000})", bench_written},
      {BENCH, R"({})", "missing field `request`"},
      {BENCH, R"({"envVariables":[]})", "missing field `request`"},
      {BENCH, R"({"request":)" + request + R"(,"totalRequests":1})", "missing field `concurrency`"},
      {BENCH, R"({"request":)" + request + R"(,"concurrency":-1,"totalRequests":1})",
       "invalid value: integer `-1`, expected size_t"},
      {BENCH, R"({"request":)" + request + R"(,"concurrency":2.5,"totalRequests":1})",
       "invalid type: floating point `2.5`, expected size_t"},
      {BENCH, R"({"request":)" + request + R"(,"concurrency":1,"totalRequests":"9"})",
       R"(invalid type: string "9", expected size_t)"},
      {BENCH, R"([)" + request + R"(,1])",
       "invalid length 2, expected struct BenchmarkConfig with 4 elements"},
      {BENCH, R"([)" + request + R"(,0,100000])", bench_written},
  });
}

TEST(JsonReader, AppSettingsParsedValue) {
  // Has the seven required settings and no closing brace, which leaves room for the optional host
  // list.
  const std::string full =
      R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,"followRedirects":false,)"
      R"("proxyPort":1,"mockPort":2)";
  // Stops just before the host list, so each row appends the list it expects and the final brace.
  const std::string written =
      R"({"theme":"dark","locale":"en","workspacePath":"/w","defaultTimeoutMs":1,"followRedirects":false,)"
      R"("proxyPort":1,"mockPort":2,"proxyExcludeHosts":)";
  // An absent host list is filled with two default entries, but an explicit empty list stays
  // empty, so a user can clear it. A given list replaces the defaults and keeps its order, as
  // ["b","a"] shows. The array form follows the same rule: seven elements bring in the defaults,
  // an eighth element of [] does not, and six are too few because mockPort is required.
  run_cases({
      {SET, full + "}", "ok " + written + R"(["trevalis.dev","*.local"]})"},
      {SET, full + R"(,"proxyExcludeHosts":[]})", "ok " + written + "[]}"},
      {SET, full + R"(,"proxyExcludeHosts":["b","a"],"unknown":1})", "ok " + written + R"(["b","a"]})"},
      {SET, R"({})", "missing field `theme`"},
      {SET, R"({"theme":"light","workspacePath":""})", "missing field `locale`"},
      {SET,
       R"({"theme":"light","locale":"en","workspacePath":"","defaultTimeoutMs":1,"followRedirects":true,)"
       R"("proxyPort":70000,"mockPort":1})",
       "invalid value: integer `70000`, expected u16"},
      {SET, R"(["dark","en","/w",1,false,1,2])", "ok " + written + R"(["trevalis.dev","*.local"]})"},
      {SET, R"(["dark","en","/w",1,false,1,2,[]])", "ok " + written + "[]}"},
      {SET, R"(["dark","en","/w",1,false,1])",
       "invalid length 6, expected struct AppSettings with 8 elements"},
      {SET, R"("x")", R"(invalid type: string "x", expected struct AppSettings)"},
  });
}

TEST(JsonReader, PlainValueReadersForCommandArguments) {
  // These types are read without a record around them. For u16 the limit is exact: 65535 passes
  // and 65536 fails. Null is accepted only where the type is optional, and it is written back as
  // null; a plain string rejects it.
  run_cases({
      {&json_outcome<std::string>, R"("a")", R"(ok "a")"},
      {&json_outcome<std::string>, R"(1)", "invalid type: integer `1`, expected a string"},
      {&json_outcome<std::uint16_t>, R"(65535)", "ok 65535"},
      {&json_outcome<std::uint16_t>, R"(65536)", "invalid value: integer `65536`, expected u16"},
      {&json_outcome<bool>, R"("true")", R"(invalid type: string "true", expected a boolean)"},
      {&json_outcome<std::vector<KeyValueItem>>, R"([["a","b"]])",
       R"(ok [{"key":"a","value":"b","enabled":true}])"},
      {&json_outcome<std::optional<std::string>>, R"(null)", "ok null"},
  });
}

}  // namespace
}  // namespace korvesta::testing
