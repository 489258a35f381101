#include <chrono>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include "net/http/http_client.hpp"
#include "support/loopback_http_server.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;
namespace asio = boost::asio;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::reply;
using test::ScriptedReply;

const HttpClient& client() {
  return *shared_http_client(true, false);
}

// Requests are built as named values before co_await: g++ 12 mishandles braced
// temporaries inside a co_await expression.

// Runs a coroutine to its end on a fresh io_context and returns its result.
template <typename T>
T run(asio::awaitable<T> work) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(work), asio::use_future);
  context.run();
  return result.get();
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(HttpStream, SlowReaderGetsTheWholeBodyWhileTheServerIsHeldBack) {
  constexpr std::size_t kSize = 8 * 1024 * 1024;
  std::string body(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) body[i] = static_cast<char>(i * 31 % 251);
  LoopbackHttpServer server([&](const RecordedRequest&) { return reply(200, {{"X-Kind", "bulk"}}, body); });

  struct Outcome {
    std::string received;
    std::size_t largest_chunk = 0;
    std::uint16_t status = 0;
  };
  Outcome outcome = run([&]() -> asio::awaitable<Outcome> {
    Outcome out;
    PreparedHttpRequest request{"GET", server.url()};
    HttpStream stream = co_await client().open(std::move(request));
    out.status = stream.head().status;
    co_await sleep_for(300ms);  // the server can only fill the buffers until the transfer pauses
    while (auto chunk = co_await stream.next_chunk()) {
      out.largest_chunk = std::max(out.largest_chunk, chunk->size());
      out.received += *chunk;
    }
    co_return out;
  }());
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.received.size(), kSize);
  EXPECT_TRUE(outcome.received == body);
  EXPECT_LT(outcome.largest_chunk, 1024 * 1024u) << "a paused transfer holds a bounded amount";
}

TEST(HttpStream, EncodedBodyArrivesDecodedThroughPauses) {
  constexpr std::size_t kSize = 4 * 1024 * 1024;
  std::string body(kSize, '\0');
  std::uint32_t seed = 7;
  for (char& c : body) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  const std::string wire = test::gzip_bytes(body);
  LoopbackHttpServer server([&](const RecordedRequest&) { return reply(200, {{"Content-Encoding", "gzip"}}, wire); });
  std::string received = run([&]() -> asio::awaitable<std::string> {
    std::string out;
    PreparedHttpRequest request{"GET", server.url()};
    HttpStream stream = co_await client().open(std::move(request));
    co_await sleep_for(200ms);  // the transfer pauses with the decoded buffer full
    while (auto chunk = co_await stream.next_chunk()) out += *chunk;
    co_return out;
  }());
  EXPECT_EQ(received.size(), kSize);
  EXPECT_TRUE(received == body);
}

TEST(HttpStream, ReadErrorsAndCancelledReads) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    if (r.target == "/cut")
      return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}}, true};
    return ScriptedReply{{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}, {"rest", 5000ms}}};
  });

  std::string error = run([&]() -> asio::awaitable<std::string> {
    PreparedHttpRequest request{"GET", server.url("/cut")};
    HttpStream stream = co_await client().open(std::move(request));
    std::string text;
    try {
      while (co_await stream.next_chunk()) {
      }
    } catch (const HttpTransferError& e) {
      text = e.stage() == HttpFailureStage::ReadingBody ? e.text() : "wrong stage";
    }
    co_return text;
  }());
  EXPECT_FALSE(error.empty());

  // A stop signal racing the next read wins, and the stream then goes away cleanly.
  bool stopped = run([&]() -> asio::awaitable<bool> {
    PreparedHttpRequest request{"GET", server.url("/stall")};
    HttpStream stream = co_await client().open(std::move(request));
    EXPECT_EQ(*(co_await stream.next_chunk()), "abc");
    auto first = co_await (stream.next_chunk() || sleep_for(200ms));
    co_return first.index() == 1;
  }());
  EXPECT_TRUE(stopped);

  // The pool is still healthy afterwards.
  LoopbackHttpServer plain([](const RecordedRequest&) { return reply(200, {}, "fine"); });
  EXPECT_EQ(fetch_blocking(client(), {"GET", plain.url()}, kSendBodyLimit).body, "fine");
}

TEST(HttpStream, OpenFailsBeforeTheHeadAndEmptyBodiesEndAtOnce) {
  bool refused = run([]() -> asio::awaitable<bool> {
    try {
      PreparedHttpRequest request{"GET", "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/"};
      co_await client().open(std::move(request));
    } catch (const HttpTransferError& e) {
      co_return e.stage() == HttpFailureStage::Sending;
    }
    co_return false;
  }());
  EXPECT_TRUE(refused);

  LoopbackHttpServer server([](const RecordedRequest&) { return reply(204); });
  bool ended = run([&]() -> asio::awaitable<bool> {
    PreparedHttpRequest request{"GET", server.url()};
    HttpStream stream = co_await client().open(std::move(request));
    co_return stream.head().status == 204 && !(co_await stream.next_chunk());
  }());
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace korvesta::net
