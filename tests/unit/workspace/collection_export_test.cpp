#include "workspace/export.hpp"

#include <gtest/gtest.h>

#include "models_ext/yaml_json.hpp"
#include "support/openapi_validator.hpp"
#include "support/python_yaml.hpp"
#include "support/temp_folder.hpp"
#include "workspace/export_openapi.hpp"
#include "workspace/import.hpp"
#include "workspace/starter_content.hpp"

namespace korvesta::workspace {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using korvesta::testing::read_file;

const fs::path kSamples = fs::path(KORVESTA_TEST_FIXTURES) / "interchange";
const std::string kMaskText(kExportMask);

std::vector<EnvVariable> all_variables(const EnvironmentsFile& environments) {
  std::vector<EnvVariable> out;
  for (const auto& profile : environments.profiles) out.insert(out.end(), profile.variables.begin(), profile.variables.end());
  return out;
}

HttpRequestSpec request(std::string name, std::string method, std::string url) {
  HttpRequestSpec r;
  r.id = "id-" + name;
  r.name = std::move(name);
  r.method = std::move(method);
  r.url = std::move(url);
  return r;
}

CollectionFile collection_of(std::vector<HttpRequestSpec> requests, std::string name = "Tools") {
  CollectionFile c;
  c.id = "col-1";
  c.name = std::move(name);
  c.requests = std::move(requests);
  return c;
}

std::string content(const CollectionFile& c, ExportFormat format, bool mask = true,
                    const std::vector<EnvVariable>& variables = {}) {
  return export_collection(c, variables, format, mask).content;
}

// The OpenAPI exports of one test, each checked by openapi-spec-validator when the test ends
// (one run of the validator for all of them).
class ValidatedOpenApi {
 public:
  ValidatedOpenApi() = default;
  ValidatedOpenApi(const ValidatedOpenApi&) = delete;
  ValidatedOpenApi& operator=(const ValidatedOpenApi&) = delete;
  ~ValidatedOpenApi() { EXPECT_EQ(testing::openapi_30_errors(texts_), ""); }

  const std::string& text(const CollectionFile& c, bool mask = true,
                          const std::vector<EnvVariable>& variables = {}) {
    return add(content(c, ExportFormat::OpenApi30, mask, variables));
  }
  json tree(const CollectionFile& c, bool mask = true) { return parse_yaml_value(text(c, mask)); }
  const std::string& add(std::string text) { return texts_.emplace_back(std::move(text)); }

