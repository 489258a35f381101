#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "models/codec.hpp"

namespace korvesta {

// A result record of another subsystem, declared the way codec.hpp describes.
struct ForeignPayload {
  std::string rule_id;
  std::uint64_t hit_count = 0;
  nlohmann::json details;
  std::vector<std::string> tags;
};

// The specialization has to precede the first write_json call with this type. Tuple order is
// output order, and the text given to field is the key, so rule_id is written as ruleId.
template <>
struct RecordTraits<ForeignPayload> {
  static constexpr std::string_view expecting = "struct ForeignPayload";
  static constexpr auto fields = std::make_tuple(
      field("ruleId", &ForeignPayload::rule_id), field("hitCount", &ForeignPayload::hit_count),
      field("details", &ForeignPayload::details), field("tags", &ForeignPayload::tags));
};

namespace {

TEST(JsonWriter, RecordsDeclaredElsewhereGetTheWriter) {
  ForeignPayload payload{"mock-health", 3, {{"b", 1}, {"a", "x\xff"}}, {"t"}};
  // Replaces the value of a given above. The lone byte 0xFF must come out as EF BF BD, where the
  // JSON library's own dump would throw by default. That library keeps object keys sorted, so a is
  // written before b although b was given first.
  payload.details["a"] = std::string("bad\xff");
  EXPECT_EQ(write_json(payload),
            "{\"ruleId\":\"mock-health\",\"hitCount\":3,\"details\":{\"a\":\"bad\xEF\xBF\xBD\",\"b\":1},"
            "\"tags\":[\"t\"]}");
}

TEST(JsonWriter, RecordsInFieldOrderWithEveryField) {
  EXPECT_EQ(write_json(KeyValueItem{"a", "b", true}), R"({"key":"a","value":"b","enabled":true})");
  // A union becomes one flat object with its tag first: type for auth, mode for body.
  EXPECT_EQ(write_json(AuthConfig{AuthApiKey{"k", "v", "header"}}),
            R"({"type":"api_key","key":"k","value":"v","in_location":"header"})");
  EXPECT_EQ(write_json(BodyConfig{}), R"({"mode":"none"})");
  EXPECT_EQ(write_json(AssertionRule{"a", AssertionKind::StatusEquals, "", "200", true}),
            R"({"id":"a","kind":"status_equals","target":"","expected":"200","enabled":true})");
  // Empty optionals are written as null instead of being left out.
  ExtractedVarResult nothing{"e",   "n",   "v",         ExtractorSource::Regex, "x", std::nullopt,
                             false, false, std::nullopt};
  EXPECT_EQ(write_json(nothing),
            R"({"extractorId":"e","name":"n","targetVar":"v","source":"regex","expression":"x","value":null,)"
            R"("secret":false,"matched":false,"error":null})");
  EXPECT_EQ(
      write_json(HttpResponseData{}),
      R"({"status":0,"statusText":"","durationMs":0,"sizeBytes":0,"headers":[],"body":"","contentType":"",)"
      R"("finalUrl":"","assertions":[],"extractedVars":[],"truncated":false})");
  EXPECT_EQ(write_json(ProxyStatus{false, 8899, 0}), R"({"running":false,"port":8899,"capturedCount":0})");
  EXPECT_EQ(write_json(MockServerStatus{false, 9099, {}}), R"({"running":false,"port":9099,"rules":[]})");
  EXPECT_EQ(
      write_json(
          ExportSpecResult{ExportFormat::PostmanV21, "a.postman_collection.json", "application/json", "{}"}),
      R"({"format":"postman_v21","suggestedFilename":"a.postman_collection.json","mimeType":"application/json",)"
      R"("content":"{}"})");
  // The remaining members keep their defaults, so this literal has to change together with the
  // default version.
  EXPECT_EQ(
      write_json(AppInfo{.workspace_path = "/w"}),
      R"({"name":"Korvesta","version":"0.2.1","identifier":"dev.trevalis.korvesta","workspacePath":"/w"})");
  CollectionRunProgress progress{"r", 0, 1, "n", false, std::nullopt, 5};
  EXPECT_EQ(
      write_json(progress),
      R"({"runId":"r","stepIndex":0,"totalSteps":1,"requestName":"n","passed":false,"status":null,"durationMs":5})");
  EXPECT_EQ(write_json(std::vector<HistoryEntry>{}), "[]");
  const std::string history = write_json(HistoryEntry{});
  EXPECT_NE(history.find(R"("request":{"id":"","name":"","method":"","url":"","params":[],"headers":[],)"),
            std::string::npos);
  // The expected tail is 42 characters long. Its two closing braces show that request is the last
  // field of the entry and followRedirects the last field of the request.
  EXPECT_EQ(history.substr(history.size() - 42), R"("timeoutMs":15000,"followRedirects":true}})");
}

TEST(JsonWriter, FloatsShortestAndNonFiniteAsNull) {
  struct Case {
    double value;
    const char* text;
  };
  // Numbers take the shortest form that reads back to the same double: 100.0 loses its fraction,
  // and exponents have no plus sign or padding. JSON has no NaN or infinity, so those become null.
  const Case cases[] = {
      {1.5, "1.5"},
      {0.1, "0.1"},
      {100.0, "100"},
      {1e20, "1e20"},
      {1e-7, "1e-7"},
      {-2.5e300, "-2.5e300"},
      {0.0, "0"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    BenchmarkProgress progress;
    progress.current_qps = c.value;
    const std::string text = write_json(progress);
    // The key with its quotes and colon is 13 characters. What follows is the value and the
    // closing brace, which holds only while currentQps is the last field.
    EXPECT_EQ(text.substr(text.find("\"currentQps\":") + 13), std::string(c.text) + "}") << c.text;
    // Reading null as a double would throw, so non-finite values skip the way back.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(nlohmann::json::parse(c.text).get<double>(), c.value);
    }
  }
}

TEST(JsonWriter, HistogramInByteOrder) {
  BenchmarkReport report;
  // Given out of order on purpose. Digits sort before capital letters by byte value, so the status
  // codes come first.
  report.status_histogram = {{"503", 1}, {"200", 2}, {"NETWORK_ERR", 3}, {"404", 4}, {"BUILD_ERR", 5}};
  const std::string text = write_json(report);
  EXPECT_NE(text.find(R"("statusHistogram":{"200":2,"404":4,"503":1,"BUILD_ERR":5,"NETWORK_ERR":3})"),
            std::string::npos);
  EXPECT_NE(write_json(BenchmarkReport{}).find(R"("statusHistogram":{})"), std::string::npos);
}

TEST(JsonWriter, TextEscapesAndInvalidUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"\"\\/", R"("\"\\/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("\0", 1), R"("\u0000")"},
      {"中文 é 😀", "\"中文 é 😀\""},
      {"a\xff"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xe2\x82", "\"\xEF\xBF\xBD\""},
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xf0\x9f\x98", "\"\xEF\xBF\xBD\""},
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    StreamFrame frame;
    frame.payload = c.text;
    const std::string text = write_json(frame);
    const std::size_t at = text.find("\"payload\":") + 10;
    // The end mark cannot match inside the payload, because a quote there would carry a backslash.
    EXPECT_EQ(text.substr(at, text.find(",\"timestampMs\"") - at), c.json);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  }
}

