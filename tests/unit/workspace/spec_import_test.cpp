#include "workspace/import.hpp"

#include <sys/resource.h>

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "support/temp_folder.hpp"

namespace korvesta::workspace {
namespace {

namespace fs = std::filesystem;
using korvesta::testing::failure_of;
using korvesta::testing::read_file;

const fs::path kSamples = fs::path(KORVESTA_TEST_FIXTURES) / "interchange";

// The request as the import makes it, with the fixed parts checked and the id blanked.
HttpRequestSpec without_id(HttpRequestSpec request) {
  EXPECT_TRUE(std::regex_match(request.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << request.id;
  EXPECT_TRUE(request.assertions.empty() && request.extractors.empty());
  EXPECT_EQ(request.timeout_ms, 15000u);
  EXPECT_TRUE(request.follow_redirects);
  request.id.clear();
  return request;
}

std::vector<HttpRequestSpec> requests_of(const CollectionFile& collection) {
  std::vector<HttpRequestSpec> out;
  for (const auto& request : collection.requests) out.push_back(without_id(request));
  return out;
}

HttpRequestSpec expect(std::string name, std::string method, std::string url) {
  HttpRequestSpec r;
  r.name = std::move(name);
  r.method = std::move(method);
  r.url = std::move(url);
  return r;
}

std::vector<HttpRequestSpec> bakery_requests() {
  HttpRequestSpec create = expect("Shop / Orders / Create", "POST", "{{host}}/orders");
  create.params = {{"page", "2", true}, {"debug", "1", false}};
  create.headers = {{"Content-Type", "application/json", true}, {"X-Debug", "1", false}};
  create.auth = AuthBearer{"{{token}}"};
  create.body = BodyJson{"{\"loaf\": \"rye\"}"};
  HttpRequestSpec note = expect("Note", "PUT", "{{host}}/notes");
  note.body = BodyRaw{"hello", "text/plain"};
  HttpRequestSpec feed = expect("Feed", "POST", "{{host}}/feed");
  feed.body = BodyJson{"  {\"x\": 1}"};
  HttpRequestSpec login = expect("Login", "POST", "{{host}}/login");
  login.body = BodyForm{{{"user", "ann", true}, {"pass", "", false}}};
  HttpRequestSpec stock = expect("Stock", "POST", "{{host}}/graphql");
  stock.body = BodyGraphql{"{ stock { loaf } }", "{}"};
  return {create, expect("Shop / Request", "GET", "{{host}}/menu?day=sat"), note, feed, login, stock};
}

std::vector<HttpRequestSpec> greenhouse_requests() {
  // The first server's variables take their defaults.
  const std::string base = "https://eu.sensors.test/v2";
  const auto op = [&](std::string name, std::string method, std::string path) {
    HttpRequestSpec r = expect(std::move(name), std::move(method), base + path);
    r.headers = {{"Accept", "application/json", true}};
    return r;
  };
  HttpRequestSpec add = op("Add a reading", "POST", "/readings");
  add.body = BodyJson{"{\n  \n}"};
  HttpRequestSpec sensor = op("getSensor", "GET", "/sensors/{sensorId}");
  sensor.params = {{"unit", "", true}};
  return {op("/about", "OPTIONS", "/about"), op("/readings", "GET", "/readings"), add, sensor,
          op("/sensors/{sensorId}", "DELETE", "/sensors/{sensorId}")};
}

TEST(SpecImport, SamplesInJsonAndYamlGiveTheSameRequests) {
  struct Case {
    std::string file;
    std::string name;
    std::string file_name;
    std::string description;
    std::vector<HttpRequestSpec> requests;
  };
  const Case cases[] = {
      {"bakery.postman_collection.json", "Bakery Orders", "bakery-orders.yaml",
       "Orders and deliveries of a small bakery.", bakery_requests()},
      {"bakery.postman_collection.yaml", "Bakery Orders", "bakery-orders.yaml",
       "Orders and deliveries of a small bakery.", bakery_requests()},
      {"greenhouse.openapi.json", "Greenhouse Sensors", "greenhouse-sensors.yaml",
       "Readings of the sensors in a greenhouse.", greenhouse_requests()},
      {"greenhouse.openapi.yaml", "Greenhouse Sensors", "greenhouse-sensors.yaml",
       "Readings of the sensors in a greenhouse.", greenhouse_requests()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CollectionFile collection = import_api_spec(read_file(kSamples / c.file));
    EXPECT_EQ(collection.name, c.name);
    EXPECT_EQ(collection.file_name, c.file_name);
    EXPECT_EQ(collection.description, c.description);
    EXPECT_EQ(collection.id.size(), 36u);
    const auto requests = requests_of(collection);
    ASSERT_EQ(requests.size(), c.requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i], c.requests[i]) << i;
  }
}

TEST(SpecImport, FreshIdsOnEveryImport) {
  const std::string text = read_file(kSamples / "bakery.postman_collection.json");
  const CollectionFile a = import_api_spec(text);
  const CollectionFile b = import_api_spec(text);
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.requests[0].id, b.requests[0].id);
  EXPECT_NE(a.requests[0].id, a.requests[1].id);
}

struct Outline {
  std::string name;
  std::string file_name;
  std::vector<std::string> requests;  // "METHOD url name"
};

Outline outline_of(const std::string& text) {
  const CollectionFile collection = import_api_spec(text);
  Outline out{collection.name, collection.file_name, {}};
  for (const auto& r : collection.requests) out.requests.push_back(r.method + " " + r.url + " " + r.name);
  return out;
}

TEST(SpecImport, DocumentShapes) {
  struct Case {
    std::string text;
    std::string name;
    std::string file_name;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {R"({"info":{"_postman_id":null,"name":"Shop API"},"item":[]})", "Shop API", "shop-api.yaml", {}},
      {R"({"item":[{"request":{"url":"u"}}]})", "Imported Postman Collection", "imported-postman-collection.yaml",
       {"GET u Request"}},
      {R"({"info":{"_postman_id":1,"name":7,"description":{"content":"x"}}})", "Imported Postman Collection",
       "imported-postman-collection.yaml", {}},
      {R"({"item":[{"name":"A","request":"just text"},{"name":"B","item":[],"request":{"url":"x"}}]})",
       "Imported Postman Collection", "imported-postman-collection.yaml", {"GET just text A"}},
      // The Postman test comes first, whatever else the document holds.
      {R"({"openapi":"3.0.0","item":[],"paths":{"/a":{"get":{}}}})", "Imported Postman Collection",
       "imported-postman-collection.yaml", {}},
      {R"({"info":{"name":"Both"},"paths":{"/a":{"get":{}}}})", "Imported OpenAPI Spec",
       "imported-openapi-spec.yaml", {"GET {{baseUrl}}/a /a"}},
      {R"({"openapi":"3.1.0","servers":[{"url":"https://10.0.0.5/v1/"}],"paths":{"/b":{"get":{}},"/a":{"post":{},"get":{}}}})",
       "Imported OpenAPI Spec", "imported-openapi-spec.yaml",
       {"GET https://10.0.0.5/v1/a /a", "POST https://10.0.0.5/v1/a /a", "GET https://10.0.0.5/v1/b /b"}},
      {R"({"swagger":"2.0","paths":{"/x":{"get":{"summary":"S","operationId":"O"},"put":{"operationId":"O"}}}})",
       "Imported OpenAPI Spec", "imported-openapi-spec.yaml",
       {"GET {{baseUrl}}/x S", "PUT {{baseUrl}}/x O"}},
      {R"({"openapi":"3","servers":[{"url":5}],"paths":{"/x":{"GET":{},"head":{}}}})", "Imported OpenAPI Spec",
       "imported-openapi-spec.yaml", {"HEAD {{baseUrl}}/x /x"}},
      {R"({"openapi":"3","servers":[{"name":"no url"}],"paths":{"/x":{"patch":{"operationId":[]}}}})",
       "Imported OpenAPI Spec", "imported-openapi-spec.yaml", {"PATCH {{baseUrl}}/x /x"}},
      {R"({"openapi":"3","servers":[{"url":"http://h///"}],"paths":[]})", "Imported OpenAPI Spec",
       "imported-openapi-spec.yaml", {}},
      {"openapi: 3.0.3\ninfo: {title: Plants}\npaths:\n  /p:\n    get: {}\n", "Plants", "plants.yaml",
       {"GET {{baseUrl}}/p /p"}},
      // Keys that are not texts are read as texts; a repeated key keeps its last value.
      {"paths:\n  /p:\n    get: {summary: first}\n    get: {summary: last}\n  200: {get: {}}\n", "Imported OpenAPI Spec",
       "imported-openapi-spec.yaml", {"GET {{baseUrl}}/p last", "GET {{baseUrl}}200 200"}},
      {"\n \t{\"item\": []}\n\n", "Imported Postman Collection", "imported-postman-collection.yaml", {}},
      // Names lose the white space and line breaks at their end, as YAML block scalars leave them.
      {R"({"info":{"_postman_id":1,"name":" Shop \n"},"item":[{"name":"Folder \t","item":[{"name":"Get\r\n","request":"u"}]}]})",
       " Shop", "shop.yaml", {"GET u Folder / Get"}},
      {"openapi: 3.0.3\ninfo:\n  title: |\n    Plants\npaths:\n  /p:\n    get:\n      summary: >\n        List\n        plants\n",
       "Plants", "plants.yaml", {"GET {{baseUrl}}/p List plants"}},
      // Server variables take their defaults (a number by its digits); one without stays as written.
      {R"({"openapi":"3.0.0","servers":[{"url":"{scheme}://{host}:{port}/{{v}}/{missing}/{scheme}/",
           "variables":{"scheme":{"default":"https"},"host":{"default":"h.io"},"port":{"default":8443},
                        "missing":{"enum":["a"]}}}],"paths":{"/p":{"get":{}}}})",
       "Imported OpenAPI Spec", "imported-openapi-spec.yaml", {"GET https://h.io:8443/{{v}}/{missing}/https/p /p"}},
      // Members the import does not read, nested around the ones it does.
      {R"({"x":[{"a":[1,{"b":[]}]}],"paths":{"/p":{"parameters":[{"in":"query"}],
           "get":{"responses":{"200":{}},"summary":"s"}},
           "/q":{"get":{"requestBody":{"content":{"application/json":[{}]}}}}},"tags":[[]]})",
       "Imported OpenAPI Spec", "imported-openapi-spec.yaml", {"GET {{baseUrl}}/p s", "GET {{baseUrl}}/q /q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Outline got = outline_of(c.text);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.file_name, c.file_name);
    EXPECT_EQ(got.requests, c.requests);
  }
}