 private:
  std::vector<std::string> texts_;
};

TEST(CollectionExport, StarterCollectionEqualsTheGoldenFiles) {
  const auto variables = all_variables(default_environments());
  ValidatedOpenApi exports;
  struct Case {
    ExportFormat format;
    std::string file;
    std::string mime;
  };
  const Case cases[] = {
      {ExportFormat::Markdown, "starter-api.md", "text/markdown"},
      {ExportFormat::PostmanV21, "starter-api.postman_collection.json", "application/json"},
      {ExportFormat::OpenApi30, "starter-api.openapi.yaml", "application/yaml"},
  };
  for (const auto& c : cases) {
    const ExportSpecResult result = export_collection(default_collection(), variables, c.format, true);
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(result.suggested_filename, c.file);
    EXPECT_EQ(result.mime_type, c.mime);
    EXPECT_EQ(result.content, read_file(kSamples / c.file)) << c.file;
    if (c.format == ExportFormat::OpenApi30) exports.add(result.content);
  }
}

TEST(MaskValue, KeepsOnlyBlanksAndSingleReferences) {
  const std::pair<std::string, std::string> cases[] = {
      {"{{apiToken}}", "{{apiToken}}"}, {"  {{apiToken}} ", "  {{apiToken}} "}, {"", ""}, {" \u3000", " \u3000"},
      {"Bearer {{apiToken}}", kMaskText}, {"{{a}}{{b}}", kMaskText},    {"{{}}", kMaskText},
      {"{{a}", kMaskText},                {"literal", kMaskText},      {"{{a}}}", "{{a}}}"},
  };
  for (const auto& [value, shown] : cases) {
    EXPECT_EQ(mask_value(value, true), shown) << value;
    EXPECT_EQ(mask_value(value, false), value);
  }
  EXPECT_EQ(mask_header_value({" Authorization ", "Bearer x", true}, true), kMaskText);
  EXPECT_EQ(mask_header_value({"X-Trace", "Bearer x", true}, true), "Bearer x");
  EXPECT_EQ(mask_header_value({"Cookie", "{{c}}", true}, true), "{{c}}");
  EXPECT_EQ(mask_header_value({"Cookie", "a=1", true}, false), "a=1");
}

TEST(SecretMask, LongestValueFirstAndNeverInsideAMask) {
  const std::vector<EnvVariable> variables = {
      {"short", "abc", true, true}, {"long", "abcdef", true, false}, {"plain", "xyz", false, true},
      {"empty", "", true, true},    {"red", "RED", true, true}};
  const SecretMask mask(variables, true);
  EXPECT_EQ(mask.apply("abcdef abc abcxyz REDACTED"), "[REDACTED] [REDACTED] [REDACTED]xyz [REDACTED]ACTED");
  EXPECT_EQ(SecretMask(variables, false).apply("abc"), "abc");
  json tree = {{"abc-key", {"abcdef", 1, true, nullptr}}, {"other", "x abc"}};
  mask.apply(tree);
  EXPECT_EQ(tree, json({{"[REDACTED]-key", {"[REDACTED]", 1, true, nullptr}}, {"other", "x [REDACTED]"}}));
}

TEST(MarkdownExport, Sections) {
  HttpRequestSpec full = request("Full", "pAtch", "{{baseUrl}}/x?y=1");
  full.params = {{"token", "t|1", true}, {" ", "blank", true}, {"off", "o", false}};
  full.headers = {{"Authorization", "Bearer abc", true}, {"X-Ref", "{{authHeader}}", true},
                  {"Authorization", "{{authHeader}}", true}, {"a|b", "a|b", true}};
  full.auth = AuthApiKey{"X-Key", "k3y", "query"};
  full.body = BodyForm{{{"f", "1", true}, {"g", "2", false}}};
  full.assertions = {{"a", AssertionKind::HeaderExists, "etag", "", false}};
  full.extractors = {{"e", true, "n", ExtractorSource::Regex, "id=(\\d+)", "id", true}};
  HttpRequestSpec quiet = request("Quiet", "get", "u");
  quiet.headers = {{"A", "1", false}, {"  ", "2", true}};
  quiet.auth = AuthBasic{"ann", "{{}}"};
  quiet.body = BodyRaw{"<a/>", "application/xml"};
  HttpRequestSpec gql = request("Q", "\u00dfpost", "g");
  gql.auth = AuthBearer{"{{apiToken}}"};
  gql.body = BodyGraphql{"{ me }", "{\"a\":1}"};
  CollectionFile c = collection_of({full, quiet, gql});
  c.description = "  Tools we use.\n ";
  EXPECT_EQ(content(c, ExportFormat::Markdown),
            "# Tools\n\nTools we use.\n\n> Exported by **Korvesta** \u00b7 3 endpoint(s)\n\n"
            "## Table of Contents\n\n"
            "1. `PATCH` **Full** \u2014 `{{baseUrl}}/x?y=1`\n"
            "2. `GET` **Quiet** \u2014 `u`\n"
            "3. `SSPOST` **Q** \u2014 `g`\n\n"
            "---\n\n## 1. Full\n\n```http\nPATCH {{baseUrl}}/x?y=1\n```\n\n"
            "**Auth**: API Key `X-Key` in `query` (`[REDACTED]`)\n\n"
            "### Query Parameters\n\n| Key | Value |\n|-----|-------|\n| `token` | `t\\|1` |\n\n"
            "### Headers\n\n| Key | Value |\n|-----|-------|\n| `Authorization` | `[REDACTED]` |\n"
            "| `X-Ref` | `{{authHeader}}` |\n| `Authorization` | `{{authHeader}}` |\n| `a|b` | `a\\|b` |\n\n"
            "### Form Body (`application/x-www-form-urlencoded`)\n\n| Key | Value |\n|-----|-------|\n"
            "| `f` | `1` |\n\n"
            "### Assertions\n\n| Kind | Target | Expected | Enabled |\n|------|--------|----------|---------|\n"
            "| `HeaderExists` | `etag` | `` | no |\n\n"
            "### Variable Extractors\n\n| Source | Expression | Target Variable | Secret |\n"
            "|--------|------------|-----------------|--------|\n| `Regex` | `id=(\\d+)` | `{{id}}` | yes |\n\n"
            "---\n\n## 2. Quiet\n\n```http\nGET u\n```\n\n**Auth**: Basic (`ann` : `[REDACTED]`)\n\n"
            "### Request Body (`application/xml`)\n\n```\n<a/>\n```\n\n"
            "---\n\n## 3. Q\n\n```http\nSSPOST g\n```\n\n**Auth**: Bearer Token (`{{apiToken}}`)\n\n"
            "### GraphQL Query\n\n```graphql\n{ me }\n```\n\n```json\n{\"a\":1}\n```\n\n");
}

TEST(MarkdownExport, EmptyCollectionAndUnmaskedValues) {
  CollectionFile empty = collection_of({}, "Empty");
  empty.description = " \t ";
  EXPECT_EQ(content(empty, ExportFormat::Markdown), "# Empty\n\n> Exported by **Korvesta** \u00b7 0 endpoint(s)\n\n");
  HttpRequestSpec r = request("R", "GET", "u");
  r.headers = {{"Authorization", "Bearer abc", true}};
  r.auth = AuthBearer{"tok"};
  const std::string text = content(collection_of({r}), ExportFormat::Markdown, false);
  EXPECT_NE(text.find("| `Authorization` | `Bearer abc` |"), std::string::npos) << text;
  EXPECT_NE(text.find("Bearer Token (`tok`)"), std::string::npos) << text;
}

json postman_item(const HttpRequestSpec& r, bool mask = true) {
  return json::parse(content(collection_of({r}), ExportFormat::PostmanV21, mask))["item"][0]["request"];
}

TEST(PostmanExport, Items) {
  HttpRequestSpec r = request("R", "get", "{{baseUrl}}/items?x=1");
  r.params = {{"page", "2", true}, {"off", "0", false}, {" ", "blank", true}};
  r.headers = {{"Authorization", "Bearer abc", true}, {"Authorization", "{{auth}}", false},
               {"X-Trace", "Bearer abc", true}, {"", "gone", true}};
  const json item = postman_item(r);
  EXPECT_EQ(item, json::parse(R"({"header":[
      {"disabled":false,"key":"Authorization","value":"[REDACTED]"},
      {"disabled":true,"key":"Authorization","value":"{{auth}}"},
      {"disabled":false,"key":"X-Trace","value":"Bearer abc"}],
    "method":"GET",
    "url":{"query":[{"disabled":false,"key":"page","value":"2"},{"disabled":true,"key":"off","value":"0"}],
           "raw":"{{baseUrl}}/items?x=1&page=2"}})"));
  r.params[0].enabled = false;
  r.url = "u";
  EXPECT_EQ(postman_item(r)["url"]["raw"], "u");
  r.params = {{"a", "b c", true}};
  EXPECT_EQ(postman_item(r)["url"]["raw"], "u?a=b c");