// Long texts are scanned a word at a time: an escape or a UTF-8 sequence (valid or not) must
// read the same wherever it falls in a word, also when it spans two.
TEST(JsonWriter, TextEscapesReadTheSameAtEveryPlaceInALongText) {
  const std::string pieces[] = {"\"", "\\", "\x01", "\n", "\x7f", "é", "中", "😀", "\xff", "\xe2\x82", "\xf0\x9f\x98", "\"\"\\"};
  for (const std::string& piece : pieces) {
    std::string alone;
    json_out::append_string(alone, piece);
    const std::string inner = alone.substr(1, alone.size() - 2);
    for (std::size_t before = 0; before < 17; ++before) {
      for (std::size_t after : {0, 1, 5, 7, 8, 9}) {
        std::string out = "x";
        json_out::append_string(out, std::string(before, 'a') + piece + std::string(after, 'b'));
        EXPECT_EQ(out, "x\"" + std::string(before, 'a') + inner + std::string(after, 'b') + "\"")
            << before << " " << after;
      }
    }
  }
  // Escapes that outgrow the room made ahead for them.
  std::string quotes;
  json_out::append_string(quotes, std::string(100000, '"') + std::string(1000, '\x01'));
  std::string expected = "\"";
  for (int i = 0; i < 100000; ++i) expected += "\\\"";
  for (int i = 0; i < 1000; ++i) expected += "\\u0001";
  EXPECT_EQ(quotes, expected + "\"");
  // Plain at first, so the room made on the way is measured for plain text, then escapes only.
  std::string late;
  json_out::append_string(late, std::string(100000, 'a') + std::string(20000, '\x01'));
  std::string late_expected = "\"" + std::string(100000, 'a');
  for (int i = 0; i < 20000; ++i) late_expected += "\\u0001";
  EXPECT_EQ(late, late_expected + "\"");
}

