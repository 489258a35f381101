#include "net/proxy/proxy_rules.hpp"

#include <gtest/gtest.h>

#include "net/proxy/proxy_context.hpp"

namespace korvesta::net {
namespace {

TEST(ProxyRules, ExclusionPatterns) {
  struct Case {
    const char* host;
    std::vector<std::string> patterns;
    bool excluded;
  };
  const std::vector<std::string> two{"*.example.com", "api.test"};
  const Case cases[] = {
      {"a.example.com", two, true},
      {"x.y.example.com", two, true},
      {"API.TEST", two, true},
      {"api.test.", two, true},
      {" [api.test] ", two, true},
      {"example.com", two, false},
      {"badexample.com", two, false},
      {"mirror.api.test", two, false},
      {"anything", {"*."}, false},
      {"a.", {"*."}, false},
      {"*", {"*"}, true},
      {"a", {"*"}, false},
      {"printer.local", {" *.Local. "}, true},
      {"local", {" *.Local. "}, false},
      {"[::1]", {"::1"}, true},
      {"[::1]", {"[::1]"}, false},
      {"", {"*.local", ""}, false},
      {"   ", {""}, false},
      {"host", {}, false},
      {"host", {"", "  ", "host"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("host '") + c.host + "'");
    EXPECT_EQ(is_host_excluded(c.host, c.patterns), c.excluded);
  }
}

TEST(ProxyRules, RequestHostFromTheUrlElseTheHostHeader) {
  struct Case {
    const char* url;
    RequestHeaders headers;
    const char* host;
  };
  const Case cases[] = {
      {"http://Example.COM:8080/x", {{"Host", "other"}}, "example.com"},
      {"http://[::1]:8080/", {}, "[::1]"},
      {"/relative", {}, ""},
      {"not a url", {{"X", "y"}, {"Host", "[::1]:8080"}}, "::1"},
      {"/p", {{"HOST", "example.com:8080"}, {"host", "second"}}, "example.com"},
      {"/p", {{"host", "  plain  "}}, "plain"},
      {"/p", {{"host", "[unclosed:80"}}, "[unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(extract_request_host(c.url, c.headers), c.host);
  }
}

TEST(ProxyRules, ConnectTargets) {
  struct Case {
    const char* target;
    std::optional<ConnectTarget> parsed;
  };
  const Case cases[] = {
      {"example.com:443", ConnectTarget{"example.com", 443}},
      {"  example.com:443 ", ConnectTarget{"example.com", 443}},
      {"[::1]:8443", ConnectTarget{"::1", 8443}},
      {"example.com:+443", ConnectTarget{"example.com", 443}},
      {"example.com:65535", ConnectTarget{"example.com", 65535}},
      {"example.com:00443", ConnectTarget{"example.com", 443}},
      {"example.com", std::nullopt},
      {"example.com:0", std::nullopt},
      {"example.com:65536", std::nullopt},
      {"example.com:99999999999999999999", std::nullopt},
      {":443", std::nullopt},
      {"::1:443", std::nullopt},
      {"[]:443", std::nullopt},
      {"[::1]", std::nullopt},
      {"[::1]:", std::nullopt},
      {"user@example.com:443", std::nullopt},
      {"example.com:443/x", std::nullopt},
      {"example.com:443?q", std::nullopt},
      {"exa\\mple.com:443", std::nullopt},
      {"exa mple.com:443", std::nullopt},
      {"exa\tmple.com:443", std::nullopt},
      {"example.com:-443", std::nullopt},
      {"example.com:+", std::nullopt},
      {"example.com:", std::nullopt},
      {"example.com:4 43", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(validate_connect_target(c.target), c.parsed);
  }
  EXPECT_EQ(validate_connect_target(std::string("a\0b:1", 5)), std::nullopt);
  EXPECT_EQ(validate_connect_target("a\xC2\x85" "b:1"), std::nullopt) << "a C1 control";
}

TEST(ProxyRules, PreviewsCutAt8192BytesAsText) {
  EXPECT_EQ(preview_bytes(""), "");
  EXPECT_EQ(preview_bytes(std::string(10'000, 'a')), std::string(8192, 'a'));
  // A two-byte character whose first byte is the 8192nd ends the text as U+FFFD.
  const std::string cut = std::string(8191, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(preview_bytes(cut), std::string(8191, 'a') + "\xEF\xBF\xBD");
  EXPECT_EQ(preview_bytes("ok\xFF"), "ok\xEF\xBF\xBD");
}

TEST(ProxyRules, UpstreamUrlAndTheWebPageGuard) {
  EXPECT_EQ(upstream_url("http://h/x", {{"Host", "other"}}), "http://h/x");
  EXPECT_EQ(upstream_url("https://h/x", {}), "https://h/x");
  EXPECT_EQ(upstream_url("/ping", {}), "http://127.0.0.1/ping");
  EXPECT_EQ(upstream_url("/ping", {{"host", "api.test:81"}}), "http://api.test:81/ping");
  EXPECT_EQ(upstream_url("HTTP://h/x", {{"host", "a"}}), "HTTP://h/x") << "the scheme in any case";

  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},      {"LOCALHOST:8080", true}, {"app.localhost", true}, {"127.0.0.1:9099", true},
      {"127.9.9.9", true},      {"127.1", true},          {"0x7f.0.0.1", true},    {"[::1]:80", true},
      {"localhost.", true},     {"evil.example", false},  {"localhost.evil", false},
      {"128.0.0.1", false},     {"[::2]", false},         {"", false},           {"a b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(is_loopback_host(c.host), c.loopback);
  }
  EXPECT_TRUE(has_fetch_metadata({{"ORIGIN", "http://x"}}));
  EXPECT_TRUE(has_fetch_metadata({{"sec-fetch-site", "cross-site"}}));
  EXPECT_FALSE(has_fetch_metadata({{"Referer", "http://x"}, {"Sec-Fetch-Mode", "cors"}}));
}

TEST(ProxyRules, RecordedHeadersAreCleanedThenRedactedByTheCleanedName) {
  const RequestHeaders headers{{"Authorization", "Bearer t"},
                               {std::string("Cook\0ie", 7), "c=1"},  // redacted under its cleaned name
                               {":", "dropped"},
                               {"Cookie", ""},
                               {"X-Plain", "a\r\nb"},
                               {"X-Plain", "again"},
                               {"X-Latin", "caf\xE9"}};
  const std::vector<KeyValueItem> expected{{"Authorization", "[REDACTED]", true},
                                           {"Cookie", "[REDACTED]", true},
                                           {"Cookie", "", true},
                                           {"X-Plain", "ab", true},
                                           {"X-Plain", "again", true},
                                           {"X-Latin", "caf\xEF\xBF\xBD", true}};
  EXPECT_EQ(recorded_headers(headers), expected);

  const std::vector<std::string> none;
  for (const char* name : {"Host", "connection", "Content-Length", "proxy-connection", "Transfer-Encoding",
                           "Proxy-Authorization", "accept-encoding", "TE", "Upgrade", "Keep-Alive", "Expect"})
    EXPECT_TRUE(is_dropped_upstream(name, none)) << name;
  for (const char* name : {"authorization", "cookie", "x-host"})
    EXPECT_FALSE(is_dropped_upstream(name, none)) << name;
  std::vector<std::string> options;
  add_connection_options("close, X-Secret ,,x-other", options);
  EXPECT_EQ(options, (std::vector<std::string>{"close", "x-secret", "x-other"}));
  EXPECT_TRUE(is_dropped_upstream("x-SECRET", options));
  EXPECT_TRUE(is_hop_by_hop("X-Other", options));
  for (const char* name : {"set-cookie", "content-encoding", "content-length"})
    EXPECT_FALSE(is_hop_by_hop(name, options)) << name;
}

TEST(ProxyRules, TheTargetGoesUpAsWrittenTheUrlIsRecordedWithoutItsPassword) {
  const struct {
    std::string target;
    std::optional<std::string> raw;
  } targets[] = {
      {"/caf\xE9?q=\xC3\xA9", "/caf\xE9?q=\xC3\xA9"},
      {"http://h:1/a/../b%2F?x#frag", "/a/../b%2F?x"},
      {"HTTPS://h", "/"},
      {"http://h?q", "/?q"},
      {"http://h\\x", std::nullopt},
      {"http:h/x", std::nullopt},
      {std::string("/a\0b", 4), std::nullopt},
      {"/a\x01", std::nullopt},
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t.target);
    EXPECT_EQ(raw_request_target(t.target), t.raw);
  }
  const struct {
    const char* url;
    const char* shown;
  } urls[] = {
      {"http://alice:PASSWORD@host/x", "http://alice:[REDACTED]@host/x"},
      {"https://a:b:c@host:8080/", "https://a:[REDACTED]@host:8080/"},
      {"http://alice@host/x", "http://alice@host/x"},
      {"http://alice:@host/x", "http://alice:@host/x"},
      {"http://host:80/p?u=a:b@c", "http://host:80/p?u=a:b@c"},
      {"http://h/caf\xE9", "http://h/caf\xEF\xBF\xBD"},
  };
  for (const auto& u : urls) EXPECT_EQ(recorded_url(u.url), u.shown) << u.url;
}

TEST(ProxyRules, RecordingKeepsTheNewest500AndAnnouncesEachEntry) {
  ProxyContext context;
  context.entries = std::make_shared<CapturedEntries>();
  std::vector<std::string> announced;
  context.on_entry = [&](ProxyTrafficEntry entry) {
    announced.push_back(entry.id);
    EXPECT_EQ(context.entries->queue.front().id, entry.id) << "stored before it is announced";
  };
  for (int i = 1; i <= 501; ++i) {
    ProxyTrafficEntry entry;
    entry.id = std::to_string(i);
    context.record(entry);
  }
  ASSERT_EQ(context.entries->queue.size(), 500u);
  EXPECT_EQ(context.entries->queue.front().id, "501");
  EXPECT_EQ(context.entries->queue.back().id, "2") << "the oldest was dropped";
  EXPECT_EQ(announced.size(), 501u);

  context.exclude_hosts = std::make_shared<ExcludeHosts>(std::vector<std::string>{"*.local"});
  EXPECT_TRUE(context.is_excluded("printer.local"));
  context.exclude_hosts->replace({});
  EXPECT_FALSE(context.is_excluded("printer.local")) << "a new list applies to the next decision";
}

}  // namespace
}  // namespace korvesta::net