  struct Case {
    AuthConfig auth;
    BodyConfig body;
    std::string fields;  // the auth and body members
  };
  const Case cases[] = {
      {AuthBearer{"tok"}, BodyJson{"{}"},
       R"({"auth":{"type":"bearer","bearer":[{"key":"token","type":"string","value":"[REDACTED]"}]},
           "body":{"mode":"raw","raw":"{}","options":{"raw":{"language":"json"}}}})"},
      {AuthBasic{"ann", "pw"}, BodyRaw{"<a/>", "application/xml"},
       R"({"auth":{"type":"basic","basic":[{"key":"username","type":"string","value":"ann"},
                                          {"key":"password","type":"string","value":"[REDACTED]"}]},
           "body":{"mode":"raw","raw":"<a/>","options":{"raw":{"language":"text"}}}})"},
      {AuthApiKey{"X-Key", "{{key}}", "query"}, BodyForm{{{"", "blank", true}, {"f", "1", false}}},
       R"({"auth":{"type":"apikey","apikey":[{"key":"key","type":"string","value":"X-Key"},
             {"key":"value","type":"string","value":"{{key}}"},{"key":"in","type":"string","value":"query"}]},
           "body":{"mode":"urlencoded","urlencoded":[{"disabled":false,"key":"","value":"blank"},
                                                    {"disabled":true,"key":"f","value":"1"}]}})"},
      {AuthNone{}, BodyGraphql{"{ me }", "{bad"},
       R"({"body":{"mode":"graphql","graphql":{"query":"{ me }","variables":"{bad"}}})"},
      {AuthNone{}, BodyNone{}, "{}"},
  };
  for (const auto& c : cases) {
    HttpRequestSpec s = request("S", "POST", "u");
    s.auth = c.auth;
    s.body = c.body;
    json expected = {{"header", json::array()}, {"method", "POST"}, {"url", {{"query", json::array()}, {"raw", "u"}}}};
    expected.update(json::parse(c.fields));
    EXPECT_EQ(postman_item(s), expected) << c.fields;
  }
}