TEST(SpecImport, OpenApiRequestParts) {
  const CollectionFile collection = import_api_spec(R"({"openapi":"3.0.0","paths":{"/x":{"post":{
      "parameters":[{"in":"query","name":"q"},{"in":"path","name":"p"},{"in":"query","name":1},"junk",
                    {"in":"query","name":"r","required":true}],
      "requestBody":{"content":{"application/json":{}}}},
    "put":{"requestBody":{"content":{"text/plain":{}}}},
    "delete":{"requestBody":{"content":["application/json"]}}}}})");
  ASSERT_EQ(collection.requests.size(), 3u);
  const HttpRequestSpec& post = collection.requests[0];
  EXPECT_EQ(post.params, (std::vector<KeyValueItem>{{"q", "", true}, {"r", "", true}}));
  EXPECT_EQ(post.headers, (std::vector<KeyValueItem>{{"Accept", "application/json", true}}));
  EXPECT_EQ(post.body, BodyConfig(BodyJson{"{\n  \n}"}));
  EXPECT_EQ(post.auth, AuthConfig(AuthNone{}));
  EXPECT_EQ(collection.requests[1].body, BodyConfig(BodyNone{}));
  EXPECT_EQ(collection.requests[2].body, BodyConfig(BodyNone{}));
}

