#include <chrono>
#include <future>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "commands/http.hpp"
#include "error/korvesta_error.hpp"
#include "net/http/http_response.hpp"
#include "net/http/request_execute.hpp"
#include "state/app_state.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ScriptedReply;

template <class T>
T run(boost::asio::awaitable<T> task) {
  boost::asio::io_context context;
  auto result = boost::asio::co_spawn(context, std::move(task), boost::asio::use_future);
  context.run();
  return result.get();
}

HttpRequestSpec get(std::string url) {
  HttpRequestSpec request;
  request.id = "r";
  request.name = "r";
  request.method = "GET";
  request.url = std::move(url);
  return request;
}

HttpResponseData execute(const HttpRequestSpec& request, const std::vector<EnvVariable>& variables = {}) {
  return run(execute_request(request, variables));
}

KorvestaError execute_failure(const HttpRequestSpec& request) {
  try {
    execute(request);
  } catch (const KorvestaError& error) {
    return error;
  }
  ADD_FAILURE() << "the request did not fail";
  return KorvestaError::server("");
}

TEST(RequestExecute, WireCarriesTheDefaultsAndNothingElse) {
  LoopbackHttpServer server([](const RecordedRequest&) { return reply(200, {}, "ok"); });
  HttpRequestSpec request = get(server.url("/in?a=1"));
  request.method = " put ";
  request.params = {{"b", "x y", true}};
  request.headers = {{"X-Trace", "t", true}};
  request.body = BodyRaw{std::string(2 * 1024 * 1024, 'r'), ""};
  HttpResponseData response = execute(request);
  EXPECT_EQ(response.body, "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].head,
            "PUT /in?a=1&b=x+y HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nUser-Agent: Korvesta/0.2.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate, br\r\n"
                "x-trace: t\r\nContent-Length: 2097152\r\n\r\n");
  EXPECT_EQ(response.final_url, server.url("/in?a=1&b=x+y"));
}

TEST(RequestExecute, ResponseRecordAndRules) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    return reply(404,
                 {{"X-A", "1"},
                  {"Set-Cookie", "sid=s3cret; Path=/"},
                  {"Content-Type", "application/json"},
                  {"X-A", "2"},
                  {"X-Bin", "caf\xC3\xA9"}},
                 R"({"user":{"id":7}})");
  });
  HttpRequestSpec request = get(server.url("/missing"));
  request.assertions = {{"a1", AssertionKind::StatusEquals, "", "404", true},
                        {"a2", AssertionKind::HeaderExists, "set-cookie", "", true},
                        {"a3", AssertionKind::JsonFieldEquals, "user.id", "7", true}};
  request.extractors = {{"e1", true, "cookie", ExtractorSource::Header, "Set-Cookie", "sid", false},
                        {"e2", true, "id", ExtractorSource::JsonPath, "$.user.id", "uid", false}};
  HttpResponseData response = execute(request);

  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.status_text, "Not Found");
  EXPECT_EQ(response.content_type, "application/json");
  EXPECT_EQ(response.final_url, server.url("/missing"));
  EXPECT_FALSE(response.truncated);
  EXPECT_EQ(response.size_bytes, 17u);
  const std::vector<KeyValueItem> grouped{{"x-a", "1", true},
                                          {"x-a", "2", true},
                                          {"set-cookie", "[REDACTED]", true},
                                          {"content-type", "application/json", true},
                                          {"x-bin", "", true},
                                          {"content-length", "17", true}};
  EXPECT_EQ(response.headers, grouped);

  ASSERT_EQ(response.assertions.size(), 3u);
  for (const auto& result : response.assertions) EXPECT_TRUE(result.passed) << result.rule_id;
  EXPECT_EQ(response.assertions[1].actual, "[REDACTED]");
  ASSERT_EQ(response.extracted_vars.size(), 2u);
  EXPECT_EQ(response.extracted_vars[0].value, "sid=s3cret; Path=/");
  EXPECT_EQ(response.extracted_vars[1].value, "7");
}

