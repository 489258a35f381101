#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "net/http/http_client.hpp"
#include "net/http/http_engine.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;

// Threads running the context, as the application's runtime pool does.
constexpr int kPoolThreads = 4;

// An engine on the caller's own context, run by the test thread and a pool.
struct EngineHere {
  asio::io_context context;
  HttpEngine engine{context};
  HttpClient client{engine, {}};

  template <typename T>
  T run(asio::awaitable<T> work, int threads) {
    context.restart();
    auto result = asio::co_spawn(context, std::move(work), asio::use_future);
    const auto drive = [&] {
      while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) context.run_one();
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(drive);
    drive();
    context.stop();  // wakes the pool threads blocked in run_one
    for (auto& thread : pool) thread.join();
    return result.get();
  }
};

// Twenty plain exchanges, a redirect to a large body, the same body streamed, a refusal.
asio::awaitable<std::string> exercise(const HttpClient& client, const LoopbackHttpServer& server,
                                      const std::string& big) {
  std::string seen;
  for (int i = 0; i < 20; ++i) {
    PreparedHttpRequest request{"GET", server.url("/" + std::to_string(i))};
    HttpResponse response = co_await client.fetch(std::move(request), kSendBodyLimit);
    seen += response.body + ",";
  }
  PreparedHttpRequest redirected{"GET", server.url("/hop")};
  HttpResponse response = co_await client.fetch(std::move(redirected), kSendBodyLimit);
  seen += response.head.final_url == server.url("/big") && response.body == big ? "big," : "wrong,";
  PreparedHttpRequest streamed{"GET", server.url("/big")};
  HttpStream stream = co_await client.open(std::move(streamed));
  std::size_t streamed_bytes = 0;
  while (auto chunk = co_await stream.next_chunk()) streamed_bytes += chunk->size();
  seen += std::to_string(streamed_bytes) + ",";
  PreparedHttpRequest refused{"GET", "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/"};
  auto [failure, nothing] =
      co_await client.async_fetch(std::move(refused), kSendBodyLimit, asio::as_tuple(asio::use_awaitable));
  seen += failure ? "refused" : "answered";
  co_return seen;
}

TEST(HttpEngineOnCallersContext, ExchangesRedirectsStreamsAndFailures) {
  const std::string big(3 * 1024 * 1024, 'x');
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.target == "/hop") return reply(307, {{"Location", "/big"}});
    if (r.target == "/big") return reply(200, {}, big);
    return reply(200, {}, "n:" + r.target);
  });
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "n:/" + std::to_string(i) + ",";
  EngineHere here;
  EXPECT_EQ(here.run(exercise(here.client, server, big), kPoolThreads),
            expected + "big," + std::to_string(big.size()) + ",refused");
  EXPECT_EQ(server.connections(), 1u) << "one keep-alive connection for every exchange";
}

}  // namespace
}  // namespace korvesta::net
