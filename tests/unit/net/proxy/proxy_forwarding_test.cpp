// Forwarding through a running proxy to loopback upstreams: what goes up, what comes down,
// what is recorded.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "net/proxy/proxy_http.hpp"
#include "support/loopback_http_server.hpp"
#include "support/raw_script.hpp"
#include "support/running_proxy.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ScriptEnd;
using test::ScriptedReply;

struct Answer {
  std::string head;  // up to and including the blank line
  std::string body;
  ScriptEnd end;
};

Answer send_raw(std::uint16_t port, const std::string& request) {
  const auto result = test::run_script(port, {{request}});
  const std::size_t end = result.received.find("\r\n\r\n");
  if (end == std::string::npos) return {result.received, "", result.end};
  return {result.received.substr(0, end + 4), result.received.substr(end + 4), result.end};
}

std::string get(const LoopbackHttpServer& upstream, std::string_view path, std::string_view method = "GET",
                std::string_view headers = "") {
  return std::string(method) + " " + upstream.url(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
         std::to_string(upstream.port()) + "\r\n" + std::string(headers) + "\r\n";
}

bool has_line(std::string_view head, std::string_view name) {
  return head.find("\r\n" + std::string(name) + ":") != std::string_view::npos;
}

std::string pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

const KeyValueItem* find(const std::vector<KeyValueItem>& items, std::string_view key) {
  for (const auto& item : items)
    if (item.key == key) return &item;
  return nullptr;
}

ScriptedReply answer_for(const RecordedRequest& r) {
  if (r.target.starts_with("/size/")) return reply(200, {{"Content-Type", "text/plain"}}, pattern(std::stoul(r.target.substr(6))));
  if (r.target == "/empty/204") return reply(204, {{"X-Kind", "none"}});
  if (r.target == "/empty/304") return reply(304, {{"ETag", "\"v1\""}});
  if (r.target == "/head") return reply(200, {{"Content-Length", "10"}});
  if (r.target == "/odd") return reply(299, {}, "odd");
  if (r.target == "/cookie")
    return reply(200,
                 {{"Set-Cookie", "sid=secret"},
                  {"X-Bytes", "caf\xC3\xA9"},
                  {"Content-Disposition", "attachment; filename=\"r\xC3\xA9sum\xC3\xA9.pdf\""},
                  {"X-Latin", "caf\xE9"},
                  {"Content-Encoding", "gzip"}},
                 test::gzip_bytes("unzipped body"));
  if (r.target.starts_with("/coding/")) {
    // Two labels as two lines; the body is whatever the label says, unread by the proxy.
    const std::string label = r.target.substr(8);
    std::vector<std::pair<std::string, std::string>> headers;
    if (label == "two-lines") {
      headers = {{"Content-Encoding", "gzip"}, {"Content-Encoding", "zstd"}};
    } else {
      headers = {{"Content-Encoding", label == "gzip-zstd" ? "gzip, zstd" : label}};
    }
    return reply(200, headers, label == "gzip" ? test::gzip_bytes("plain text") : "\x28\xB5\x2F\xFD raw");
  }
  if (r.target == "/hop")
    return reply(200,
                 {{"Connection", "X-Private"},
                  {"X-Private", "p"},
                  {"Keep-Alive", "timeout=5"},
                  {"Upgrade", "h2c"},
                  {"X-Public", "q"}},
                 "ok");
  if (r.target == "/r1") return reply(302, {{"Location", "/r2"}});
  if (r.target == "/r2") return reply(301, {{"Location", "/final"}});
  if (r.target == "/final") return reply(200, {}, "at the end");
  if (r.target == "/echo") return reply(200, {}, r.method);
  return reply(200, {}, "ok");
}

TEST(ProxyForwarding, AnswersUpTo64KiBCarryTheirLengthLongerOnesStreamToTheClose) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  for (std::size_t size : {std::size_t{0}, std::size_t{65'536}, std::size_t{65'537}, std::size_t{300'000}}) {
    SCOPED_TRACE(size);
    const auto answer = send_raw(proxy.port(), get(upstream, "/size/" + std::to_string(size)));
    EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(answer.end, ScriptEnd::Closed);
    EXPECT_TRUE(answer.head.ends_with("Connection: close\r\n\r\n"));
    EXPECT_EQ(has_line(answer.head, "Content-Length"), size <= kProxyBufferedAnswerLimit);
    if (size <= kProxyBufferedAnswerLimit) {
      EXPECT_NE(answer.head.find("Content-Length: " + std::to_string(size) + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(answer.body.size(), size);
    EXPECT_TRUE(answer.body == pattern(size));
  }
  const auto entries = proxy.wait_for_entries(4);
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.status, 200);
    EXPECT_EQ(entry.method, "GET");
    EXPECT_EQ(entry.response_body_preview, pattern(std::min<std::size_t>(entry.size_bytes, 8192)));
    EXPECT_TRUE(entry.url.starts_with(upstream.url("/size/")));
  }
  EXPECT_EQ(entries[1].size_bytes, 65'536u);
  EXPECT_EQ(entries[2].size_bytes, 65'537u);
  EXPECT_EQ(proxy.service().status().captured_count, 4u);
}

TEST(ProxyForwarding, ConnectionsSpreadOverServerLanesAreForwardedAndRecorded) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy(test::quick_proxy_tuning(), {}, true);
  // More connections than lanes, answers both buffered and streamed, so every lane's engine
  // serves both kinds.
  constexpr std::size_t kConnections = 12;
  for (std::size_t i = 0; i < kConnections; ++i) {
    const std::size_t size = i % 2 == 0 ? 100 : 300'000;
    SCOPED_TRACE(i);
    const auto answer = send_raw(proxy.port(), get(upstream, "/size/" + std::to_string(size)));
    EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(answer.end, ScriptEnd::Closed);
    EXPECT_TRUE(answer.body == pattern(size));
  }
  const auto entries = proxy.wait_for_entries(kConnections);
  ASSERT_EQ(entries.size(), kConnections);
  for (const auto& entry : entries) EXPECT_EQ(entry.status, 200);
}

TEST(ProxyForwarding, AnswersWithoutABodyEndAfterTheirHead) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const struct {
    std::string request;
    const char* status_line;
    bool length;  // the upstream's Content-Length is relayed
  } cases[] = {
      {get(upstream, "/head", "HEAD"), "HTTP/1.1 200 OK\r\n", true},
      {get(upstream, "/empty/204"), "HTTP/1.1 204 No Content\r\n", false},
      {get(upstream, "/empty/304"), "HTTP/1.1 304 Not Modified\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line);
    const auto answer = send_raw(proxy.port(), c.request);
    EXPECT_TRUE(answer.head.starts_with(c.status_line)) << answer.head;
    EXPECT_TRUE(answer.head.ends_with(c.length ? "content-length: 10\r\nConnection: close\r\n\r\n"
                                               : "Connection: close\r\n\r\n"))
        << answer.head;
    EXPECT_EQ(has_line(answer.head, "content-length"), c.length);
    EXPECT_EQ(answer.body, "");
    EXPECT_EQ(answer.end, ScriptEnd::Closed);
  }
  for (const auto& entry : proxy.wait_for_entries(3)) {
    EXPECT_EQ(entry.response_body_preview, "");
    EXPECT_EQ(entry.size_bytes, 0u);
  }
  EXPECT_EQ(proxy.wait_for_entries(3).front().method, "HEAD");
}

TEST(ProxyForwarding, ResponseHeadersRelayedAsTheyCameRecordedRedacted) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;

  const auto odd = send_raw(proxy.port(), get(upstream, "/odd"));
  EXPECT_TRUE(odd.head.starts_with("HTTP/1.1 299 OK\r\n")) << "a status without a standard reason reads OK";

  const auto cookie = send_raw(proxy.port(), get(upstream, "/cookie"));
  EXPECT_NE(cookie.head.find("\r\nset-cookie: sid=secret\r\n"), std::string::npos) << cookie.head;
  for (const char* line : {"\r\nx-bytes: caf\xC3\xA9\r\n",
                           "\r\ncontent-disposition: attachment; filename=\"r\xC3\xA9sum\xC3\xA9.pdf\"\r\n",
                           "\r\nx-latin: caf\xE9\r\n"})
    EXPECT_NE(cookie.head.find(line), std::string::npos) << "value bytes relayed unchanged: " << line;
  EXPECT_FALSE(has_line(cookie.head, "content-encoding"));
  EXPECT_EQ(cookie.body, "unzipped body") << "relayed decoded, without its encoding label";

  const auto entries = proxy.wait_for_entries(2);
  ASSERT_EQ(entries.size(), 2u);
  const auto& recorded = entries[1].response_headers;
  ASSERT_NE(find(recorded, "set-cookie"), nullptr);
  EXPECT_EQ(find(recorded, "set-cookie")->value, "[REDACTED]");
  ASSERT_NE(find(recorded, "x-bytes"), nullptr);
  EXPECT_EQ(find(recorded, "x-bytes")->value, "caf\xC3\xA9");
  ASSERT_NE(find(recorded, "x-latin"), nullptr);
  EXPECT_EQ(find(recorded, "x-latin")->value, "caf\xEF\xBF\xBD") << "the entry's text shows U+FFFD";
  ASSERT_NE(find(recorded, "content-encoding"), nullptr) << "recorded though not relayed";
  EXPECT_EQ(entries[1].response_body_preview, "unzipped body");
  EXPECT_EQ(entries[1].size_bytes, 13u);
}

TEST(ProxyForwarding, RequestHeadersUpstreamKeepCredentialsForTheOriginOnly) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const std::string request =
      get(upstream, "/echo", "get",
          "Proxy-Connection: keep-alive\r\nConnection: x-hop\r\nAuthorization: Bearer real\r\n"
          "Cookie: c=1\r\nProxy-Authorization: Basic cHJveHk6cGFzcw==\r\n"
          "Accept-Encoding: zstd\r\nX-Keep: a\r\nX-Keep: b\r\n");
  const auto answer = send_raw(proxy.port(), request);
  EXPECT_EQ(answer.body, "get") << "a lower-case method goes up as written";

  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& seen = requests.front();
  EXPECT_EQ(seen.header("authorization"), "Bearer real");
  EXPECT_EQ(seen.header("cookie"), "c=1");
  EXPECT_EQ(seen.header("proxy-authorization"), std::nullopt);
  EXPECT_EQ(seen.header("proxy-connection"), std::nullopt);
  EXPECT_NE(seen.header("connection"), "x-hop");
  EXPECT_EQ(seen.header("accept-encoding"), "gzip, deflate, br") << "only what the proxy's client decodes";
  EXPECT_EQ(std::count_if(seen.headers.begin(), seen.headers.end(),
                          [](const auto& h) { return h.first == "X-Keep"; }),
            2);

  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  const auto& recorded = entries[0].request_headers;
  EXPECT_EQ(entries[0].method, "get");
  for (const char* key : {"Authorization", "Cookie", "Proxy-Authorization"}) {
    ASSERT_NE(find(recorded, key), nullptr) << key;
    EXPECT_EQ(find(recorded, key)->value, "[REDACTED]") << key;
  }
  for (const char* key : {"Proxy-Connection", "Connection", "Accept-Encoding", "Host"})
    EXPECT_NE(find(recorded, key), nullptr) << "every header is recorded: " << key;
}

// Exactly the client's headers go up, less those of its connection to the proxy: no
// User-Agent or Accept of the proxy's own, no length for a request without a body.
TEST(ProxyForwarding, UpstreamGetsOnlyWhatTheClientSentLessHopByHopHeaders) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const std::string host = "127.0.0.1:" + std::to_string(upstream.port());
  const struct {
    std::string request;
    std::string upstream_head;
  } cases[] = {
      {"GET " + upstream.url("/exact") + " HTTP/1.1\r\nHost: " + host +
           "\r\nConnection: keep-alive, X-Secret\r\nX-Secret: s\r\nTE: trailers\r\nUpgrade: h2c\r\n"
           "Keep-Alive: timeout=5\r\nProxy-Connection: keep-alive\r\nX-Kept: k\r\n\r\n",
       "GET /exact HTTP/1.1\r\nHost: " + host +
           "\r\nAccept-Encoding: gzip, deflate, br\r\nX-Kept: k\r\n\r\n"},
      {"GET " + upstream.url("/own") + " HTTP/1.1\r\nUser-Agent: client/1\r\nAccept: text/html\r\n\r\n",
       "GET /own HTTP/1.1\r\nHost: " + host +
           "\r\nAccept-Encoding: gzip, deflate, br\r\nUser-Agent: client/1\r\nAccept: text/html\r\n\r\n"},
      {"POST " + upstream.url("/empty") + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "POST /empty HTTP/1.1\r\nHost: " + host +
           "\r\nAccept-Encoding: gzip, deflate, br\r\nContent-Length: 0\r\n\r\n"},
      {"PUT " + upstream.url("/sent") + " HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
       "PUT /sent HTTP/1.1\r\nHost: " + host +
           "\r\nAccept-Encoding: gzip, deflate, br\r\nContent-Length: 2\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::size_t before = upstream.requests().size();
    EXPECT_TRUE(send_raw(proxy.port(), c.request).head.starts_with("HTTP/1.1 200 OK\r\n"));
    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().head, c.upstream_head);
  }

  const auto hop = send_raw(proxy.port(), get(upstream, "/hop"));
  EXPECT_EQ(hop.head, "HTTP/1.1 200 OK\r\nx-public: q\r\nContent-Length: 2\r\nConnection: close\r\n\r\n")
      << "the upstream's hop-by-hop headers stay behind too";
}

// A coding the proxy does not undo stays on the answer with its label, as the upstream sent both.
TEST(ProxyForwarding, OnlyTheCodingsTheProxyDecodedLeaveTheAnswer) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const std::string raw = "\x28\xB5\x2F\xFD raw";
  const struct {
    std::string label;
    std::string coding_lines;
    std::string body;
  } cases[] = {
      {"zstd", "content-encoding: zstd\r\n", raw},
      {"x-custom", "content-encoding: x-custom\r\n", raw},
      {"gzip-zstd", "content-encoding: gzip, zstd\r\n", raw},
      {"two-lines", "content-encoding: gzip\r\ncontent-encoding: zstd\r\n", raw},
      {"gzip", "", "plain text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto answer = send_raw(proxy.port(), get(upstream, "/coding/" + c.label));
    EXPECT_EQ(answer.head, "HTTP/1.1 200 OK\r\n" + c.coding_lines + "Content-Length: " +
                               std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST(ProxyForwarding, AUrlPasswordIsRecordedRedacted) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const std::string url = "http://alice:PASSWORD@127.0.0.1:" + std::to_string(upstream.port()) + "/userinfo";
  EXPECT_EQ(send_raw(proxy.port(), "GET " + url + " HTTP/1.1\r\n\r\n").body, "ok");
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url,
            "http://alice:[REDACTED]@127.0.0.1:" + std::to_string(upstream.port()) + "/userinfo");
}

TEST(ProxyForwarding, ARedirectChainRelaysTheLastAnswerUnderTheFirstUrl) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const auto answer = send_raw(proxy.port(), get(upstream, "/r1"));
  EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(answer.body, "at the end");
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url, upstream.url("/r1"));
  EXPECT_EQ(entries[0].status, 200);
}

