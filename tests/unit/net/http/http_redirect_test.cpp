#include <chrono>

#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "net/http/http_redirect.hpp"
#include "net/http/request_prepare.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ScriptedReply;

const std::vector<HttpHeader> kRequestHeaders{{"authorization", "Bearer t"}, {"cookie", "c=1"},
                                              {"proxy-authorization", "p"},  {"content-type", "text/plain"},
                                              {"content-length", "4"},       {"x-keep", "1"}};

std::vector<std::string> names(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> out;
  for (const auto& h : headers) out.push_back(h.name);
  return out;
}

TEST(HttpRedirect, MethodRewriteAndHeaderDropRules) {
  const std::vector<std::string> all = names(kRequestHeaders);
  const std::vector<std::string> no_body = {"authorization", "cookie", "proxy-authorization", "x-keep"};
  const std::vector<std::string> no_credentials = {"content-type", "content-length", "x-keep"};
  struct Case {
    const char* method;
    long status;
    const char* location;
    const char* method_after;
    bool keeps_body;
    std::vector<std::string> headers_after;
    const char* url_after;
  };
  const Case cases[] = {
      {"POST", 301, "/next", "GET", false, no_body, "http://a.test/next"},
      {"POST", 302, "/next", "GET", false, no_body, "http://a.test/next"},
      {"PUT", 302, "/next", "PUT", true, all, "http://a.test/next"},
      {"PUT", 303, "/next", "GET", false, no_body, "http://a.test/next"},
      {"HEAD", 303, "/next", "HEAD", true, all, "http://a.test/next"},
      {"POST", 307, "/next", "POST", true, all, "http://a.test/next"},
      {"POST", 308, "next", "POST", true, all, "http://a.test/dir/next"},
      {"post", 302, "/next", "post", true, all, "http://a.test/next"},
      {"POST", 307, "http://a.test:80/x", "POST", true, all, "http://a.test/x"},
      {"POST", 307, "http://b.test/x", "POST", true, no_credentials, "http://b.test/x"},
      {"POST", 307, "https://a.test/x", "POST", true, no_credentials, "https://a.test/x"},
      {"POST", 307, "http://a.test:8080/x", "POST", true, no_credentials, "http://a.test:8080/x"},
      {"GET", 302, "file:///etc/hostname", "GET", true, no_credentials, "file:///etc/hostname"},
      // Location values resolve by the WHATWG rules, so the final URL is in their form.
      {"GET", 302, "/a b/../c?q=\xC3\xA4", "GET", true, all, "http://a.test/c?q=%C3%A4"},
      {"GET", 302, "HTTP://A.TEST:80/./x", "GET", true, all, "http://a.test/x"},
      {"GET", 302, "\\\\b.test\\x", "GET", true, no_credentials, "http://b.test/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + c.location);
    HttpHop from{c.method, "http://a.test/dir/page", kRequestHeaders, std::string("body")};
    auto next = redirect_hop(from, c.status, c.location);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->method, c.method_after);
    EXPECT_EQ(next->body.has_value(), c.keeps_body);
    EXPECT_EQ(names(next->headers), c.headers_after);
    EXPECT_EQ(next->url, c.url_after);
  }
}

const HttpClient& redirecting() {
  return *shared_http_client(true, false);
}

TEST(HttpRedirect, FollowedChainEndsAtTheLastAnswer) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/start") return reply(302, {{"Location", "/middle?x=1"}}, "moved");
    if (r.target == "/middle?x=1") return reply(307, {{"Location", "/end"}});
    return reply(200, {{"X-End", "yes"}}, "end:" + r.method + ":" + r.body);
  });
  HttpResponse response = fetch_blocking(
      redirecting(), {"POST", server.url("/start"), {{"content-type", "text/plain"}}, std::string("data")},
      kSendBodyLimit);
  EXPECT_EQ(response.head.status, 200);
  EXPECT_EQ(response.head.final_url, server.url("/end"));
  EXPECT_EQ(response.body, "end:GET:");
  EXPECT_EQ(*response.head.header("x-end"), "yes");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_FALSE(requests[1].header("content-type"));
  EXPECT_EQ(server.connections(), 1u) << "redirect bodies are read to the end, keeping the connection";

  HttpResponse kept = fetch_blocking(
      redirecting(), {"PUT", server.url("/middle?x=1"), {}, std::string("data")}, kSendBodyLimit);
  EXPECT_EQ(kept.body, "end:PUT:data");
}

