#include <cstdlib>

#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;

TEST(HttpSharedClients, OneClientPerCombinationBuiltOnce) {
  auto redirecting = shared_http_client(true, false);
  EXPECT_EQ(redirecting, shared_http_client(true, false));
  EXPECT_TRUE(redirecting->config().follow_redirects);
  EXPECT_TRUE(redirecting->config().use_system_proxy);
  auto plain = shared_http_client(false, false);
  EXPECT_FALSE(plain->config().follow_redirects);
  EXPECT_TRUE(plain->config().use_system_proxy);
  auto direct = shared_http_client(true, true);
  EXPECT_TRUE(direct->config().follow_redirects);
  EXPECT_FALSE(direct->config().use_system_proxy);
}

// Points the environment's proxy setting at a loopback server for one test.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& proxy) { ::setenv("http_proxy", proxy.c_str(), 1); }
  ~ProxyEnvironment() { ::unsetenv("http_proxy"); }
};

TEST(HttpSharedClients, OnlyTheDirectClientIgnoresTheSystemProxy) {
  LoopbackHttpServer origin([](const RecordedRequest&) { return reply(200, {}, "origin"); });
  LoopbackHttpServer proxy([](const RecordedRequest&) { return reply(200, {}, "proxy"); });
  ProxyEnvironment environment(proxy.url(""));

  auto proxied = fetch_blocking(*shared_http_client(true, false), {"GET", origin.url("/a")}, kSendBodyLimit);
  EXPECT_EQ(proxied.body, "proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, origin.url("/a"));

  auto direct = fetch_blocking(*shared_http_client(true, true), {"GET", origin.url("/b")}, kSendBodyLimit);
  EXPECT_EQ(direct.body, "origin");
  EXPECT_EQ(origin.requests().size(), 1u);
  EXPECT_EQ(proxy.requests().size(), 1u);
}

}  // namespace
}  // namespace korvesta::net