TEST(PostmanExport, DocumentAndRoundTripThroughTheImport) {
  CollectionFile empty = collection_of({}, "Empty");
  empty.description = "d";
  const std::string text = content(empty, ExportFormat::PostmanV21);
  EXPECT_EQ(text, "{\n  \"info\": {\n    \"_postman_id\": \"col-1\",\n    \"description\": \"d\",\n    \"name\": \"Empty\",\n"
                  "    \"schema\": \"https://schema.getpostman.com/json/collection/v2.1.0/collection.json\"\n  },\n"
                  "  \"item\": []\n}");

  HttpRequestSpec a = request("Create", "POST", "{{host}}/orders");
  a.params = {{"page", "2", true}, {"debug", "1", false}};
  a.headers = {{"Content-Type", "application/json", true}, {"X-Off", "1", false}};
  a.auth = AuthBearer{"{{token}}"};
  a.body = BodyJson{"{\"loaf\": \"rye\"}"};
  HttpRequestSpec b = request("Note", "PUT", "h/notes");
  b.body = BodyRaw{"hello", "text/plain"};
  HttpRequestSpec c = request("Login", "POST", "h/login");
  c.body = BodyForm{{{"user", "ann", true}, {"pass", "", false}}};
  HttpRequestSpec d = request("Stock", "POST", "h/graphql");
  d.body = BodyGraphql{"{ stock }", "{\"a\":1}"};
  const CollectionFile original = collection_of({a, b, c, d}, "Round Trip");
  for (const bool mask : {false, true}) {
    const CollectionFile back = import_api_spec(content(original, ExportFormat::PostmanV21, mask));
    EXPECT_EQ(back.name, original.name);
    ASSERT_EQ(back.requests.size(), original.requests.size());
    for (std::size_t i = 0; i < back.requests.size(); ++i) {
      HttpRequestSpec got = back.requests[i];
      got.id = original.requests[i].id;
      EXPECT_EQ(got, original.requests[i]) << i;
    }
  }
}

TEST(OpenApiExport, ServersAndPaths) {
  ValidatedOpenApi exports;
  struct Case {
    std::vector<std::string> urls;
    std::string server;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{}, "https://api.example.com", {}},
      {{"{{baseUrl}}/api/health", "https://h.io:8443/v1/items?x=1"}, "{{baseUrl}}", {"/api/health", "/v1/items"}},
      {{"https://h.io:8443/v1/items?x=1", "{{baseUrl}}/api/health"}, "https://h.io:8443", {"/api/health", "/v1/items"}},
      {{" https://H.io:443/a b/{{id}}?q"}, "https://h.io", {"/a%20b/%7B%7Bid%7D%7D"}},
      {{"users/list", "http://u:p@h.io"}, "http://h.io", {"/", "/users/list"}},
      {{"localhost:8080/x"}, "https://api.example.com", {"/localhost:8080/x"}},
      {{"file:///tmp/x", "mailto:a@b"}, "https://api.example.com", {"/file:///tmp/x", "/mailto:a@b"}},
      {{"{{host}}", "{{host}}items", "{{a}}}}/x/{{id}}"}, "{{host}}", {"/", "/items", "/}}/x/{{id}}"}},
      {{"", "?q=1"}, "https://api.example.com", {"/"}},
  };
  for (const auto& c : cases) {
    std::vector<HttpRequestSpec> requests;
    for (const auto& url : c.urls) requests.push_back(request("r", "GET", url));
    const json tree = exports.tree(collection_of(requests));
    EXPECT_EQ(tree["servers"], json::array({{{"url", c.server}}})) << c.server;
    std::vector<std::string> paths;
    for (const auto& [path, value] : tree["paths"].items()) paths.push_back(path);
    EXPECT_EQ(paths, c.paths) << c.server;
    EXPECT_FALSE(tree.contains("components"));
    EXPECT_EQ(tree["openapi"], "3.0.3");
    EXPECT_EQ(tree["info"], json({{"description", ""}, {"title", "Tools"}, {"version", "1.0.0"}}));
  }
}

