#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ReplyPart;
using test::ScriptedReply;

const HttpClient& client() {
  return *shared_http_client(true, false);
}

HttpResponse get(const std::string& url, std::size_t limit = kSendBodyLimit) {
  return fetch_blocking(client(), {"GET", url}, limit);
}

HttpTransferError get_failure(PreparedHttpRequest request) {
  try {
    fetch_blocking(client(), std::move(request), kSendBodyLimit);
  } catch (const HttpTransferError& e) {
    return e;
  }
  ADD_FAILURE() << "the exchange did not fail";
  return HttpTransferError(HttpFailureStage::Sending, "");
}

TEST(HttpResponse, EncodedBodiesArriveDecoded) {
  const std::string text(100000, 'z');
  struct Case {
    const char* encoding;
    std::string wire;
  };
  const Case cases[] = {
      {"gzip", test::gzip_bytes(text)},
      {"deflate", test::deflate_bytes(text)},
      {"br", test::brotli_bytes(text)},
      {"x-gzip", test::gzip_bytes(text)},
      {"gzip, br", test::brotli_bytes(test::gzip_bytes(text))},
      {"identity, GZIP ", test::gzip_bytes(text)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    LoopbackHttpServer server([&](const RecordedRequest&) {
      return reply(200, {{"Content-Encoding", c.encoding}}, c.wire);
    });
    HttpResponse response = get(server.url());
    EXPECT_LT(c.wire.size(), text.size());
    EXPECT_EQ(response.body, text);
    EXPECT_FALSE(response.truncated);
  }
}

// A zstd frame of one raw block holding "zstd frame".
const std::string kZstdFrame = std::string("\x28\xb5\x2f\xfd\x20\x0a\x51\x00\x00", 9) + "zstd frame";

// Only the codings offered in accept-encoding are undone; any other reaches the caller as
// sent, with the header that names it.
TEST(HttpResponse, CodingsNotOfferedArriveAsReceived) {
  struct Case {
    const char* encoding;
    std::string wire;
  };
  const Case cases[] = {
      {"aes128gcm", std::string("\x00\x01\x02 sealed \xff", 13)},
      {"compress", "\x1f\x9d\x90 lzw"},
      {"x-custom", "custom bytes"},
      {"zstd", kZstdFrame},
      {"gzip, x-custom", test::gzip_bytes("inner")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    LoopbackHttpServer server([&](const RecordedRequest&) {
      return reply(200, {{"Content-Encoding", c.encoding}}, c.wire);
    });
    HttpResponse response = get(server.url());
    EXPECT_EQ(response.head.status, 200);
    EXPECT_EQ(response.body, c.wire);
    const std::string* kept = response.head.header("content-encoding");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, c.encoding);
  }
}

TEST(HttpResponse, DecodedBodiesAreCutAtTheLimitAndBadOnesFail) {
  const std::string text(100000, 'q');
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.target == "/bad") return reply(200, {{"Content-Encoding", "gzip"}}, "not gzip at all");
    return reply(200, {{"Content-Encoding", "br"}}, test::brotli_bytes(text));
  });
  HttpResponse cut = get(server.url("/big"), 1000);
  EXPECT_EQ(cut.body, text.substr(0, 1000));
  EXPECT_TRUE(cut.truncated);

  HttpTransferError bad = get_failure({"GET", server.url("/bad")});
  EXPECT_EQ(bad.stage(), HttpFailureStage::ReadingBody);
  EXPECT_TRUE(bad.text().starts_with("Error while processing content unencoding: ")) << bad.text();
}

TEST(HttpResponse, BodyLimitKeepsExactlyTheLimit) {
  constexpr std::size_t kLimit = 100000;
  struct Case {
    std::size_t sent;
    bool chunked;
    std::size_t kept;
    bool truncated;
  };
  const Case cases[] = {
      {kLimit, false, kLimit, false}, {kLimit + 1, false, kLimit, true},
      {kLimit, true, kLimit, false},  {kLimit + 1, true, kLimit, true},
      {0, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sent) + (c.chunked ? " chunked" : " with length"));
    std::string body(c.sent, 'x');
    for (std::size_t i = 0; i < body.size(); i += 997) body[i] = static_cast<char>('a' + i % 26);
    LoopbackHttpServer server([&](const RecordedRequest&) {
      if (!c.chunked) return reply(200, {}, body);
      std::string half = body.substr(0, body.size() / 2), rest = body.substr(body.size() / 2);
      auto chunk = [](const std::string& s) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", s.size());
        return size + s + "\r\n";
      };
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(half) +
                             chunk(rest) + "0\r\n\r\n"}}};
    });
    HttpResponse response = get(server.url(), kLimit);
    EXPECT_EQ(response.body, body.substr(0, c.kept));
    EXPECT_EQ(response.truncated, c.truncated);
  }
}

