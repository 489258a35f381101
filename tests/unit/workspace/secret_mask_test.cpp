#include "workspace/secret_mask.hpp"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "models_ext/yaml_json.hpp"
#include "net/redact.hpp"
#include "net/runner/collection_runner.hpp"
#include "workspace/curl.hpp"
#include "workspace/env.hpp"
#include "workspace/export.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;

const std::string kSecret = "p@ss w\"rd\\&=/+\u00e9";
const std::string kBullets(kSecretMask);
const std::string kRedacted(kExportMask);

// Every spelling in which a secret value reaches a request or a document.
struct Spelling {
  const char* what;
  std::string text;
};
const std::vector<Spelling> kSpellings = {
    {"as written", kSecret},
    {"JSON-escaped", "p@ss w\\\"rd\\\\&=/+\u00e9"},
    {"JSON-escaped, ASCII only", "p@ss w\\\"rd\\\\&=/+\\u00e9"},
    {"JSON-escaped, upper-case hex and an escaped solidus", "p@ss w\\\"rd\\\\&=\\/+\\u00E9"},
    {"percent-encoded, upper-case hex, space as %20", "p%40ss%20w%22rd%5C%26%3D%2F%2B%C3%A9"},
    {"percent-encoded, lower-case hex, space as +", "p%40ss+w%22rd%5c%26%3d%2f%2b%c3%a9"},
    {"percent-encoded where a URL query must be", "p@ss%20w%22rd\\&=/+%C3%A9"},
    {"in an http URL's path, the backslash as a slash", "p@ss%20w%22rd/&=/+%C3%A9"},
    {"inside a Basic credential", net::encode_basic_auth("alice", kSecret)},
};

// Whether any piece of the secret shows: JSON and URL writers leave "p@ss" or "p%40ss" of every
// spelling, and the Base64 digits of the credential stay as they are.
bool shows_secret(std::string_view text) {
  const std::string digits = net::encode_basic_auth("alice", kSecret).substr(6);
  return text.find("p@ss") != std::string_view::npos || text.find("p%40ss") != std::string_view::npos ||
         text.find(digits) != std::string_view::npos;
}

EnvVariable secret_variable(bool enabled) {
  return {"pw", kSecret, true, enabled};
}

TEST(SecretMask, FindsEverySpellingAndLeavesTheRest) {
  const std::vector<EnvVariable> variables = {secret_variable(true), {"plain", "visible", false, true}};
  const SecretMask mask(variables, SecretScope::EnabledOnly, "***");
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.what);
    EXPECT_EQ(mask.apply("a " + spelling.text + " b"), "a *** b");
    EXPECT_EQ(mask.apply("{\"pw\":\"" + spelling.text + "\"}"), "{\"pw\":\"***\"}");
  }
  struct Case {
    std::string text, masked;
  };
  const Case cases[] = {
      {"visible", "visible"},
      {"p@ss w\"rd\\&=/+", "p@ss w\"rd\\&=/+"},                      // a part of the secret is no secret
      {"p@ss w\\\"rd\\&=/+\\u00e9", "p@ss w\\\"rd\\&=/+\\u00e9"},    // a backslash left unescaped
      {"p@ss w\\\"rd\\\\&=/+\\u00e", "p@ss w\\\"rd\\\\&=/+\\u00e"},  // a cut escape
      {net::encode_basic_auth("alice", "other"), net::encode_basic_auth("alice", "other")},
      {"x" + net::encode_basic_auth("alice", kSecret), "x" + net::encode_basic_auth("alice", kSecret)},
      {"basic\t" + net::encode_basic_auth(kSecret, "x").substr(6) + ", next", "***, next"},
      {"/Basic%20" + net::encode_basic_auth("alice", kSecret).substr(6) + "?q", "/***?q"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask.apply(c.text), c.masked) << c.text;
}

