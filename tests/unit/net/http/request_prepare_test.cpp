#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "models/codec.hpp"
#include "net/http/request_prepare.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using Headers = std::vector<HttpHeader>;

HttpRequestSpec spec(std::string method = "GET", std::string url = "http://api.test/items") {
  HttpRequestSpec request;
  request.id = "r1";
  request.name = "r";
  request.method = std::move(method);
  request.url = std::move(url);
  return request;
}

HttpRequestSpec with(std::function<void(HttpRequestSpec&)> change) {
  HttpRequestSpec request = spec();
  change(request);
  return request;
}

TEST(RequestPrepare, MethodUrlAndQuery) {
  struct Case {
    const char* name;
    HttpRequestSpec request;
    const char* method;
    const char* url;
  };
  const Case cases[] = {
      {"method trimmed and upper-cased", spec("  post \t"), "POST", "http://api.test/items"},
      {"extension method token", spec("purge"), "PURGE", "http://api.test/items"},
      {"URL trimmed and serialised", spec("GET", " HTTP://API.test:80/a/../b "), "GET", "http://api.test/b"},
      {"no taking-part params: no '?' added", with([](auto& r) {
         r.params = {{"off", "1", false}, {"  ", "blank key", true}};
       }),
       "GET", "http://api.test/items"},
      {"params after the query, form-encoded", with([](auto& r) {
         r.url = "http://api.test/items?a=1";
         r.params = {{" b ", "x y", true}, {"c", "&=ü", true}};
       }),
       "GET", "http://api.test/items?a=1&b=x+y&c=%26%3D%C3%BC"},
      {"api key in the query after the params", with([](auto& r) {
         r.params = {{"p", "1", true}};
         r.auth = AuthApiKey{" key ", "v 1", "query"};
       }),
       "GET", "http://api.test/items?p=1&key=v+1"},
      {"api key with a blank name adds nothing", with([](auto& r) {
         r.auth = AuthApiKey{" ", "v", "query"};
       }),
       "GET", "http://api.test/items"},
      {"other schemes pass preparation", spec("GET", "file:///etc/hostname"), "GET", "file:///etc/hostname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedHttpRequest prepared = prepare_request(c.request);
    EXPECT_EQ(prepared.method, c.method);
    EXPECT_EQ(prepared.url, c.url);
  }
}

TEST(RequestPrepare, HeadersAndAuth) {
  struct Case {
    const char* name;
    HttpRequestSpec request;
    Headers headers;
  };
  const std::vector<KeyValueItem> user_auth{{"Authorization", "user", true}, {"X-Other", "o", true}};
  const Case cases[] = {
      {"names lower-cased, values as entered, repeats kept",
       with([](auto& r) {
         r.headers = {{" X-Trace ", " a ", true}, {"x-trace", "b", true}, {"X-Empty", "", true}};
       }),
       {{"x-trace", " a "}, {"x-trace", "b"}, {"x-empty", ""}}},
      {"invalid rows skipped silently",
       with([](auto& r) {
         r.headers = {{"x-uni", "caf\xC3\xA9", true},
                      {"bad name", "v", true},
                      {"x-ctl", "a\r\nb", true},
                      {"x-off", "v", false},
                      {"x-ok", "tab\there", true}};
       }),
       {{"x-ok", "tab\there"}}},
      {"bearer replaces the user's authorization",
       with([&](auto& r) {
         r.headers = user_auth;
         r.auth = AuthBearer{"  tok  "};
       }),
       {{"authorization", "Bearer tok"}, {"x-other", "o"}}},
      {"blank bearer token keeps the user's header",
       with([&](auto& r) {
         r.headers = user_auth;
         r.auth = AuthBearer{" \t"};
       }),
       {{"authorization", "user"}, {"x-other", "o"}}},
      {"bearer token that is no header value sets nothing",
       with([&](auto& r) {
         r.headers = user_auth;
         r.auth = AuthBearer{"t\xC3\xA9"};
       }),
       {{"authorization", "user"}, {"x-other", "o"}}},
      {"basic with empty credentials is still sent",
       with([](auto& r) {
         r.auth = AuthBasic{"", ""};
       }),
       {{"authorization", "Basic Og=="}}},
      {"basic replaces every user value",
       with([](auto& r) {
         r.headers = {{"authorization", "1", true}, {"x-a", "a", true}, {"AUTHORIZATION", "2", true}};
         r.auth = AuthBasic{"user", "pa ss"};
       }),
       {{"authorization", "Basic dXNlcjpwYSBzcw=="}, {"x-a", "a"}}},
      {"api key header replaces the user's value",
       with([](auto& r) {
         r.headers = {{"X-Api-Key", "old", true}};
         r.auth = AuthApiKey{" X-Api-Key ", "new", "header"};
       }),
       {{"x-api-key", "new"}}},
      {"api key location Header adds nothing",
       with([](auto& r) {
         r.auth = AuthApiKey{"k", "v", "Header"};
       }),
       {}},
      {"api key with an invalid name adds nothing",
       with([](auto& r) {
         r.auth = AuthApiKey{"a:b", "v", "header"};
       }),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedHttpRequest prepared = prepare_request(c.request);
    EXPECT_EQ(prepared.headers, c.headers);
    EXPECT_EQ(prepared.url, "http://api.test/items");
  }
}

TEST(RequestPrepare, Bodies) {
  struct Case {
    const char* name;
    HttpRequestSpec request;
    std::optional<std::string> body;
    Headers headers;
  };
  const Case cases[] = {
      {"none", spec(), std::nullopt, {}},
      {"json defaults its content type, content unparsed",
       with([](auto& r) { r.body = BodyJson{"{not json"}; }),
       "{not json",
       {{"content-type", "application/json"}}},
      {"json keeps the user's content type",
       with([](auto& r) {
         r.headers = {{"Content-Type", "application/vnd.x+json", true}};
         r.body = BodyJson{""};
       }),
       "",
       {{"content-type", "application/vnd.x+json"}}},
      {"raw with its trimmed content type",
       with([](auto& r) {
         r.body = BodyRaw{"<a/>", " text/xml "};
       }),
       "<a/>",
       {{"content-type", "text/xml"}}},
      {"raw with a blank content type",
       with([](auto& r) {
         r.body = BodyRaw{"x", "  "};
       }),
       "x",
       {}},
      {"raw with an invalid content type",
       with([](auto& r) {
         r.body = BodyRaw{"x", "t\xC3\xA9xt"};
       }),
       "x",
       {}},
      {"form keeps keys untrimmed",
       with([](auto& r) {
         r.body =
             BodyForm{{{" a ", "1 2", true}, {"off", "x", false}, {" ", "blank", true}, {"b", "&", true}}};
       }),
       "+a+=1+2&b=%26",
       {{"content-type", "application/x-www-form-urlencoded"}}},
      {"form without fields is empty",
       with([](auto& r) { r.body = BodyForm{}; }),
       "",
       {{"content-type", "application/x-www-form-urlencoded"}}},
      {"graphql with blank variables",
       with([](auto& r) {
         r.body = BodyGraphql{"{ me }", " \n"};
       }),
       R"({"query":"{ me }","variables":{}})",
       {{"content-type", "application/json"}}},
      {"graphql with an array",
       with([](auto& r) {
         r.body = BodyGraphql{"q", "[1, \"two\"]"};
       }),
       R"({"query":"q","variables":[1,"two"]})",
       {{"content-type", "application/json"}}},
      {"graphql variables written compact with sorted keys",
       with([](auto& r) {
         r.body = BodyGraphql{"q \"x\"", R"({ "b": {"z":1,"y":2}, "a": null })"};
       }),
       R"({"query":"q \"x\"","variables":{"a":null,"b":{"y":2,"z":1}}})",
       {{"content-type", "application/json"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedHttpRequest prepared = prepare_request(c.request);
    EXPECT_EQ(prepared.body, c.body);
    EXPECT_EQ(prepared.headers, c.headers);
  }
}

TEST(RequestPrepare, TimeoutClamp) {
  const std::pair<std::uint64_t, std::chrono::milliseconds> cases[] = {
      {0, 500ms}, {500, 500ms}, {501, 501ms}, {300000, 300000ms}, {10'000'000, 300000ms}};
  for (const auto& [given, expected] : cases) {
    HttpRequestSpec request = spec();
    request.timeout_ms = given;
    EXPECT_EQ(prepare_request(request).timeout, expected) << given;
  }
  auto read = read_json<HttpRequestSpec>(
      nlohmann::json::parse(R"({"id":"i","name":"n","method":"GET","url":"http://a.test/"})"));
  EXPECT_EQ(prepare_request(read).timeout, 15000ms);
}

TEST(RequestPrepare, Failures) {
  struct Case {
    const char* name;
    HttpRequestSpec request;
    ErrorKind kind;
    std::string message;
  };
  const Case cases[] = {
      {"method with a blank inside", spec("GET /"), ErrorKind::InvalidInput,
       "Invalid input: unsupported HTTP method: GET /"},
      {"empty method quoted as it stood", spec("  "), ErrorKind::InvalidInput,
       "Invalid input: unsupported HTTP method:   "},
      {"URL without a scheme", spec("GET", " api.test/items"), ErrorKind::InvalidUrl,
       "Invalid URL:  api.test/items: relative URL without a base"},
      {"URL with a bad port", spec("GET", "http://a.test:99999/"), ErrorKind::InvalidUrl,
       "Invalid URL: http://a.test:99999/: invalid port number"},
      {"method checked before the URL", spec("", "nope"), ErrorKind::InvalidInput,
       "Invalid input: unsupported HTTP method: "},
      {"unbalanced graphql variables", with([](auto& r) {
         r.body = BodyGraphql{"q", "{"};
       }),
       ErrorKind::InvalidInput,
       "Invalid input: invalid GraphQL variables JSON: parse error at line 1, column 2: syntax error while "
       "parsing "
       "object key - unexpected end of input; expected string literal"},
      {"graphql variables nested too deep", with([](auto& r) {
         r.body = BodyGraphql{"q", std::string(200, '[') + std::string(200, ']')};
       }),
       ErrorKind::InvalidInput, "Invalid input: invalid GraphQL variables JSON: recursion limit exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      prepare_request(c.request);
      ADD_FAILURE() << "prepared";
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST(RequestPrepare, BuildInterpolatesFirst) {
  HttpRequestSpec request = spec("get", "{{base}}/users");
  request.headers = {{"x-token", "{{token}}", true}};
  request.body = BodyJson{R"({"n":"{{name}}"})"};
  const std::vector<EnvVariable> variables{
      {"base", "http://api.test", false, true}, {"token", "t1", true, true}, {"name", "Ann", false, true}};
  PreparedHttpRequest prepared = build_request(request, variables);
  EXPECT_EQ(prepared.method, "GET");
  EXPECT_EQ(prepared.url, "http://api.test/users");
  EXPECT_EQ(prepared.headers, (Headers{{"x-token", "t1"}, {"content-type", "application/json"}}));
  EXPECT_EQ(prepared.body, R"({"n":"Ann"})");
}

}  // namespace
}  // namespace korvesta::net