TEST(RequestExecute, BodiesAtTheLimitDecodedAndLossy) {
  const std::string at_limit(kSendBodyLimit, 'a');
  // One byte over the limit, the cut falling inside a two-byte character.
  const std::string over = std::string(kSendBodyLimit - 1, 'b') + "\xC3\xA9";
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.target == "/at") return reply(200, {}, at_limit);
    if (r.target == "/over") return reply(200, {}, over);
    if (r.target == "/gzip") return reply(200, {{"Content-Encoding", "gzip"}}, test::gzip_bytes("unpacked"));
    if (r.target == "/br") return reply(200, {{"Content-Encoding", "br"}}, test::brotli_bytes("unpacked"));
    return reply(200, {}, "ok \xFF\xFE end \xE2\x82");
  });
  struct Case {
    const char* path;
    std::uint64_t size;
    bool truncated;
    std::string body_end;
  };
  const Case cases[] = {
      {"/at", kSendBodyLimit, false, "aaaa"},
      {"/over", kSendBodyLimit, true, "bb\xEF\xBF\xBD"},
      {"/gzip", 8, false, "unpacked"},
      {"/br", 8, false, "unpacked"},
      {"/lossy", 12, false, "ok \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResponseData response = execute(get(server.url(c.path)));
    EXPECT_EQ(response.size_bytes, c.size);
    EXPECT_EQ(response.truncated, c.truncated);
    EXPECT_TRUE(response.body.ends_with(c.body_end));
  }
}

TEST(RequestExecute, RedirectsFollowedOrReturned) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/old") return reply(302, {{"Location", "/a b/../new?q=1"}}, "moved");
    return reply(200, {}, "new");
  });
  HttpRequestSpec request = get(server.url("/old"));
  HttpResponseData followed = execute(request);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.final_url, server.url("/new?q=1"));

  request.follow_redirects = false;
  HttpResponseData returned = execute(request);
  EXPECT_EQ(returned.status, 302);
  EXPECT_EQ(returned.status_text, "Found");
  EXPECT_EQ(returned.body, "moved");
  EXPECT_EQ(returned.final_url, server.url("/old"));
}

TEST(RequestExecute, FailuresAreHttpErrors) {
  LoopbackHttpServer stalling([](const RecordedRequest&) {
    return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}, {"rest!!", 3000ms}}};
  });
  HttpRequestSpec body_timeout = get(stalling.url("/"));
  body_timeout.timeout_ms = 0;  // clamped to the shortest limit

  struct Case {
    const char* name;
    HttpRequestSpec request;
    std::string message_start;
  };
  const Case cases[] = {
      {"refused port", get("http://127.0.0.1:" + std::to_string(test::refused_port()) + "/"), "HTTP error: "},
      {"file URL", get("file:///etc/hostname"), "HTTP error: "},
      {"timeout during the body", body_timeout, "HTTP error: failed reading response body: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvestaError error = execute_failure(c.request);
    EXPECT_EQ(error.kind(), ErrorKind::Http);
    EXPECT_TRUE(error.message().starts_with(c.message_start)) << error.message();
    EXPECT_GT(error.message().size(), c.message_start.size()) << "the client's text follows";
  }
}

TEST(SendHttpRequest, RecordsTheRequestAsTypedOnlyOnSuccess) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/go") return reply(301, {{"Location", "/landed"}});
    return reply(500, {}, "boom");
  });
  AppState state(std::nullopt);
  HttpRequestSpec request = get("{{base}}/go");
  request.method = "get";
  request.headers = {{"x-key", "{{key}}", true}};
  const std::vector<EnvVariable> variables{{"base", server.url(""), false, true}, {"key", "k1", true, true}};

  HttpResponseData response = run(commands::http::send_http_request(state, request, variables));
  EXPECT_EQ(response.status, 500);
  std::vector<HistoryEntry> history = state.list_history();
  ASSERT_EQ(history.size(), 1u);
  const HistoryEntry& entry = history[0];
  EXPECT_EQ(entry.method, "get");
  EXPECT_EQ(entry.url, server.url("/landed"));
  EXPECT_EQ(entry.request, request);
  EXPECT_EQ(entry.status, 500);
  EXPECT_EQ(entry.size_bytes, 4u);
  EXPECT_EQ(entry.duration_ms, response.duration_ms);
  EXPECT_EQ(entry.id.size(), 36u);
  EXPECT_EQ(entry.id[14], '4');
  EXPECT_GT(entry.timestamp_ms, 0u);

  HttpRequestSpec second = get(server.url("/second"));
  run(commands::http::send_http_request(state, second, {}));
  ASSERT_EQ(state.list_history().size(), 2u);
  EXPECT_EQ(state.list_history()[0].request, second) << "newest first";

  for (const char* url : {"file:///etc/hostname", "no-scheme/x"}) {
    EXPECT_THROW(run(commands::http::send_http_request(state, get(url), {})), KorvestaError) << url;
  }
  EXPECT_EQ(state.list_history().size(), 2u);
}

}  // namespace
}  // namespace korvesta::net
