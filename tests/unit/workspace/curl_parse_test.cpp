#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "workspace/curl.hpp"

namespace korvesta::workspace {
namespace {

using Rows = std::vector<KeyValueItem>;

// A lower-case version 4 UUID: the third group starts with the version digit 4, the fourth with 8,
// 9, a or b for the variant. It has no anchors because regex_match needs the whole string to fit.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(ParseCurl, ReadsTheRequestParts) {
  struct Case {
    std::string command;
    std::string method;
    std::string url;
    Rows params;
    Rows headers;
    AuthConfig auth;
    BodyConfig body;
    std::string name;
  };
  const Rows json_header = {{"Content-Type", "application/json", true}};
  const Case cases[] = {
      {R"(curl -X post -H 'Content-Type: application/json' -d '{"a":1}' 10.0.0.5/items)",
       "POST",
       "https://10.0.0.5/items",
       {},
       json_header,
       AuthNone{},
       BodyJson{R"({"a":1})"},
       "POST items"},
      {"curl -d a=1 -d b=2 10.0.0.5/form",
       "POST",
       "https://10.0.0.5/form",
       {},
       {},
       AuthNone{},
       BodyRaw{"a=1&b=2", "text/plain"},
       "POST form"},
      {"curl -G -d a=1 10.0.0.5/search",
       "GET",
       "https://10.0.0.5/search",
       {},
       {},
       AuthNone{},
       BodyNone{},
       "GET search"},
      {"curl -G -X POST -d a=1 10.0.0.5/s",
       "GET",
       "https://10.0.0.5/s",
       {},
       {},
       AuthNone{},
       BodyNone{},
       "GET s"},
      {"curl '10.0.0.5/list?page=2&q=a+b'",
       "GET",
       "https://10.0.0.5/list",
       {{"page", "2", true}, {"q", "a b", true}},
       {},
       AuthNone{},
       BodyNone{},
       "GET list"},
      {"curl 'http://EXAMPLE.com/a b?q=%41&&x&=v#top'",
       "GET",
       "http://example.com/a%20b#top",
       {{"q", "A", true}, {"x", "", true}, {"", "v", true}},
       {},
       AuthNone{},
       BodyNone{},
       "GET a%20b#top"},
      {"curl 'https://example.com?'", "GET", "https://example.com/", {}, {}, AuthNone{}, BodyNone{}, "GET "},
      {"curl https://example.com",
       "GET",
       "https://example.com",
       {},
       {},
       AuthNone{},
       BodyNone{},
       "GET example.com"},  // no query: the URL stays as written
      {"curl 10.0.0.5/dir/", "GET", "https://10.0.0.5/dir/", {}, {}, AuthNone{}, BodyNone{}, "GET "},
      {"curl --url '{{baseUrl}}/users?page=1'",
       "GET",
       "{{baseUrl}}/users?page=1",
       {},
       {},
       AuthNone{},
       BodyNone{},
       "GET users?page=1"},  // not a URL yet: no parameters taken
      {"curl 'https://h.io/a?x=1' -d '  [1]'",
       "POST",
       "https://h.io/a",
       {{"x", "1", true}},
       {},
       AuthNone{},
       BodyJson{"  [1]"},
       "POST a"},
      {"curl -H 'content-TYPE: text/JSON; q=1' -d x h.io",
       "POST",
       "https://h.io",
       {},
       {{"content-TYPE", "text/JSON; q=1", true}},
       AuthNone{},
       BodyJson{"x"},
       "POST h.io"},
      {"curl -X PUT h.io/p", "PUT", "https://h.io/p", {}, {}, AuthNone{}, BodyNone{}, "PUT p"},
      {"curl -X ' de lete' h.io/p",
       " DE LETE",
       "https://h.io/p",
       {},
       {},
       AuthNone{},
       BodyNone{},
       " DE LETE p"},
      {"curl -X get -X patch h.io/p", "PATCH", "https://h.io/p", {}, {}, AuthNone{}, BodyNone{}, "PATCH p"},
      {"curl -d '' h.io/p",
       "POST",
       "https://h.io/p",
       {},
       {},
       AuthNone{},
       BodyRaw{"", "text/plain"},
       "POST p"},
      {"curl -d a --data-binary '' --data-urlencode 'b c' --data-raw @file --data-ascii d h.io/p",
       "POST",
       "https://h.io/p",
       {},
       {},
       AuthNone{},
       BodyRaw{"a&&b c&@file&d", "text/plain"},
       "POST p"},
      {"curl -XPOST -d'x=1' h.io/x",
       "POST",
       "https://h.io/x",
       {},
       {},
       AuthNone{},
       BodyRaw{"x=1", "text/plain"},
       "POST x"},
      {"curl --request=put --data='{}' -H'A: b' h.io/x",
       "PUT",
       "https://h.io/x",
       {},
       {{"A", "b", true}},
       AuthNone{},
       BodyJson{"{}"},
       "PUT x"},
      {"curl -sSLXDELETE h.io/x", "DELETE", "https://h.io/x", {}, {}, AuthNone{}, BodyNone{}, "DELETE x"},
      {"curl -sGd a=1 h.io/x", "GET", "https://h.io/x", {}, {}, AuthNone{}, BodyNone{}, "GET x"},
      {"curl --get=yes -d a=1 h.io/x",
       "POST",
       "https://h.io/x",
       {},
       {},
       AuthNone{},
       BodyRaw{"a=1", "text/plain"},
       "POST x"},  // a switch written with a value is not that switch
      {"curl -uu:p --user=v:q h.io/x",
       "GET",
       "https://h.io/x",
       {},
       {},
       AuthBasic{"v", "q"},
       BodyNone{},
       "GET x"},
      {"curl --json '[1]' h.io/x", "POST", "https://h.io/x", {}, {}, AuthNone{}, BodyJson{"[1]"}, "POST x"},
      {"curl --data-raw $'{\"note\":\"it\\'s\"}' h.io/notes",
       "POST",
       "https://h.io/notes",
       {},
       {},
       AuthNone{},
       BodyJson{R"({"note":"it's"})"},
       "POST notes"},
      {"CURL h.io/x", "GET", "https://h.io/x", {}, {}, AuthNone{}, BodyNone{}, "GET x"},
      {"h.io/x -X post", "POST", "https://h.io/x", {}, {}, AuthNone{}, BodyNone{}, "POST x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const HttpRequestSpec request = parse_curl(c.command);
    EXPECT_EQ(request.method, c.method) << c.command;
    EXPECT_EQ(request.url, c.url) << c.command;
    EXPECT_EQ(request.params, c.params) << c.command;
    EXPECT_EQ(request.headers, c.headers) << c.command;
    EXPECT_EQ(request.auth, c.auth) << c.command;
    EXPECT_EQ(request.body, c.body) << c.command;
    EXPECT_EQ(request.name, c.name) << c.command;
  }
}

TEST(ParseCurl, ChoosesTheUrlWord) {
  struct Case {
    std::string command;
    std::string url;
  };
  const Case cases[] = {
      // Every option of curl that takes a value consumes it, so the value is never the URL.
      {"curl -o out.json https://api.example.com/items", "https://api.example.com/items"},
      {"curl -x proxy.local:3128 -U a:b https://api.example.com/items", "https://api.example.com/items"},
      {"curl --cacert ca.pem -K f.cfg -T r.csv -F file=@photo.png api.example.com",
       "https://api.example.com"},
      {"curl --output=out.json -so out.txt --proxy=p.io api.example.com", "https://api.example.com"},
      {"curl -w '%{http_code}' -D h.txt -c j.txt -r 0-9 -z x.y api.example.com", "https://api.example.com"},
      {"curl --no-such-option a.io", "https://a.io"},  // unknown options are skipped alone
      {"curl --url localhost:8080/api", "https://localhost:8080/api"},
      {"curl a.io b.io", "https://a.io"},
      {"curl a.io --url b.io", "https://b.io"},
      {"curl --url b.io a.io", "https://b.io"},
      {"curl '' localhost it\\'s h.io", "https://h.io"},
      {"curl http://localhost:9/x", "http://localhost:9/x"},
      // A scheme in any letter case is recognised, never prefixed again.
      {"curl HTTP://localhost:9/x", "HTTP://localhost:9/x"},  // no query: kept as written
      {"curl 'HttpS://localhost/x?a=1'", "https://localhost/x"},
      {"curl HTTPS:/h.io", "https://HTTPS:/h.io"},
      {"curl -A ua.1 -e r.io -b c.io -m 1.5 --user-agent u.a --referer r.a --cookie c.a --max-time 2.0 "
       "--connect-timeout 1.0 -L --location -k h.io",
       "https://h.io"},
      {"curl -H h.io x.io", "https://x.io"},  // -H takes the next word
      {"curl --compressed x.io", "https://x.io"},
      {"curl - x.io", "https://x.io"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_curl(c.command).url, c.url) << c.command;
}

TEST(ParseCurl, ReadsHeadersAndCredentials) {
  struct Case {
    std::string command;
    // A header is cut at its first colon and both sides are trimmed, so 'a: b: c' gives a and "b:
    // c". Without a colon it is dropped; ': v' is kept with an empty key.
    Rows headers;
    // Bearer or bearer with a token moves out of the headers into auth; BEARER, Basic or a missing
    // token stays an ordinary header. -u is cut at its first colon without trimming. Between -u
    // and a bearer header, the later one wins.
    AuthConfig auth;
  };
  const Case cases[] = {
      {"curl -H '  X-A :  b c  ' --header 'Y:' h.io", {{"X-A", "b c", true}, {"Y", "", true}}, AuthNone{}},
      {"curl -H 'NoColon' -H ': v' h.io", {{"", "v", true}}, AuthNone{}},
      {"curl -H 'a: b: c' h.io", {{"a", "b: c", true}}, AuthNone{}},
      {"curl -H 'Authorization: Bearer abc.def' h.io", {}, AuthBearer{"abc.def"}},
      {"curl -H 'AUTHORIZATION:bearer   tok  ' h.io", {}, AuthBearer{"tok"}},
      {"curl -H 'Authorization: BEARER tok' h.io", {{"Authorization", "BEARER tok", true}}, AuthNone{}},
      {"curl -H 'Authorization: Basic dTpw' h.io", {{"Authorization", "Basic dTpw", true}}, AuthNone{}},
      {"curl -H 'Authorization: Bearer ' h.io", {{"Authorization", "Bearer", true}}, AuthNone{}},
      {"curl -H 'Authorization: Bearertok' h.io", {{"Authorization", "Bearertok", true}}, AuthNone{}},
      {"curl -u user:pa:ss h.io", {}, AuthBasic{"user", "pa:ss"}},
      {"curl --user ' u ' h.io", {}, AuthBasic{" u ", ""}},
      {"curl -u : h.io", {}, AuthBasic{"", ""}},
      {"curl -u a:b -H 'Authorization: Bearer t' h.io", {}, AuthBearer{"t"}},
      {"curl -H 'Authorization: Bearer t' -u a:b h.io", {}, AuthBasic{"a", "b"}},
      {"curl h.io -H", {}, AuthNone{}},  // an option without its value is ignored
      {"curl h.io -u", {}, AuthNone{}},
  };
  for (const auto& c : cases) {
    const HttpRequestSpec request = parse_curl(c.command);
    EXPECT_EQ(request.headers, c.headers) << c.command;
    EXPECT_EQ(request.auth, c.auth) << c.command;
  }
}

TEST(ParseCurl, GivesEveryRequestTheFixedValues) {
  const HttpRequestSpec first = parse_curl("curl h.io");
  const HttpRequestSpec second = parse_curl("curl h.io");
  EXPECT_TRUE(std::regex_match(first.id, kUuid)) << first.id;
  // The same command twice must still give two requests that can be told apart.
  EXPECT_NE(first.id, second.id);
  EXPECT_TRUE(first.assertions.empty());
  EXPECT_TRUE(first.extractors.empty());
  EXPECT_EQ(first.timeout_ms, 15000u);
  // True although the command has no -L.
  EXPECT_TRUE(first.follow_redirects);
}

// Covers both line endings after the backslash. The pieces 'it'\''s' form the single word it's,
// written it\'s in the joined command; it has no dot and so is passed over as a URL.
TEST(ParseCurl, LineContinuationsParseLikeOneLine) {
  const HttpRequestSpec split =
      parse_curl("curl -X POST \\\n  -H 'Accept: */*' \\\r\n  -d 'a=1' \\\n  'it'\\''s' 10.0.0.5/items\n");
  const HttpRequestSpec joined = parse_curl("curl -X POST -H 'Accept: */*' -d 'a=1' it\\'s 10.0.0.5/items");
  EXPECT_EQ(split.method, joined.method);
  // Pinned to a literal as well, since two equally wrong results would pass the comparison below.
  EXPECT_EQ(split.url, "https://10.0.0.5/items");
  EXPECT_EQ(split.url, joined.url);
  EXPECT_EQ(split.headers, joined.headers);
  EXPECT_EQ(split.body, joined.body);
  EXPECT_EQ(split.name, joined.name);
}

TEST(ParseCurl, ReportsWhatIsWrongWithTheCommand) {
  struct Case {
    std::string command;
    std::string detail;
  };
  // In "-d a.b" the dotted word belongs to -d, so no URL is left. The apostrophe in it's opens a
  // quote that is not closed.
  const Case cases[] = {
      {"", "empty cURL command"},
      {" \n\t\u3000", "empty cURL command"},
      {"\\", "empty cURL command"},
      {"curl \"10.0.0.5/a", "unclosed quote in cURL command"},
      {"curl 'h.io", "unclosed quote in cURL command"},
      {"curl", "no URL found in cURL command"},
      {"curl localhost:8080/api", "no URL found in cURL command"},
      {"curl -X POST -d a.b", "no URL found in cURL command"},
      {"curl --url", "no URL found in cURL command"},
      {"curl it's", "unclosed quote in cURL command"},
  };
  for (const auto& c : cases) {
    try {
      parse_curl(c.command);
      // Reached when nothing was thrown. It records a failure without leaving the loop, so the
      // remaining rows still run.
      ADD_FAILURE() << "accepted: " << c.command;
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::InvalidInput) << c.command;
      EXPECT_EQ(error.text(), c.detail) << c.command;
    }
  }
}

TEST(ParseCurl, ManyWordsAreReadInOnePass) {
  std::string command = "curl h.io";
  for (int i = 0; i < 50000; ++i) command += " -H 'X-N: v' -d d";
  const HttpRequestSpec request = parse_curl(command);
  EXPECT_EQ(request.headers.size(), 50000u);
  // Stops here on another body type, because std::get would throw.
  ASSERT_TRUE(std::holds_alternative<BodyRaw>(request.body));
  // 50000 pieces of one character plus 49999 separators make 99999.
  EXPECT_EQ(std::get<BodyRaw>(request.body).content.size(), 50000u * 2 - 1);
}

}  // namespace
}  // namespace korvesta::workspace
