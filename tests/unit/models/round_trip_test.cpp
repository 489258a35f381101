#include <random>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "models/codec.hpp"

namespace korvesta {
namespace {

// Texts whose YAML form needs care: quoting, literal blocks, escapes.
const std::vector<std::string> kTrickyTexts = {
    "",
    "true",
    "True",
    "15000",
    "null",
    "~",
    "yes",
    "No",
    "ON",
    "off",
    "y",
    "N",
    "0x1F",
    "1.5",
    "-3",
    ".inf",
    "-.5",
    "1e3",
    "plain text",
    " leading",
    "trailing ",
    "a: b",
    "a #b",
    "ends:",
    "#hash",
    "- dash",
    "-x",
    "{{baseUrl}}/items",
    "[x]",
    "*star",
    "&amp",
    "!bang",
    "%pct",
    "@at",
    "`tick",
    "'single'",
    "\"double\"",
    "it's",
    "tab\there",
    "line1\nline2",
    "line1\nline2\n",
    "line1\n\n",
    "\nstarts with break",
    "\n\n",
    "  indented\nsecond",
    "a\n  b\n",
    "trailing spaces  \nnext",
    "cr\r\nlf",
    "bell\a",
    "del\x7f",
    "bom\xEF\xBB\xBF",
    "nel\xC2\x85",
    "ls\xE2\x80\xA8",
    "中文",
    "😀 emoji",
    "a\n   \nb",
    "last line spaces\n   ",
    "back\\slash",
};

// Between them the five requests use the bearer, api_key, basic and none kinds of auth and the
// none, form, graphql, raw and json kinds of body. A new kind needs a request here to be covered
// by the round trips.
CollectionFile rich_collection() {
  // Sets values unlike the defaults: a disabled header and assertion, a timeout of 0 and redirects
  // off. A field lost on the way would come back as its default and break the equality.
  HttpRequestSpec first{"r1",
                        "List items",
                        "GET",
                        "{{baseUrl}}/items",
                        {{"page", "1", true}},
                        {{"Accept", "application/json", false}},
                        AuthBearer{"{{token}}"},
                        BodyNone{},
                        {{"a1", AssertionKind::StatusEquals, "", "200", true},
                         {"a2", AssertionKind::HeaderExists, "content-type", "", false}},
                        {{"e1", true, "", ExtractorSource::JsonPath, "$.data.id", "item_id", true}},
                        0,
                        false};
  // The timeout is the largest 64-bit unsigned value, which would not survive a detour through a
  // double or a signed integer. The value 12345 is text inside a union, where the YAML reader
  // refuses a plain integer, so the writer has to quote it.
  HttpRequestSpec second{"r2",
                         "Create",
                         "POST",
                         "https://example.test/items",
                         {},
                         {},
                         AuthApiKey{"X-Key", "12345", "query"},
                         BodyForm{{{"a", "1", true}, {"b", "", false}}},
                         {},
                         {},
                         18446744073709551615ull,
                         true};
  // The query ends in a line break and the JSON body of the fifth request does not, so both
  // endings of a multi-line text are covered.
  HttpRequestSpec third{"r3",
                        "Query",
                        "POST",
                        "u",
                        {},
                        {},
                        AuthBasic{"user", "pa:ss"},
                        BodyGraphql{"query {\n  items { id }\n}\n", "{\"a\": 1}"},
                        {},
                        {},
                        15000,
                        true};
  HttpRequestSpec fourth{"r4", "Raw", "PUT", "u", {}, {}, AuthNone{}, BodyRaw{"<a/>", "application/xml"},
                         {},   {},    1,     true};
  HttpRequestSpec fifth{"r5", "Json", "PATCH", "u", {}, {}, AuthNone{}, BodyJson{"{\n  \"a\": true\n}"},
                        {},   {},     1,       true};
  return {"c1", "Demo", "demo.yaml", "Example\ncollection", {first, second, third, fourth, fifth}};
}

// The second profile has an empty name and no variables, so empty text and an empty list must come
// back as such. The port is text that looks like a number.
EnvironmentsFile rich_environments() {
  return {"dev",
          {{"dev",
            "Development",
            {{"baseUrl", "http://127.0.0.1:8080", false, true},
             {"token", "s3cr3t", true, true},
             {"port", "8080", false, false}}},
           {"empty", "", {}}}};
}

TEST(RoundTrip, YamlWriteReadWriteIsByteIdentical) {
  const CollectionFile collection = rich_collection();
  const std::string collection_yaml = write_yaml_document(collection);
  EXPECT_EQ(read_yaml_document<CollectionFile>(collection_yaml), collection) << collection_yaml;
  // Compares text with text: a writer that changed its output on the second pass could still give
  // equal records.
  EXPECT_EQ(write_yaml_document(read_yaml_document<CollectionFile>(collection_yaml)), collection_yaml);

  const EnvironmentsFile environments = rich_environments();
  const std::string environments_yaml = write_yaml_document(environments);
  EXPECT_EQ(read_yaml_document<EnvironmentsFile>(environments_yaml), environments);
  EXPECT_EQ(write_yaml_document(read_yaml_document<EnvironmentsFile>(environments_yaml)), environments_yaml);
}

// Each text goes through places that read scalars differently. The description, request name and
// header row take a plain scalar as text, whereas the bearer token and the form row lie in unions,
// where an unquoted true or 15000 would be refused as the wrong type.
TEST(RoundTrip, TrickyTextsReadBackUnchanged) {
  for (const std::string& text : kTrickyTexts) {
    CollectionFile collection{"c", "n", "", text, {}};
    HttpRequestSpec request{
        "r", text, "GET", "u", {}, {{text, text, true}}, AuthBearer{text}, BodyForm{{{text, text, true}}},
        {},  {},   15000, true};
    collection.requests.push_back(request);
    const std::string yaml = write_yaml_document(collection);
    // Catching the error here ties the failure to its YAML text and lets the loop go on with the
    // remaining texts.
    try {
      EXPECT_EQ(read_yaml_document<CollectionFile>(yaml), collection) << yaml;
      EXPECT_EQ(write_yaml_document(read_yaml_document<CollectionFile>(yaml)), yaml);
    } catch (const ReadError& error) {
      ADD_FAILURE() << error.message() << "\n" << yaml;
    }
  }
}

// The pieces are valid UTF-8 one by one, so a joined text is valid too and the writer has nothing
// to replace; an invalid piece would break the equality. The zero byte is built with a length
// because a literal would end at it.
TEST(RoundTrip, RandomTextsFromTrickyCharactersReadBackFromYamlAndJson) {
  // Fixed seed and a bounded number of texts: the same cases on every run.
  const std::vector<std::string> pieces = {"a",
                                           " ",
                                           "\n",
                                           "\t",
                                           ":",
                                           "#",
                                           "-",
                                           "'",
                                           "\"",
                                           "\\",
                                           "0",
                                           ".",
                                           "\r",
                                           "é",
                                           "\x01",
                                           "[",
                                           "{",
                                           "!",
                                           "&",
                                           "*",
                                           "|",
                                           ">",
                                           "%",
                                           "@",
                                           "`",
                                           ",",
                                           "?",
                                           "~",
                                           "y",
                                           "n",
                                           "\xE2\x80\xA8",
                                           "  ",
                                           "\x7f",
                                           std::string(1, '\0'),
                                           "\xC2\x85",
                                           "\xEF\xBB\xBF",
                                           "😀",
                                           "\xC2\xA0",
                                           "\xF4\x8F\xBF\xBF"};
  // The output of mt19937 is fixed by the C++ standard, but that of the library distributions is
  // not. Taking plain remainders therefore keeps the cases the same on other platforms.
  std::mt19937 random(20261221);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // Counts pieces, not bytes: 0 to 11 of them, so empty texts occur as well.
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const EnvironmentsFile file{text, {{"p", text, {{text, text, false, true}}}}};
    const std::string yaml = write_yaml_document(file);
    try {
      // ASSERT and FAIL end the test at the first bad text, which avoids thousands of repeated
      // failures.
      ASSERT_EQ(read_yaml_document<EnvironmentsFile>(yaml), file) << yaml;
      // The JSON way back goes through the strict parser of the JSON library, so it also proves
      // that the written text is valid JSON.
      ASSERT_EQ(read_json<EnvironmentsFile>(nlohmann::json::parse(write_json(file))), file);
    } catch (const ReadError& error) {
      FAIL() << error.message() << "\n" << yaml;
    }
  }
}

TEST(RoundTrip, WriterQuotingChoices) {
  const EnvironmentsFile file{"",
                              {{"p",
                                "P",
                                {{"k", "true", false, true},
                                 {"y", "yes", false, true},
                                 {"n", "15000", false, true},
                                 {"m", "a\nb", false, true},
                                 {"u", "null", false, true}}}}};
  // Text that could be taken for a boolean, number or null is put in single quotes. That includes
  // y, n and yes, which older YAML rules treat as booleans, although the reader here takes a plain
  // yes as text. A text with a line break becomes a literal block, with |- because it has no final
  // break. List dashes stand at the indentation of their key.
  EXPECT_EQ(write_yaml_document(file),
            "activeId: ''\n"
            "profiles:\n"
            "- id: p\n"
            "  name: P\n"
            "  variables:\n"
            "  - key: k\n    value: 'true'\n    secret: false\n    enabled: true\n"
            "  - key: 'y'\n    value: 'yes'\n    secret: false\n    enabled: true\n"
            "  - key: 'n'\n    value: '15000'\n    secret: false\n    enabled: true\n"
            "  - key: m\n    value: |-\n      a\n      b\n    secret: false\n    enabled: true\n"
            "  - key: u\n    value: 'null'\n    secret: false\n    enabled: true\n");
  // Empty text is written as two quotes, since a key with nothing after it is a null in YAML. The
  // enum name needs no quotes.
  const std::string rule =
      write_yaml_document(AssertionRule{"a", AssertionKind::StatusEquals, "", "200", true});
  EXPECT_EQ(rule, "id: a\nkind: status_equals\ntarget: ''\nexpected: '200'\nenabled: true\n");
}

// A blank at the end of a line would be lost to editors that strip them from a literal block.
TEST(RoundTrip, LinesEndingInABlankAreWrittenDoubleQuoted) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"line \nnext", "\"line \\nnext\""},
      {"tab\t\nnext", "\"tab\\t\\nnext\""},
      {"first\nlast ", "\"first\\nlast \""},
      {"a\n  \nb", "\"a\\n  \\nb\""},
      {"  indented\nnext", "|2-\n    indented\n  next"},
      {"a \tb\nc", "|-\n  a \tb\n  c"},
  };
  for (const auto& c : cases) {
    const KeyValueItem row{"k", c.text, true};
    const std::string yaml = write_yaml_document(row);
    EXPECT_EQ(yaml, "key: k\nvalue: " + c.written + "\nenabled: true\n");
    EXPECT_EQ(read_yaml_document<KeyValueItem>(yaml), row) << yaml;
  }
}