TEST(SpecImport, PostmanRequestParts) {
  struct Case {
    std::string request;  // the JSON of one item's "request"
    std::string method;
    std::string url;
    std::vector<KeyValueItem> params;
    AuthConfig auth;
    BodyConfig body;
  };
  const Case cases[] = {
      {R"({"method":"delete","url":{"raw":"h/a?x=1#f"}})", "DELETE", "h/a", {}, AuthNone{}, BodyNone{}},
      {R"({"method":7,"url":{"raw":"h","query":[{"key":"k","value":3},{"key":"d","disabled":"true"},{"key":5}]}})",
       "GET", "h", {{"k", "", true}, {"d", "", true}}, AuthNone{}, BodyNone{}},
      // Without "raw", the URL is put together from its parts; a request given as text is its URL.
      {R"({"url":{"protocol":"https","host":["api","example","com"],"port":"8443",
                  "path":["v1",":id",{"type":"string","value":"x"}],"query":[{"key":"a","value":"1"}]}})",
       "GET", "https://api.example.com:8443/v1/:id/x", {{"a", "1", true}}, AuthNone{}, BodyNone{}},
      {R"({"url":{"raw":"","protocol":"http://","host":"{{host}}","port":80,"path":"/items/","hash":"top"}})", "GET",
       "http://{{host}}:80/items/#top", {}, AuthNone{}, BodyNone{}},
      {R"({"url":{"host":["{{base}}"],"path":"a","query":[{"key":"q","value":"1"}],"hash":"top"}})", "GET",
       "{{base}}/a", {{"q", "1", true}}, AuthNone{}, BodyNone{}},
      {R"("https://h.io/x?y=1")", "GET", "https://h.io/x?y=1", {}, AuthNone{}, BodyNone{}},
      {R"({"url":"h","auth":{"type":"bearer"}})", "GET", "h", {}, AuthBearer{""}, BodyNone{}},
      {R"({"url":"h","auth":{"type":"bearer","bearer":[{"key":"token","value":9}]}})", "GET", "h", {}, AuthBearer{""},
       BodyNone{}},
      {R"({"url":"h","auth":{"type":"bearer","bearer":{"token":"{{access_token}}"}}})", "GET", "h", {},
       AuthBearer{"{{access_token}}"}, BodyNone{}},
      {R"({"url":"h","auth":{"type":"bearer","bearer":{"token":5}}})", "GET", "h", {}, AuthBearer{""}, BodyNone{}},
      {R"({"url":"h","auth":{"type":"Bearer","bearer":[{"key":"token","value":"t"}]}})", "GET", "h", {}, AuthNone{},
       BodyNone{}},
      {R"({"url":"h","auth":{"type":"apikey"}})", "GET", "h", {}, AuthNone{}, BodyNone{}},
      {R"({"url":"h","body":{"mode":"raw"}})", "GET", "h", {}, AuthNone{}, BodyJson{""}},
      {R"({"url":"h","body":{"mode":"raw","raw":"<a/>","options":{"raw":{"language":"json"}}}})", "GET", "h", {},
       AuthNone{}, BodyJson{"<a/>"}},
      {R"({"url":"h","body":{"mode":"raw","raw":"<a/>","options":{"raw":{"language":2}}}})", "GET", "h", {},
       AuthNone{}, BodyJson{"<a/>"}},
      {R"({"url":"h","body":{"mode":"raw","raw":"[1]","options":{"raw":{"language":"JSON"}}}})", "GET", "h", {},
       AuthNone{}, BodyRaw{"[1]", "text/plain"}},
      {R"({"url":"h","body":{"mode":"urlencoded"}})", "GET", "h", {}, AuthNone{}, BodyForm{}},
      {R"({"url":"h","body":{"mode":"graphql","graphql":{"query":"q","variables":"{\"a\":1}"}}})", "GET", "h", {},
       AuthNone{}, BodyGraphql{"q", "{\"a\":1}"}},
      {R"({"url":"h","body":{"mode":"graphql","graphql":{"variables":{"a":1}}}})", "GET", "h", {}, AuthNone{},
       BodyGraphql{"", "{}"}},
      {R"({"url":"h","body":{"mode":"graphql"}})", "GET", "h", {}, AuthNone{}, BodyGraphql{"", "{}"}},
      {R"({"url":"h","body":{"mode":"file"}})", "GET", "h", {}, AuthNone{}, BodyNone{}},
      {R"({"url":"h","body":{"raw":"x"}})", "GET", "h", {}, AuthNone{}, BodyNone{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const CollectionFile collection = import_api_spec(R"({"item":[{"name":"r","request":)" + c.request + "}]}");
    ASSERT_EQ(collection.requests.size(), 1u);
    const HttpRequestSpec& r = collection.requests[0];
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.params, c.params);
    EXPECT_EQ(r.auth, c.auth);
    EXPECT_EQ(r.body, c.body);
  }
}