TEST(SecretMask, ScopeAndAstralEscapes) {
  const std::vector<EnvVariable> variables = {secret_variable(false), {"emoji", "a\U0001F600b", true, true}};
  EXPECT_EQ(SecretMask(variables, SecretScope::EnabledOnly, "*").apply(kSecret + " a\\ud83d\\uDE00b"),
            kSecret + " *");
  EXPECT_EQ(SecretMask(variables, SecretScope::All, "*").apply(kSecret + " a\\ud83d\\ude00b a\\ud83db"),
            "* * a\\ud83db");
  EXPECT_EQ(redact_secrets_in_text("x " + kSecret, {secret_variable(false)}), "x " + kSecret);
  EXPECT_EQ(redact_secrets_in_text("x " + kSecret, {secret_variable(true)}), "x " + kBullets);
}

HttpRequestSpec request_with(const std::string& spelling) {
  HttpRequestSpec r;
  r.id = "r1";
  r.name = "Login " + spelling;
  r.method = "POST";
  r.url = "{{host}}/login/" + spelling + "?pw=" + spelling;
  r.params = {{"pw", spelling, true}};
  r.headers = {{"X-Note", spelling, true}, {"Content-Type", "application/json", true}};
  r.body = BodyJson{"{\"pw\":\"" + spelling + "\"}"};
  return r;
}

// One collection with the spelling in every text an export writes.
CollectionFile collection_with(const std::string& spelling) {
  CollectionFile c;
  c.id = "col";
  c.name = spelling;
  c.description = "About " + spelling;
  HttpRequestSpec raw = request_with(spelling);
  raw.id = "r2";
  raw.body = BodyRaw{spelling, "text/plain"};
  HttpRequestSpec form = request_with(spelling);
  form.id = "r3";
  form.body = BodyForm{{{"pw", spelling, true}}};
  HttpRequestSpec graphql = request_with(spelling);
  graphql.id = "r4";
  graphql.body = BodyGraphql{"{ login(pw: \"" + spelling + "\") }", "{\"pw\":\"" + spelling + "\"}"};
  // A URL parser rewrites an absolute URL's path: the secret as written there.
  HttpRequestSpec absolute = request_with(spelling);
  absolute.id = "r5";
  absolute.url = "https://api.example.com/login/" + kSecret + "?pw=" + kSecret;
  c.requests = {request_with(spelling), raw, form, graphql, absolute};
  return c;
}

struct RunTexts {
  std::vector<std::string> step_results;  // each step result as JSON
  std::string markdown, junit;
};

// A run whose responses echo the spelling: in the final URL, an assertion's actual text, a
// plain extracted value, the body, and the error of a request that fails.
RunTexts run_echoing(const std::string& spelling) {
  CollectionRunner registry;
  net::RunHooks hooks;
  hooks.execute = [&](const HttpRequestSpec& r,
                      const std::vector<EnvVariable>&) -> boost::asio::awaitable<HttpResponseData> {
    if (r.id == "fails") throw KorvestaError::http("refused at /x?pw=" + spelling);
    HttpResponseData response;
    response.status = 401;
    response.final_url = "http://h/login?pw=" + spelling;
    response.body = "{\"echo\":\"" + spelling + "\"}";
    response.assertions = {{"a", AssertionKind::HeaderExists, "authorization", "", spelling, false}};
    ExtractedVarResult extracted;
    extracted.target_var = "echoed";
    extracted.matched = true;
    extracted.value = spelling;
    response.extracted_vars = {extracted};
    co_return response;
  };
  HttpRequestSpec answers;
  answers.id = "answers";
  answers.name = "answers";
  answers.method = "GET";
  answers.url = "http://h/login";
  HttpRequestSpec fails = answers;
  fails.id = "fails";
  CollectionRunRequest plan;
  plan.collection_id = "col";
  plan.requests = {answers, fails};
  plan.env_variables = {secret_variable(true)};
  boost::asio::io_context context;
  auto result =
      boost::asio::co_spawn(context, registry.run({}, std::move(plan), hooks), boost::asio::use_future);
  context.run();
  const CollectionRunReport report = result.get();
  RunTexts texts{{}, report.markdown_report, report.junit_xml};
  for (const auto& step : report.steps) texts.step_results.push_back(write_json(step));
  return texts;
}