TEST(ProxyForwarding, UpstreamFailuresAre502AndRecorded) {
  test::RunningProxy proxy;
  LoopbackHttpServer loop_upstream([&](const RecordedRequest&) {
    return reply(302, {{"Location", "http://localhost:" + std::to_string(proxy.port()) + "/again"}});
  });
  const std::string own = "127.0.0.1:" + std::to_string(proxy.port());
  const std::string requests[] = {
      "GET http://127.0.0.1:" + std::to_string(test::refused_port()) + "/x HTTP/1.1\r\n\r\n",
      "GET http://" + own + "/self HTTP/1.1\r\n\r\n",
      "GET /self HTTP/1.1\r\nHost: " + own + "\r\n\r\n",
      "GET http://0.0.0.0:" + std::to_string(proxy.port()) + "/self HTTP/1.1\r\n\r\n",
      get(loop_upstream, "/bounce"),
      "GET http://[::1 HTTP/1.1\r\n\r\n",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    const auto answer = send_raw(proxy.port(), request);
    EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 502 Bad Gateway\r\ncontent-type: text/plain\r\nContent-Length: "));
    EXPECT_TRUE(answer.body.starts_with("Korvesta Proxy Upstream Error: ")) << answer.body;
    EXPECT_NE(answer.head.find("Content-Length: " + std::to_string(answer.body.size()) + "\r\n"), std::string::npos);
  }
  const auto entries = proxy.settled_entries();
  ASSERT_EQ(entries.size(), std::size(requests)) << "one entry each: the proxy never forwarded to itself";
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.status, 502);
    EXPECT_EQ(entry.response_headers, (std::vector<KeyValueItem>{{"content-type", "text/plain", true}}));
    EXPECT_EQ(entry.size_bytes, entry.response_body_preview.size());
  }
  EXPECT_NE(entries[1].response_body_preview.find("own address"), std::string::npos) << entries[1].response_body_preview;
  EXPECT_EQ(entries[2].url, "http://" + own + "/self");
}

