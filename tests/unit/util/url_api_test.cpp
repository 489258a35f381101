/*
 * Pins down the URL type through tables of input and expected result: parse errors and their
 * messages, query editing, ports, origins, relative resolution and very long inputs. Most checks
 * go through one helper that parses a text and reports a failure itself, so a table row needs only
 * the text. Inputs that must fail call the parser directly.
 */
#include "util/url.hpp"

#include <gtest/gtest.h>

namespace korvesta {
namespace {

// Parses a text that is expected to be valid. A failure is recorded but does not stop the test:
// the caller gets a default Url, and its own comparisons go on with that.
Url parsed(std::string_view text, const Url* base = nullptr) {
  std::optional<Url> url = Url::parse(text, base);
  EXPECT_TRUE(url) << text;
  return url ? *url : Url();
}

// One rejected input. A null base means the text is parsed on its own; otherwise the base must
// itself be a valid URL.
struct FailureCase {
  const char* input;
  const char* base;
  UrlError error;
  const char* message;
};

TEST(UrlApi, NamesWhyATextIsNoUrl) {
  // Several rows sit just past a limit: port 65536 is one above the largest 16-bit value, and
  // 0x10000000000 is 2 to the 40th, too big for a 32-bit address. The literal with \x8D is split
  // because a hex escape would otherwise take in the following b as another digit.
  const FailureCase cases[] = {
      {"example.com/users", nullptr, UrlError::RelativeWithoutBase, "relative URL without a base"},
      {"{{baseUrl}}/users", nullptr, UrlError::RelativeWithoutBase, "relative URL without a base"},
      {"x", "mailto:a@b", UrlError::RelativeWithOpaqueBase, "relative URL with a cannot-be-a-base base"},
      {"http://", nullptr, UrlError::EmptyHost, "empty host"},
      {"http://user@/x", nullptr, UrlError::EmptyHost, "empty host"},
      {"http://h:65536/", nullptr, UrlError::InvalidPort, "invalid port number"},
      {"http://h:8o/", nullptr, UrlError::InvalidPort, "invalid port number"},
      {"http://[::1/", nullptr, UrlError::InvalidIpv6, "invalid IPv6 address"},
      {"http://[1::2::3]/", nullptr, UrlError::InvalidIpv6, "invalid IPv6 address"},
      {"http://1.2.3.4.5/", nullptr, UrlError::InvalidIpv4, "invalid IPv4 address"},
      {"http://foo.0x10000000000/", nullptr, UrlError::InvalidIpv4, "invalid IPv4 address"},
      {"http://a b/", nullptr, UrlError::InvalidDomainCharacter, "invalid domain character"},
      {"http://a%3Cb/", nullptr, UrlError::InvalidDomainCharacter, "invalid domain character"},
      {"foo://a<b/", nullptr, UrlError::InvalidDomainCharacter, "invalid domain character"},
      {"http://xn--/", nullptr, UrlError::InvalidDomain, "invalid international domain name"},
      {"http://a\xE2\x80\x8D"
       "b/",
       nullptr, UrlError::InvalidDomain, "invalid international domain name"},
  };
  for (const auto& c : cases) {
    std::optional<Url> base;
    if (c.base) base = parsed(c.base);
    UrlError error = UrlError::None;
    // The base is passed as a pointer into the local optional, which outlives the call.
    EXPECT_FALSE(Url::parse(c.input, base ? &*base : nullptr, &error)) << c.input;
    EXPECT_EQ(error, c.error) << c.input;
    EXPECT_EQ(url_error_message(error), c.message) << c.input;
  }
}

TEST(UrlApi, AppendsQueryPairsAfterTheQueryItHas) {
  // Pairs are form-encoded as they are added, so "x y" becomes x+y and a value of "&" becomes %26.
  // They go before a fragment, and "?" is written only when the URL has no query yet.
  const struct {
    const char* url;
    FormPairs pairs;
    const char* href;
  } cases[] = {
      {"https://10.0.0.5/p?a=1", {{"b", "x y"}}, "https://10.0.0.5/p?a=1&b=x+y"},
      {"https://10.0.0.5/p", {{"b", "1"}, {"c", "&"}}, "https://10.0.0.5/p?b=1&c=%26"},
      {"https://10.0.0.5/p?", {{"b", "1"}}, "https://10.0.0.5/p?b=1"},
      {"https://10.0.0.5/p#top", {{"b", "1"}}, "https://10.0.0.5/p?b=1#top"},
      // No pairs: no "?" is added and an empty query stays.
      {"https://10.0.0.5/p", {}, "https://10.0.0.5/p"},
      {"https://10.0.0.5/p?", {}, "https://10.0.0.5/p?"},
  };
  for (const auto& c : cases) {
    Url url = parsed(c.url);
    url.append_query_pairs(c.pairs);
    EXPECT_EQ(url.href(), c.href) << c.url;
  }
}

TEST(UrlApi, QueryReadsBackAsPairsAndCanBeRemoved) {
  Url url = parsed("https://10.0.0.5/list?page=2&q=a+b#frag");
  ASSERT_TRUE(url.query());
  // The query comes without its "?", which is what lets it go straight into the form decoder;
  // there the plus in a+b turns into a space.
  EXPECT_EQ(form_urldecode(*url.query()), (FormPairs{{"page", "2"}, {"q", "a b"}}));
  url.clear_query();
  EXPECT_EQ(url.href(), "https://10.0.0.5/list#frag");
  url.clear_fragment();
  EXPECT_EQ(url.href(), "https://10.0.0.5/list");

  // A bare "?" gives an empty query, distinct from having none.
  EXPECT_EQ(parsed("http://h/?").query(), std::optional<std::string>(""));
  EXPECT_EQ(parsed("http://h/").query(), std::nullopt);
}

TEST(UrlApi, PortsAndHost) {
  // A port equal to the scheme's default is dropped: https with 443 reports no port, yet
  // port_or_default still answers 443. A scheme without a known default, such as foo, gives
  // nullopt for both unless the URL names a port.
  const struct {
    const char* url;
    std::optional<std::uint16_t> port;
    std::optional<std::uint16_t> port_or_default;
    const char* host_and_port;
  } cases[] = {
      {"https://H:443/", std::nullopt, 443, "h"},
      {"https://h:8443/", 8443, 8443, "h:8443"},
      {"http://[::1]:8080/", 8080, 8080, "[::1]:8080"},
      {"ws://h/", std::nullopt, 80, "h"},
      {"foo://h:7/", 7, 7, "h:7"},
      {"foo://h/", std::nullopt, std::nullopt, "h"},
      {"file:///etc/hostname", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    Url url = parsed(c.url);
    EXPECT_EQ(url.port(), c.port) << c.url;
    EXPECT_EQ(url.port_or_default(), c.port_or_default) << c.url;
    EXPECT_EQ(url.host_and_port(), c.host_and_port) << c.url;
  }
  // A file URL counts as having a host even when that host is empty, as host_and_port shows above;
  // a mailto URL has none at all.
  EXPECT_FALSE(parsed("mailto:a@b").has_host());
  EXPECT_TRUE(parsed("file:///x").has_host());
}

TEST(UrlApi, SameOriginAsRedirectsCompareIt) {
  // Origin means scheme, host and effective port, so user names, paths and a spelled-out default
  // port make no difference. Hosts are compared after normalising: in 0x7f.1 the first part is 127
  // and the last fills the remaining three bytes, giving 127.0.0.1.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"http://a.example/x", "http://A.example:80/y?z", true},
      {"https://a.example/", "https://a.example:443/", true},
      {"http://a.example/", "https://a.example/", false},
      {"http://a.example/", "http://b.example/", false},
      {"http://a.example/", "http://a.example:8080/", false},
      {"http://user:pw@a.example/", "http://a.example/", true},
      {"http://127.0.0.1/", "http://0x7f.1/", true},
      // Opaque origins match nothing, not even themselves.
      {"foo://a/", "foo://a/", false},
      {"file:///x", "file:///x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.a).same_origin(parsed(c.b)), c.same) << c.a << " vs " << c.b;
}

TEST(UrlApi, ResolvesRedirectLocationsAgainstTheCurrentUrl) {
  const Url current = parsed("https://a.example/dir/page?q=1#f");
  // "next" replaces the last path segment, so /dir/page becomes /dir/next, while "?q=2" keeps the
  // whole path. The fragment of the current URL is not carried over in either case.
  const struct {
    const char* location;
    const char* href;
  } cases[] = {
      {"/next", "https://a.example/next"},        {"next", "https://a.example/dir/next"},
      {"?q=2", "https://a.example/dir/page?q=2"}, {"//b.example/x", "https://b.example/x"},
      {"http://c.example", "http://c.example/"},  {"file:///etc/hostname", "file:///etc/hostname"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.location, &current).href(), c.href) << c.location;
}

// Hostile inputs finish in one pass: no recursion and no work that grows faster than the input.
TEST(UrlApi, LongHostileInputsParse) {
  constexpr std::size_t kRepeat = 200'000;
  // 200,000 segments are pushed and then removed one by one, which must lead back exactly to the
  // root.
  std::string climbing = "http://h/";
  for (std::size_t i = 0; i < kRepeat; ++i) climbing += "a/";
  for (std::size_t i = 0; i < kRepeat; ++i) climbing += "../";
  EXPECT_EQ(parsed(climbing).href(), "http://h/");

  std::string escaped_at_signs;
  // Starts at 1 because the last "@" separates the user name from the host: of 200,000 signs,
  // 199,999 belong to the name and are escaped.
  for (std::size_t i = 1; i < kRepeat; ++i) escaped_at_signs += "%40";
  EXPECT_EQ(parsed("http://" + std::string(kRepeat, '@') + "h/").username(), escaped_at_signs);
  EXPECT_FALSE(Url::parse("http://[" + std::string(kRepeat, ':') + "]/"));
  // The port has far more digits than an integer can hold and must be refused, not wrapped round
  // to some valid number.
  EXPECT_FALSE(Url::parse("http://h:" + std::string(kRepeat, '9') + "/"));
  EXPECT_EQ(parsed("http://" + std::string(kRepeat, 'A') + "/").hostname(), std::string(kRepeat, 'a'));
  std::string idna_host;
  // Adds 20,000 labels of one non-ASCII letter each, so every label needs the international domain
  // name conversion.
  for (std::size_t i = 0; i < kRepeat / 10; ++i) idna_host += "\xC3\xBC.";
  EXPECT_TRUE(Url::parse("http://" + idna_host + "/"));
}

}  // namespace
}  // namespace korvesta