// No export, cURL command, step result or report shows the secret in any spelling.
TEST(SecretMask, NoSurfaceShowsASecretInAnySpelling) {
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.what);
    const CollectionFile collection = collection_with(spelling.text);
    const struct {
      ExportFormat format;
      std::string file;
      bool (*reads)(const std::string&);  // whether the document still parses
    } formats[] = {
        {ExportFormat::Markdown, "redacted.md", [](const std::string&) { return true; }},
        {ExportFormat::PostmanV21, "redacted.postman_collection.json",
         [](const std::string& text) { return json::accept(text); }},
        {ExportFormat::OpenApi30, "redacted.openapi.yaml",
         [](const std::string& text) { return parse_yaml_value(text).is_object(); }},
    };
    for (const auto& f : formats) {
      // Exports mask disabled secret variables too.
      const ExportSpecResult result = export_collection(collection, {secret_variable(false)}, f.format, true);
      EXPECT_FALSE(shows_secret(result.content)) << result.content;
      EXPECT_NE(result.content.find(kRedacted), std::string::npos);
      EXPECT_EQ(result.suggested_filename, f.file);
      EXPECT_TRUE(f.reads(result.content)) << result.content;
    }

    for (const HttpRequestSpec& r : collection.requests) {
      const std::string command = export_curl(r, {secret_variable(false)}, true);
      EXPECT_FALSE(shows_secret(command)) << command;
      EXPECT_NE(command.find(kBullets), std::string::npos) << command;
    }

    const RunTexts run = run_echoing(spelling.text);
    for (const std::string& text : run.step_results) {
      EXPECT_FALSE(shows_secret(text)) << text;
      EXPECT_NE(text.find(kBullets), std::string::npos) << text;
    }
    EXPECT_FALSE(shows_secret(run.markdown)) << run.markdown;
    EXPECT_FALSE(shows_secret(run.junit)) << run.junit;
  }
}

// With masking on, a cURL command hides credentials as the exports do: a literal value whole,
// a "{{name}}" reference only when the variable is secret.
TEST(ExportCurl, MaskedCommandHidesCredentialsAndSensitiveHeaders) {
  struct Case {
    AuthConfig auth;
    std::vector<KeyValueItem> headers;
    std::string tail;
  };
  const std::string basic_of_secret = net::encode_basic_auth("alice", kSecret);
  const Case cases[] = {
      {AuthBasic{"alice", "hunter2"}, {}, " -u 'alice:" + kRedacted + "'"},
      {AuthBasic{"alice", "{{open}}"}, {}, " -u 'alice:o-p-e-n'"},
      {AuthBasic{"alice", "{{pw}}"}, {}, " -u 'alice:" + kBullets + "'"},
      {AuthBasic{"alice", ""}, {}, " -u 'alice:'"},
      {AuthBearer{"t0k"}, {}, " -H 'Authorization: Bearer " + kRedacted + "'"},
      {AuthBearer{"{{open}}"}, {}, " -H 'Authorization: Bearer o-p-e-n'"},
      {AuthApiKey{"X-Key", "k3y", "header"}, {}, " -H 'X-Key: " + kRedacted + "'"},
      {AuthNone{}, {{"Authorization", basic_of_secret, true}}, " -H 'Authorization: " + kRedacted + "'"},
      {AuthNone{}, {{"X-Api-Key", "abc123", true}}, " -H 'X-Api-Key: " + kRedacted + "'"},
      {AuthNone{}, {{"X-Api-Key", "{{open}}", true}}, " -H 'X-Api-Key: o-p-e-n'"},
      {AuthNone{}, {{"X-Forwarded-Auth", basic_of_secret, true}}, " -H 'X-Forwarded-Auth: " + kBullets + "'"},
      {AuthNone{}, {{"X-Trace", "abc123", true}}, " -H 'X-Trace: abc123'"},
  };
  const std::vector<EnvVariable> variables = {secret_variable(true), {"open", "o-p-e-n", false, true}};
  for (const Case& c : cases) {
    HttpRequestSpec r;
    r.method = "GET";
    r.url = "http://h.io/";
    r.headers = c.headers;
    r.auth = c.auth;
    EXPECT_EQ(export_curl(r, variables, true), "curl 'http://h.io/'" + c.tail) << c.tail;
  }
}

}  // namespace
}  // namespace korvesta::workspace
