#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;

std::string host_line(const LoopbackHttpServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

constexpr const char* kDefaultLines =
    "User-Agent: Korvesta/0.2.1\r\n"
    "Accept: */*\r\n"
    "Accept-Encoding: gzip, deflate, br\r\n";

RecordedRequest send_and_record(PreparedHttpRequest request) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  request.url = server.url(request.url);
  auto response = fetch_blocking(*shared_http_client(true, false), std::move(request), kSendBodyLimit);
  EXPECT_EQ(response.body, "ok");
  auto requests = server.requests();
  EXPECT_EQ(requests.size(), 1u);
  return requests.empty() ? RecordedRequest{} : requests.front();
}

TEST(HttpRequestWire, GetCarriesDefaultsThenHeadersInOrderWithEmptyValuesKept) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  PreparedHttpRequest request{
      "GET", server.url("/path?q=1"), {{"x-one", "1"}, {"x-empty", ""}, {"x-one", "2"}}};
  fetch_blocking(*shared_http_client(true, false), request, kSendBodyLimit);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].raw(), "GET /path?q=1 HTTP/1.1\r\n" + host_line(server) + kDefaultLines +
                                            "x-one: 1\r\nx-empty:\r\nx-one: 2\r\n\r\n");
}

TEST(HttpRequestWire, PostBodyHasLengthButNoExpectAndNoContentTypeOfItsOwn) {
  std::string big(1536 * 1024, 'b');  // far above curl's threshold for Expect: 100-continue
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  fetch_blocking(*shared_http_client(true, false), {"POST", server.url("/upload"), {}, big}, kSendBodyLimit);
  ASSERT_EQ(server.requests().size(), 1u);
  const RecordedRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.head, "POST /upload HTTP/1.1\r\n" + host_line(server) + kDefaultLines +
                           "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n");
  EXPECT_EQ(seen.body, big);
}

TEST(HttpRequestWire, MethodsAndBodies) {
  struct Case {
    const char* name;
    PreparedHttpRequest request;
    const char* method_on_wire;
    const char* body_on_wire;
    std::optional<std::string> content_length;
    std::optional<std::string> content_type;
  };
  const Case cases[] = {
      {"empty body is sent with its length", {"PUT", "/", {}, std::string()}, "PUT", "", "0", std::nullopt},
      {"extension method kept as written",
       {"get", "/", {}, std::nullopt},
       "get",
       "",
       std::nullopt,
       std::nullopt},
      {"delete without body", {"DELETE", "/", {}, std::nullopt}, "DELETE", "", std::nullopt, std::nullopt},
      {"own content type and expect are sent",
       {"PATCH", "/", {{"content-type", "text/plain"}, {"expect", "nothing"}}, std::string("hi")},
       "PATCH",
       "hi",
       "2",
       "text/plain"},
      {"get with a body", {"GET", "/", {}, std::string("q")}, "GET", "q", "1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedRequest seen = send_and_record(c.request);
    EXPECT_EQ(seen.method, c.method_on_wire);
    EXPECT_EQ(seen.body, c.body_on_wire);
    EXPECT_EQ(seen.header("content-length"), c.content_length);
    EXPECT_EQ(seen.header("content-type"), c.content_type);
  }
}

TEST(HttpRequestWire, OwnUserAgentAndAcceptReplaceTheDefaults) {
  RecordedRequest seen = send_and_record({"GET", "/", {{"user-agent", "probe/1"}, {"accept", "text/html"}}});
  EXPECT_EQ(seen.header("user-agent"), "probe/1");
  EXPECT_EQ(seen.header("accept"), "text/html");
  EXPECT_EQ(seen.head.find("Korvesta"), std::string::npos);
  EXPECT_EQ(seen.head.find("*/*"), std::string::npos);
}

TEST(HttpRequestWire, HeadAsksForNoBody) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    // A HEAD answer announces a length but carries no bytes.
    return test::ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"}}};
  });
  auto response =
      fetch_blocking(*shared_http_client(true, false), {"HEAD", server.url("/"), {}}, kSendBodyLimit);
  EXPECT_EQ(response.head.status, 200);
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(server.requests().at(0).method, "HEAD");
}

}  // namespace
}  // namespace korvesta::net