TEST(HttpResponse, HeadKeepsHeadersAsReceivedAndTheStandardPhrase) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    return ScriptedReply{
        {{"HTTP/1.1 404 Nothing Here\r\n"
          "Set-Cookie: a=1\r\n"
          "X-Tab:\tv  \r\n"
          "set-cookie: b=2\r\n"
          "X-Folded: one\r\n  two\r\n"
          "X-Empty:\r\n"
          "X-Raw: caf\xC3\xA9\r\n"
          "Content-Length: 2\r\n\r\nno"}}};
  });
  HttpResponse response = get(server.url("/missing"));
  EXPECT_EQ(response.head.status, 404);
  EXPECT_EQ(response.head.reason, "Not Found");
  EXPECT_EQ(response.head.final_url, server.url("/missing"));
  const std::vector<HttpHeader> expected{{"set-cookie", "a=1"},   {"x-tab", "v"},  {"set-cookie", "b=2"},
                                         {"x-folded", "one two"}, {"x-empty", ""}, {"x-raw", "caf\xC3\xA9"},
                                         {"content-length", "2"}};
  EXPECT_EQ(response.head.headers, expected);
  EXPECT_EQ(response.body, "no");
}

TEST(HttpResponse, InformationalHeadsAreIgnored) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    return ScriptedReply{{{"HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n"},
                          {"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"},
                          {"HTTP/1.1 201 Made\r\nX-Final: 1\r\nContent-Length: 4\r\n\r\ndone"}}};
  });
  HttpResponse response = get(server.url());
  EXPECT_EQ(response.head.status, 201);
  EXPECT_EQ(response.head.reason, "Created");
  const std::vector<HttpHeader> expected{{"x-final", "1"}, {"content-length", "4"}};
  EXPECT_EQ(response.head.headers, expected);
  EXPECT_EQ(response.body, "done");
}

TEST(HttpResponse, FailuresBeforeTheHeadAndDuringTheBody) {
  HttpTransferError refused =
      get_failure({"GET", "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/"});
  EXPECT_EQ(refused.stage(), HttpFailureStage::Sending);
  EXPECT_NE(refused.text().find("127.0.0.1"), std::string::npos) << refused.text();

  HttpTransferError file = get_failure({"GET", "file:///etc/hostname"});
  EXPECT_EQ(file.stage(), HttpFailureStage::Sending);
  EXPECT_NE(file.text().find("file"), std::string::npos) << file.text();

  LoopbackHttpServer stalling([](const RecordedRequest&) {
    return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}, {"rest!!", 3000ms}}};
  });
  HttpTransferError timeout = get_failure({"GET", stalling.url(), {}, std::nullopt, 400ms});
  EXPECT_EQ(timeout.stage(), HttpFailureStage::ReadingBody);
  EXPECT_NE(timeout.text().find("timed out"), std::string::npos) << timeout.text();
  EXPECT_EQ(timeout.to_korvesta_error().message(),
            "HTTP error: failed reading response body: " + timeout.text());

  LoopbackHttpServer silent([](const RecordedRequest&) {
    return ScriptedReply{{{"HTTP/1.1 200 OK\r\n", 3000ms}}};
  });
  HttpTransferError head_timeout = get_failure({"GET", silent.url(), {}, std::nullopt, 300ms});
  EXPECT_EQ(head_timeout.stage(), HttpFailureStage::Sending);
  EXPECT_EQ(head_timeout.to_korvesta_error().text(), head_timeout.text());
}

TEST(HttpResponse, TwoRequestsInFlightAreAnsweredIndependently) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/slow")
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", 600ms}, {"slow"}}};
    return reply(200, {}, "fast");
  });
  auto slow = std::async(std::launch::async, [&] { return get(server.url("/slow")); });
  std::this_thread::sleep_for(100ms);  // the slow one is surely on its way first
  auto started = std::chrono::steady_clock::now();
  HttpResponse fast = get(server.url("/fast"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 400ms);
  EXPECT_EQ(fast.body, "fast");
  EXPECT_EQ(slow.get().body, "slow");
  EXPECT_EQ(server.connections(), 2u);
}

TEST(HttpResponse, ConnectionsAreReusedUnlessTheRequestFramesItself) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  get(server.url("/1"));
  get(server.url("/2"));
  EXPECT_EQ(server.connections(), 1u);
  fetch_blocking(client(), {"POST", server.url("/3"), {{"content-length", "2"}}, std::string("hi")},
                 kSendBodyLimit);
  get(server.url("/4"));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].connection, 0u);
  EXPECT_EQ(requests[3].connection, 1u) << "the connection that carried an own length is not reused";
}

}  // namespace
}  // namespace korvesta::net