TEST(JsonWriter, SettingsPrettyForm) {
  EXPECT_EQ(write_settings_pretty(AppSettings{}),
            "{\n"
            "  \"theme\": \"light\",\n"
            "  \"locale\": \"zh-CN\",\n"
            "  \"workspacePath\": \"\",\n"
            "  \"defaultTimeoutMs\": 15000,\n"
            "  \"followRedirects\": true,\n"
            "  \"proxyPort\": 8899,\n"
            "  \"mockPort\": 9099,\n"
            "  \"proxyExcludeHosts\": [\n"
            "    \"trevalis.dev\",\n"
            "    \"*.local\"\n"
            "  ]\n"
            "}");
  // An empty list stays on one line as [], and the text ends at the brace without a line break;
  // the expected tail is 28 characters.
  AppSettings empty_list;
  empty_list.proxy_exclude_hosts.clear();
  const std::string text = write_settings_pretty(empty_list);
  EXPECT_EQ(text.substr(text.size() - 28), "\n  \"proxyExcludeHosts\": []\n}");
  EXPECT_EQ(
      write_json(AppSettings{}),
      R"({"theme":"light","locale":"zh-CN","workspacePath":"","defaultTimeoutMs":15000,"followRedirects":true,)"
      R"("proxyPort":8899,"mockPort":9099,"proxyExcludeHosts":["trevalis.dev","*.local"]})");
}

TEST(RecordConstants, DefaultsAndPrintedNames) {
  EXPECT_EQ(default_proxy_exclude_hosts(), (std::vector<std::string>{"trevalis.dev", "*.local"}));
  const std::vector<MockRule> rules = default_mock_rules();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(
      write_json(rules[0]),
      R"({"id":"mock-health","name":"Health Check","method":"GET","path":"/api/health","matchPrefix":false,)"
      R"("status":200,"delayMs":0,"headers":[{"key":"Content-Type","value":"application/json","enabled":true}],)"
      R"("body":"{\"status\":\"ok\",\"service\":\"korvesta-mock\",\"version\":\"0.2.1\"}","enabled":true,"hitCount":0})");
  EXPECT_EQ(rules[1].body, R"({"created":true,"id":"item-001","engine":"korvesta"})");
  EXPECT_EQ(rules[1].body.size(), 52u);
  EXPECT_EQ(rules[1].id, "mock-items");
  EXPECT_TRUE(rules[1].match_prefix);
  EXPECT_EQ(rules[1].status, 201);
  EXPECT_EQ(rules[1].delay_ms, 25u);
  // Listed in enumerator order, since the loop casts 0 to 4. These printed names differ from the
  // written ones: StatusEquals here is status_equals in JSON.
  const char* kinds[] = {"StatusEquals", "DurationLt", "BodyContains", "HeaderExists", "JsonFieldEquals"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(assertion_kind_name(static_cast<AssertionKind>(i)), kinds[i]);
  const char* sources[] = {"JsonPath", "Header", "Regex"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(extractor_source_name(static_cast<ExtractorSource>(i)), sources[i]);
}

}  // namespace
}  // namespace korvesta