TEST(SpecImport, RefusalsSayWhatWasWrong) {
  const std::string unrecognized =
      "INVALID_INPUT unrecognized spec format (expected Postman v2.1 or OpenAPI 3.0)";
  struct Case {
    std::string text;
    std::string failure;
  };
  const Case cases[] = {
      {"", "INVALID_INPUT spec input is empty"},
      {" \n\t\u3000", "INVALID_INPUT spec input is empty"},
      {"hello", unrecognized},
      {"[1, 2]", unrecognized},
      {"null", unrecognized},
      {R"({"info":{"name":"x"}})", unrecognized},
      {R"({"info":"_postman_id","item":{}})", unrecognized},
      {"{a:", "INVALID_INPUT not valid JSON or YAML: did not find expected node content at line 2 column 1, "
              "while parsing a flow node"},
      {"a: *nothing", "INVALID_INPUT not valid JSON or YAML: unknown anchor at line 1 column 4"},
      // A Postman request left without a URL could not be sent.
      {R"({"item":[{"name":"A","request":{"method":"GET"}}]})", "INVALID_INPUT Postman request \"A\" has no URL"},
      {R"({"item":[{"name":"F","item":[{"request":{"url":["h"]}},{"request":{"url":{"raw":"?x=1"}}},
                                       {"request":{"url":" "}},{"request":{"url":{"query":[{"key":"k"}]}}}]}]})",
       "INVALID_INPUT Postman request \"F / Request\" and 3 more have no URL"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of([&] { import_api_spec(c.text); }), c.failure) << c.text;
}