TEST(OpenApiExport, PathTemplatesAreDeclaredAndOtherOriginsNamed) {
  struct Case {
    std::string url;
    std::string path;
    std::vector<std::string> path_parameters;
    std::string server;  // the operation's own, when its origin is not the document's
  };
  const Case cases[] = {
      {"https://h.io/v1/items/{itemId}/parts/{part_id}?x=1", "/v1/items/{itemId}/parts/{part_id}",
       {"itemId", "part_id"}, ""},
      {"https://h.io/{{ref}}/{id}/{id}", "/%7B%7Bref%7D%7D/{id}/{id}", {"id"}, ""},
      {"https://h.io/%7Bx%7D/{a b}/{}", "/%7Bx%7D/%7Ba%20b%7D/%7B%7D", {}, ""},
      {"{{baseUrl}}/users/{userId}", "/users/{userId}", {"userId"}, "{{baseUrl}}"},
      {"https://other.io:8443/x", "/x", {}, "https://other.io:8443"},
      {"/local/{id}", "/local/{id}", {"id"}, ""},
  };
  std::vector<HttpRequestSpec> requests;
  for (const auto& c : cases) requests.push_back(request("r", "GET", c.url));
  ValidatedOpenApi exports;
  const json tree = exports.tree(collection_of(requests));
  EXPECT_EQ(tree["servers"], json::parse(R"([{"url":"https://h.io"}])"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(tree["paths"].contains(c.path)) << tree["paths"].dump();
    const json& operation = tree["paths"][c.path]["get"];
    json declared = json::array();
    for (const auto& name : c.path_parameters) {
      declared.push_back({{"in", "path"}, {"name", name}, {"required", true}, {"schema", {{"type", "string"}}}});
    }
    EXPECT_EQ(operation.value("parameters", json::array()), declared);
    EXPECT_EQ(operation.value("servers", json()), c.server.empty() ? json() : json::array({{{"url", c.server}}}));
  }
}

TEST(OpenApiExport, ImportedSamplesExportAsValidDescriptions) {
  ValidatedOpenApi exports;
  for (const char* file : {"greenhouse.openapi.json", "greenhouse.openapi.yaml", "bakery.postman_collection.json",
                           "bakery.postman_collection.yaml"}) {
    exports.text(import_api_spec(read_file(kSamples / file)), false);
  }
  const json greenhouse = exports.tree(import_api_spec(read_file(kSamples / "greenhouse.openapi.yaml")));
  EXPECT_EQ(greenhouse["servers"], json::parse(R"([{"url":"https://eu.sensors.test"}])"));
  EXPECT_EQ(greenhouse["paths"]["/v2/sensors/{sensorId}"]["get"]["parameters"][0],
            json::parse(R"({"in":"path","name":"sensorId","required":true,"schema":{"type":"string"}})"));
}

TEST(OpenApiExport, Operations) {
  HttpRequestSpec get = request("List", " GET ", "/items");
  get.params = {{"page", "2", true}, {" ", "x", true}, {"off", "1", false}};
  get.headers = {{"content-type", "a", true}, {" Content-Type", "b", true}, {"ACCEPT", "c", true},
                 {"Authorization", "Bearer s", true}, {"X-Trace", "t", true}, {"X-Off", "o", false}};
  get.auth = AuthApiKey{"X-Key", "secret-1", "header"};
  HttpRequestSpec post = request("Create", "post", "/items");
  post.body = BodyJson{R"({"id": 1, "price": 9.5, "tags": [], "owner": null, "n": [{"deep": true}], "big": 123456789012345678901})"};
  post.auth = AuthApiKey{"X-Token", "secret-2", "query"};
  HttpRequestSpec replaced = request("Old", "GET", "/items");
  HttpRequestSpec raw = request("Raw", "put", "/raw");
  raw.body = BodyRaw{"plain", "  "};
  raw.auth = AuthBasic{"ann", "pw"};
  HttpRequestSpec broken = request("Broken", "PATCH", "/raw");
  broken.body = BodyJson{"{\"id\": {{id}}}"};
  broken.auth = AuthBearer{"tok"};
  HttpRequestSpec form = request("Form", "DELETE", "/raw");
  form.body = BodyForm{{{"a", "1", true}, {"a", "2", true}, {" ", "x", true}, {"b", "3", false}}};
  HttpRequestSpec gql = request("Gql", "options", "/raw");
  gql.body = BodyGraphql{"{ me }", "{}"};
  ValidatedOpenApi exports;
  const json tree = exports.tree(collection_of({replaced, get, post, raw, broken, form, gql}));

  const json responses = {{"200", {{"description", "Successful response"}}}};
  const auto param = [](std::string name, std::string in, std::string example) {
    return json{{"name", name}, {"in", in}, {"required", false}, {"schema", {{"type", "string"}}}, {"example", example}};
  };
  EXPECT_EQ(tree["paths"]["/items"]["get"],
            json({{"summary", "List"},
                  {"responses", responses},
                  {"security", {{{"apiKeyAuth", json::array()}}}},
                  {"parameters", {param("page", "query", "2"), param(" Content-Type", "header", "b"),
                                  param("X-Trace", "header", "t")}}}));
  EXPECT_EQ(tree["paths"]["/items"]["post"]["requestBody"],
            json::parse(R"({"required":true,"content":{"application/json":{
              "schema":{"type":"object","properties":{"big":{"type":"number"},"id":{"type":"integer"},
                "n":{"type":"array","items":{"type":"object","properties":{"deep":{"type":"boolean"}}}},
                "owner":{"type":"string","nullable":true},"price":{"type":"number"},
                "tags":{"type":"array","items":{"type":"string"}}}},
              "example":{"big":123456789012345678901,"id":1,"n":[{"deep":true}],"owner":null,"price":9.5,"tags":[]}}}})"));
  const json& rawPath = tree["paths"]["/raw"];
  EXPECT_EQ(rawPath["put"]["requestBody"]["content"],
            json::parse(R"({"text/plain":{"schema":{"type":"string"},"example":"plain"}})"));
  EXPECT_EQ(rawPath["patch"]["requestBody"]["content"],
            json::parse(R"({"application/json":{"schema":{"type":"object"}}})"));
  EXPECT_EQ(rawPath["delete"]["requestBody"]["content"],
            json::parse(R"({"application/x-www-form-urlencoded":{"schema":{"type":"object","properties":{
              "a":{"type":"string","example":"2"}}}}})"));
  EXPECT_EQ(rawPath["options"]["requestBody"]["content"],
            json::parse(R"({"application/json":{"schema":{"type":"object","properties":{
              "query":{"type":"string","example":"{ me }"},"variables":{"type":"object"}}}}})"));
  EXPECT_FALSE(rawPath["options"].contains("security"));
  EXPECT_EQ(tree["components"]["securitySchemes"],
            json::parse(R"({"apiKeyAuth":{"type":"apiKey","name":"X-Token","in":"query"},
              "basicAuth":{"type":"http","scheme":"basic"},"bearerAuth":{"type":"http","scheme":"bearer"}})"));
  const std::string text = exports.text(collection_of({replaced, get, post, raw, broken, form, gql}));
  for (const char* secret : {"secret-1", "secret-2", "pw", "tok", "Bearer s"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(text.starts_with("components:\n"));

  const json unmasked = exports.tree(collection_of({get}), false);
  EXPECT_EQ(unmasked["paths"]["/items"]["get"]["parameters"][2], param("Authorization", "header", "Bearer s"));
}

TEST(OpenApiExport, YamlReadsBackAsTheDocumentTreeInPython) {
  HttpRequestSpec r = request("Texts: 'quoted' & \"double\"\n#2", "POST", "{{baseUrl}}/a: b/200");
  r.params = {{"=", "<<", true}, {"yes", "1e5", true}};
  r.body = BodyJson{R"({"200": "true", "list": [1.5, -2, "", null, {"": "~"}], "n\u00e9": "line\nbreak"})"};
  const CollectionFile c = collection_of({r, request("Other", "GET", "https://h.io:1/x")}, "Plain: title");
  const json tree = build_openapi_30(c, true);
  ValidatedOpenApi exports;
  const std::string yaml = exports.text(c);
  EXPECT_EQ(parse_yaml_value(yaml), tree) << yaml;
  EXPECT_EQ(testing::python_yaml_versus_json(yaml, tree.dump()), "same") << yaml;
}

// Secrets that are also JSON or YAML syntax, or that need escaping in one of the documents.
const std::vector<EnvVariable> kAwkwardSecrets = {
    {"t", "true", true, true},        {"one", "1", true, true},       {"colon", ":", true, false},
    {"quote", "\"", true, true},      {"pipe", "p|q", true, true},    {"break", "line\nfeed", true, true},
    {"slash", "back\\slash", true, true}, {"uni", "\u00e9t\u00e9", true, true}, {"tab", "a\tb", true, true},
    {"hash", "# not", true, true},    {"dash", "- item", true, true}, {"pin", "73519264", true, true},
    {"plain", "visible", false, true}};

bool contains_secret(const json& tree) {
  if (tree.is_number()) return contains_secret(json(tree.dump()));  // written as its digits
  if (tree.is_string()) {
    for (const auto& v : kAwkwardSecrets) {
      if (v.secret && tree.get<std::string>().find(v.value) != std::string::npos) return true;
    }
    return false;
  }
  for (auto it = tree.begin(); tree.is_structured() && it != tree.end(); ++it) {
    if (tree.is_object() && contains_secret(json(it.key()))) return true;
    if (contains_secret(it.value())) return true;
  }
  return false;
}

TEST(SecretPass, NoSecretSurvivesInAnySpellingAndEveryExportStillParses) {
  HttpRequestSpec r = request("n true 1 : \" p|q", "POST", "https://h.io/line\nfeed/back\\slash?x=\u00e9t\u00e9");
  r.params = {{"k:", "p|q", true}, {"a\tb", "\"", true}};
  r.headers = {{"X-Note", "back\\slash # not", true}, {"Authorization", "true", true}};
  r.body = BodyJson{R"({"a": "line\nfeed", "b": "x\"y", "c": true, "- item": 1, "d": "back\\slash", "pin": 73519264})"};
  r.auth = AuthBasic{"- item", "true"};
  HttpRequestSpec form = request("form", "PUT", "{{b}}/:");
  form.body = BodyForm{{{"p|q", "a\tb", true}}};
  HttpRequestSpec graphql = request("g", "PATCH", "/g");
  graphql.body = BodyGraphql{"{ line\nfeed }", "{\"v\": \"\\\"\"}"};
  CollectionFile c = collection_of({r, form, graphql}, "visible \u00e9t\u00e9");
  c.description = "p|q and # not";

  const std::string markdown = content(c, ExportFormat::Markdown, true, kAwkwardSecrets);
  for (const auto& v : kAwkwardSecrets) {
    if (v.secret && v.value.size() > 1 && v.value != "true") {
      EXPECT_EQ(markdown.find(v.value), std::string::npos) << v.key;
    }
  }
  EXPECT_EQ(markdown.find("p\\|q"), std::string::npos);
  EXPECT_NE(markdown.find("visible"), std::string::npos);

  const json postman = json::parse(content(c, ExportFormat::PostmanV21, true, kAwkwardSecrets));
  EXPECT_FALSE(contains_secret(postman)) << postman.dump(2);
  EXPECT_EQ(postman["info"]["name"], "visible [REDACTED]");

  ValidatedOpenApi exports;
  const std::string yaml = exports.text(c, true, kAwkwardSecrets);
  const json openapi = parse_yaml_value(yaml);
  EXPECT_FALSE(contains_secret(openapi)) << yaml;
  json expected = build_openapi_30(c, true);
  SecretMask(kAwkwardSecrets, true).apply(expected);
  EXPECT_EQ(openapi, expected);
  EXPECT_EQ(testing::python_yaml_versus_json(yaml, openapi.dump()), "same") << yaml;

  // With masking off, nothing is masked.
  EXPECT_NE(content(c, ExportFormat::PostmanV21, false, kAwkwardSecrets).find("p|q"), std::string::npos);
}

}  // namespace
}  // namespace korvesta::workspace