TEST(HttpRedirect, NonRedirectingClientReturnsTheRedirect) {
  LoopbackHttpServer server([](const RecordedRequest&) {
    return reply(302, {{"Location", "/elsewhere"}}, "see");
  });
  HttpResponse response =
      fetch_blocking(*shared_http_client(false, false), {"GET", server.url("/here")}, kSendBodyLimit);
  EXPECT_EQ(response.head.status, 302);
  EXPECT_EQ(response.head.reason, "Found");
  EXPECT_EQ(response.head.final_url, server.url("/here"));
  EXPECT_EQ(response.body, "see");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpRedirect, CredentialsStayWithTheirOrigin) {
  LoopbackHttpServer other([](const RecordedRequest&) { return reply(200, {}, "other"); });
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.target == "/same") return reply(302, {{"Location", "/away"}});
    if (r.target == "/away") return reply(302, {{"Location", other.url("/landing")}});
    return reply(404);
  });
  HttpResponse response = fetch_blocking(
      redirecting(),
      {"GET",
       server.url("/same"),
       {{"authorization", "Basic eA=="}, {"cookie", "k=v"}, {"proxy-authorization", "p"}, {"x-keep", "1"}}},
      kSendBodyLimit);
  EXPECT_EQ(response.body, "other");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("authorization"), "Basic eA==");
  EXPECT_EQ(server.requests()[1].header("cookie"), "k=v");
  ASSERT_EQ(other.requests().size(), 1u);
  RecordedRequest landed = other.requests()[0];
  EXPECT_FALSE(landed.header("authorization"));
  EXPECT_FALSE(landed.header("cookie"));
  EXPECT_FALSE(landed.header("proxy-authorization"));
  EXPECT_EQ(landed.header("x-keep"), "1");
}

// Every sensitive header and the api_key header, whatever its name, stay behind on a
// cross-origin redirect and travel on a same-origin one.
TEST(HttpRedirect, EveryCredentialStaysWithItsOrigin) {
  LoopbackHttpServer other([](const RecordedRequest&) { return reply(200, {}, "other"); });
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.target == "/same") return reply(307, {{"Location", "/away"}});
    if (r.target == "/away") return reply(307, {{"Location", other.url("/landing")}});
    return reply(404);
  });
  HttpRequestSpec spec;
  spec.method = "GET";
  spec.url = server.url("/same");
  spec.headers = {{"Authorization", "Basic eA==", true}, {"Proxy-Authorization", "p", true},
                  {"Cookie", "k=v", true},               {"Set-Cookie", "s=1", true},
                  {"X-Api-Key", "key", true},            {"X-Auth-Token", "token", true},
                  {"X-Keep", "1", true}};
  spec.auth = AuthApiKey{"X-Tenant-Key", "tenant", "header"};
  HttpResponse response = fetch_blocking(redirecting(), prepare_request(spec), kSendBodyLimit);
  EXPECT_EQ(response.body, "other");
  ASSERT_EQ(server.requests().size(), 2u);
  ASSERT_EQ(other.requests().size(), 1u);
  struct Case {
    const char* name;
    bool crosses;
  };
  const Case cases[] = {
      {"authorization", false}, {"proxy-authorization", false}, {"cookie", false},
      {"set-cookie", false},    {"x-api-key", false},           {"x-auth-token", false},
      {"x-tenant-key", false},  {"x-keep", true},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(server.requests()[1].header(c.name)) << c.name << " on the same origin";
    EXPECT_EQ(other.requests()[0].header(c.name).has_value(), c.crosses) << c.name << " on another origin";
  }
}

HttpTransferError failure(PreparedHttpRequest request) {
  try {
    fetch_blocking(redirecting(), std::move(request), kSendBodyLimit);
  } catch (const HttpTransferError& e) {
    return e;
  }
  ADD_FAILURE() << "the exchange did not fail";
  return HttpTransferError(HttpFailureStage::ReadingBody, "");
}

TEST(HttpRedirect, RefusedTargetsLimitAndDeadline) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/file") return reply(302, {{"Location", "file:///etc/hostname"}});
    if (r.target.starts_with("/hop/")) {
      int n = std::stoi(r.target.substr(5));
      if (n == 0) return reply(200, {}, "arrived");
      return ScriptedReply{
          {{"HTTP/1.1 302 Found\r\nLocation: /hop/" + std::to_string(n - 1) + "\r\nContent-Length: 0\r\n\r\n",
            r.header("x-slow") ? 150ms : 0ms}}};
    }
    return reply(404);
  });
  HttpTransferError file = failure({"GET", server.url("/file")});
  EXPECT_EQ(file.stage(), HttpFailureStage::Sending);
  EXPECT_NE(file.text().find("\"file\""), std::string::npos) << file.text();

  EXPECT_EQ(fetch_blocking(redirecting(), {"GET", server.url("/hop/10")}, kSendBodyLimit).body, "arrived");
  HttpTransferError too_many = failure({"GET", server.url("/hop/11")});
  EXPECT_EQ(too_many.stage(), HttpFailureStage::Sending);
  EXPECT_EQ(too_many.text(), "Maximum (10) redirects followed");

  auto started = std::chrono::steady_clock::now();
  HttpTransferError late = failure({"GET", server.url("/hop/8"), {{"x-slow", "1"}}, std::nullopt, 500ms});
  EXPECT_EQ(late.stage(), HttpFailureStage::Sending);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms) << "one deadline covers every hop";
}

}  // namespace
}  // namespace korvesta::net