long max_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(SpecImport, HostileDocumentsAreRefusedQuicklyInBoundedMemory) {
  std::string bomb = "openapi: 3.0.0\na0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level < 12; ++level) {
    const std::string previous = "*a" + std::to_string(level - 1);
    bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) bomb += (i == 0 ? "" : ", ") + previous;
    bomb += "]\n";
  }
  const std::string flow_nesting = std::string(10000, '[') + std::string(10000, ']');
  std::string block_nesting;
  for (int level = 0; level < 10000; ++level) block_nesting += std::string(static_cast<std::size_t>(level), ' ') + "- \n";
  const std::string json_nesting = "{\"paths\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
  std::string text_copies = "openapi: 3.0.0\ninfo:\n  title: &t '" + std::string(16 * 1024, 't') + "'\n  copies: [*t";
  for (int i = 0; i < 10000; ++i) text_copies += ", *t";
  text_copies += "]\n";
  struct Case {
    std::string name;
    const std::string& text;
    std::string reason;
  };
  const Case cases[] = {
      {"alias bomb", bomb, "repetition limit exceeded"},
      {"one long text copied", text_copies, "repetition limit exceeded"},
      {"flow nesting", flow_nesting, "recursion limit exceeded"},
      {"block nesting", block_nesting, "recursion limit exceeded"},
      {"JSON nesting", json_nesting, "recursion limit exceeded"},
  };
  const long before = max_resident_kib();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = failure_of([&] { import_api_spec(c.text); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(failure.starts_with("INVALID_INPUT not valid JSON or YAML: " + c.reason)) << failure;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
  }
  EXPECT_LT(max_resident_kib() - before, 256 * 1024) << "KiB grown while refusing";
}

}  // namespace
}  // namespace korvesta::workspace