TEST(ProxyForwarding, AWebPageReachingTheProxyUnderAnotherNameIsRefused) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy;
  const std::string up = std::to_string(upstream.port());
  const auto rebound = send_raw(proxy.port(), "GET /secret HTTP/1.1\r\nHost: rebound.example:" + up +
                                                  "\r\nSec-Fetch-Site: same-origin\r\n\r\n");
  EXPECT_TRUE(rebound.head.starts_with("HTTP/1.1 502 Bad Gateway\r\n"));
  EXPECT_TRUE(rebound.body.starts_with("Korvesta Proxy Upstream Error: refused")) << rebound.body;
  const auto local = send_raw(proxy.port(), "GET /local HTTP/1.1\r\nHost: 127.0.0.1:" + up +
                                                "\r\nOrigin: http://127.0.0.1:" + up + "\r\n\r\n");
  EXPECT_EQ(local.body, "ok") << "a page on a loopback name is served";
  const auto absolute = send_raw(proxy.port(), get(upstream, "/abs", "GET", "Origin: http://elsewhere\r\n"));
  EXPECT_EQ(absolute.body, "ok") << "a client configured to use the proxy sends the absolute form";
  EXPECT_EQ(upstream.requests().size(), 2u);
  EXPECT_EQ(proxy.wait_for_entries(3).size(), 3u);
}