// The one case that does not come back unchanged: the byte 0xFF is lost when writing and the
// reader sees EF BF BD in its place.
TEST(RoundTrip, InvalidUtf8IsWrittenWithReplacementCharacter) {
  const CollectionFile collection{"c",
                                  "bad\xff"
                                  "name",
                                  "",
                                  "",
                                  {}};
  const CollectionFile read = read_yaml_document<CollectionFile>(write_yaml_document(collection));
  EXPECT_EQ(read.name,
            "bad\xEF\xBF\xBD"
            "name");
}

// T is deduced from the value, so the text is read back as the type it was written from. Needs
// operator== on T, and failures show the written text.
template <class T>
void expect_json_round_trip(const T& value) {
  const std::string text = write_json(value);
  EXPECT_EQ(read_json<T>(nlohmann::json::parse(text)), value) << text;
}

TEST(RoundTrip, JsonWriteThenReadGivesTheSameRecord) {
  const CollectionFile collection = rich_collection();
  expect_json_round_trip(collection);
  expect_json_round_trip(rich_environments());
  for (const HttpRequestSpec& request : collection.requests) expect_json_round_trip(request);
  expect_json_round_trip(default_mock_rules());
  AppSettings settings;
  // The outer spaces must survive, so neither side may trim the path.
  settings.workspace_path = " /tmp/w ";
  // An empty list has to stay empty. The default hosts are meant for a missing key, and filling
  // them in here would undo a user's choice to exclude nothing.
  settings.proxy_exclude_hosts = {};
  expect_json_round_trip(settings);
  expect_json_round_trip(CollectionRunRequest{"c1",
                                              "Demo",
                                              collection.requests,
                                              {"r2"},
                                              rich_environments().profiles[0].variables,
                                              30000,
                                              true,
                                              true});
  expect_json_round_trip(BenchmarkConfig{collection.requests[0], 64, 2000, {}});
  // A bare enum is written as a JSON string at the top level, without an object around it.
  expect_json_round_trip(ExportFormat::OpenApi30);
}

}  // namespace
}  // namespace korvesta