TEST(ProxyForwarding, ExcludedHostsAreProxiedButNeverRecorded) {
  LoopbackHttpServer upstream(answer_for);
  test::RunningProxy proxy(test::quick_proxy_tuning(), {"127.0.0.1"});
  EXPECT_EQ(send_raw(proxy.port(), get(upstream, "/size/5")).body, "abcde");
  const auto failed = send_raw(proxy.port(), "GET http://127.0.0.1:" + std::to_string(test::refused_port()) + "/ HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(failed.head.starts_with("HTTP/1.1 502 "));
  EXPECT_TRUE(proxy.settled_entries().empty());
  EXPECT_EQ(proxy.service().status().captured_count, 0u);

  proxy.service().set_exclude_hosts({"*.example"});
  EXPECT_EQ(send_raw(proxy.port(), get(upstream, "/size/3")).body, "abc");
  EXPECT_EQ(proxy.wait_for_entries(1).size(), 1u) << "a new list applies from the next exchange";
}

TEST(ProxyForwarding, OriginFormWithoutHostGoesTo127001) {
  test::RunningProxy proxy;
  send_raw(proxy.port(), "GET /ping HTTP/1.1\r\n\r\n");
  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url, "http://127.0.0.1/ping");
}

TEST(ProxyForwarding, AnUpstreamBodyThatFailsIsNeverPresentedAsComplete) {
  LoopbackHttpServer upstream([](const RecordedRequest& r) {
    if (r.target == "/short")
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}}, true};
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n";
    return ScriptedReply{{{head + pattern(100'000)}}, true};
  });
  test::RunningProxy proxy;
  const auto short_answer = send_raw(proxy.port(), get(upstream, "/short"));
  EXPECT_TRUE(short_answer.head.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_FALSE(has_line(short_answer.head, "Content-Length")) << "no length claimed for a cut body";
  EXPECT_EQ(short_answer.body, "abc");
  EXPECT_EQ(short_answer.end, ScriptEnd::Reset);

  const auto long_answer = send_raw(proxy.port(), get(upstream, "/long"));
  EXPECT_FALSE(has_line(long_answer.head, "Content-Length"));
  EXPECT_LE(long_answer.body.size(), 100'000u);
  EXPECT_EQ(long_answer.end, ScriptEnd::Reset);

  const auto entries = proxy.wait_for_entries(2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size_bytes + entries[1].size_bytes, 100'003u) << "the entries count what was read";
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// Writes an endless answer to whoever connects, until the peer stops taking it.
class FloodingUpstream {
 public:
  FloodingUpstream() {
    fd_ = test::listen_on_loopback(4, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodingUpstream() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::uint64_t written() const { return written_; }

 private:
  void serve() {
    const int peer = ::accept(fd_, nullptr, nullptr);
    if (peer < 0) return;
    timeval patience{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    char request[4096];
    ::recv(peer, request, sizeof request, 0);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n";
    ::send(peer, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string block(64 * 1024, 'f');
    // Bounded by count as well as by the peer: at most 4 GiB.
    for (int i = 0; i < 65'536 && !stop_; ++i) {
      const auto sent = ::send(peer, block.data(), block.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EAGAIN) continue;
      if (sent <= 0) break;
      written_ += static_cast<std::uint64_t>(sent);
    }
    ::close(peer);
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> written_{0};
  std::thread thread_;
};

TEST(ProxyForwarding, AFloodingUpstreamWithASlowClientKeepsMemoryBounded) {
  constexpr std::size_t kBound = 48 * 1024 * 1024;
  FloodingUpstream upstream;
  test::RunningProxy proxy;
  const std::size_t before = resident_bytes();

  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 16 * 1024;
  ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(proxy.port());
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
  const std::string request = "GET http://127.0.0.1:" + std::to_string(upstream.port()) + "/flood HTTP/1.1\r\n\r\n";
  ::send(client, request.data(), request.size(), MSG_NOSIGNAL);

  std::size_t peak = 0;
  std::uint64_t received = 0;
  char buffer[4096];
  // About two seconds of a client that takes 4 KiB every 10 ms.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(10ms);
    const auto got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) received += static_cast<std::uint64_t>(got);
    peak = std::max(peak, resident_bytes());
  }
  ::close(client);
  EXPECT_GT(received, 0u);
  EXPECT_LT(peak - std::min(peak, before), kBound)
      << "the upstream wrote " << upstream.written() << " bytes while the client took " << received;
  EXPECT_LT(upstream.written(), 256u * 1024 * 1024) << "the upstream is held back";
}

// Sends the request, then reads the answer 16 KiB at a time through a small receive buffer,
// so the proxy's writes keep finding the socket full.
Answer read_slowly(std::uint16_t port, const std::string& request) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 16 * 1024;
  ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  timeval patience{10, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string received;
  ScriptEnd end = ScriptEnd::TimedOut;
  if (::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
    ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[16 * 1024];
    // Bounded: at most 4000 reads of a 1 ms pause each.
    for (int i = 0; i < 4000; ++i) {
      std::this_thread::sleep_for(1ms);
      const auto got = ::recv(client, buffer, sizeof buffer, 0);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) end = ScriptEnd::Closed;
      if (got < 0 && errno == ECONNRESET) end = ScriptEnd::Reset;
      break;
    }
  }
  ::close(client);
  const std::size_t head_end = received.find("\r\n\r\n");
  if (head_end == std::string::npos) return {received, "", end};
  return {received.substr(0, head_end + 4), received.substr(head_end + 4), end};
}

// On lanes a streamed answer is written from the runtime's pool through a duplicate of the
// client's descriptor; how it ends must not change: closed after the last byte, reset after a
// cut upstream body, the bytes in order also for a client slower than the upstream, and the
// entry counts what was read.
TEST(ProxyForwarding, StreamedAnswersWrittenFromThePoolEndAsOnTheirOwnLoop) {
  LoopbackHttpServer upstream([](const RecordedRequest& r) {
    if (r.target == "/cut") {
      std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n";
      return ScriptedReply{{{head + pattern(700'000)}}, true};
    }
    return answer_for(r);
  });
  test::RunningProxy proxy(test::quick_proxy_tuning(), {}, true);
  struct Case {
    std::string path;
    bool slow_client;
    std::size_t read;  // body bytes the upstream sends
    ScriptEnd end;
  };
  const std::vector<Case> cases{
      {"/size/1500000", false, 1'500'000, ScriptEnd::Closed},
      {"/size/6000000", true, 6'000'000, ScriptEnd::Closed},
      {"/cut", false, 700'000, ScriptEnd::Reset},
      {"/cut", true, 700'000, ScriptEnd::Reset},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.path + (c.slow_client ? ", slow client" : ""));
    const std::string request = get(upstream, c.path);
    const auto answer = c.slow_client ? read_slowly(proxy.port(), request) : send_raw(proxy.port(), request);
    EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(has_line(answer.head, "Content-Length"));
    EXPECT_EQ(answer.end, c.end);
    if (c.end == ScriptEnd::Closed) {
      EXPECT_TRUE(answer.body == pattern(c.read));
    } else {
      EXPECT_LE(answer.body.size(), c.read);
      EXPECT_TRUE(answer.body == pattern(answer.body.size())) << "what came is the start of the body, in order";
    }
    const auto entries = proxy.wait_for_entries(k + 1);
    ASSERT_EQ(entries.size(), k + 1);
    EXPECT_EQ(entries[k].size_bytes, c.read);
  }
}

// A client that goes away in the middle of a streamed answer on lanes: the write from the pool
// fails, the relay stops reading the upstream, the exchange is recorded and the proxy serves on.
TEST(ProxyForwarding, AClientLeavingAStreamedAnswerOnLanesEndsTheRelay) {
  FloodingUpstream flood;
  test::RunningProxy proxy(test::quick_proxy_tuning(), {}, true);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(proxy.port());
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
  const std::string request = "GET http://127.0.0.1:" + std::to_string(flood.port()) + "/flood HTTP/1.1\r\n\r\n";
  ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  std::size_t received = 0;
  for (int i = 0; i < 500 && received < 1'000'000; ++i) {
    const auto got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received += static_cast<std::size_t>(got);
  }
  ::close(client);
  EXPECT_GE(received, 1'000'000u);

  const auto entries = proxy.wait_for_entries(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().status, 200);
  EXPECT_LT(flood.written(), 256u * 1024 * 1024) << "the upstream is let go";

  LoopbackHttpServer upstream(answer_for);
  const auto after = send_raw(proxy.port(), get(upstream, "/size/100"));
  EXPECT_TRUE(after.body == pattern(100));
}

}  // namespace
}  // namespace korvesta::net
