#include "net/loopback_server.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "error/korvesta_error.hpp"
#include "lib/runtime.hpp"
#include "support/loopback_client.hpp"
#include "util/watch_signal.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Bound for any single wait in these tests; a hang fails instead of blocking the suite.
constexpr auto kPatience = 10s;

LoopbackListener bind_on(asio::any_io_executor executor, std::string_view name, std::uint16_t port) {
  auto bound = asio::co_spawn(
      executor,
      [name, port]() -> awaitable<std::optional<LoopbackListener>> {
        co_return co_await LoopbackListener::bind(name, port);
      },
      asio::use_future);
  if (bound.wait_for(kPatience) != std::future_status::ready) throw std::runtime_error("bind never finished");
  return *bound.get();
}

// Writes a fixed text and closes: enough to see that a connection reached its handler.
ConnectionHandler replying(std::string text) {
  return [text](tcp::socket socket) -> awaitable<void> {
    co_await asio::async_write(socket, asio::buffer(text), asio::as_tuple(asio::use_awaitable));
  };
}

// Whether a connect to 127.0.0.1:port is refused, tried until `patience` runs out.
bool refused_within(std::uint16_t port, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!test::LoopbackClient(port).connected()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(LoopbackServer, ServesEachConnectionOnLoopbackOnlyAndReportsTheChosenPort) {
  Runtime runtime(2);
  auto listener = bind_on(runtime.executor(), "test", 0);
  const auto port = listener.port();
  ASSERT_NE(port, 0);
  auto handle = std::move(listener).serve(replying("hello"));
  EXPECT_EQ(handle.port, port);

  for (int i = 0; i < 3; ++i) EXPECT_EQ(test::exchange(port, ""), "hello");
  // Many connections queued at once are all taken, in bursts or one by one.
  std::vector<std::unique_ptr<test::LoopbackClient>> queued;
  for (int i = 0; i < 100; ++i) queued.push_back(std::make_unique<test::LoopbackClient>(port));
  for (auto& client : queued) EXPECT_EQ(client->read_to_end(), "hello");
  // Another loopback address of this machine reaches nothing: the listener is 127.0.0.1 only.
  EXPECT_FALSE(test::LoopbackClient(port, "127.0.0.2").connected());
}

TEST(LoopbackServer, StopClosesTheListenerWhileAcceptedConnectionsRunToTheirEnd) {
  Runtime runtime(2);
  auto [release, released] = make_watch(false);
  auto listener = bind_on(runtime.executor(), "test", 0);
  const auto port = listener.port();
  auto handle =
      std::move(listener).serve([released = released](tcp::socket socket) mutable -> awaitable<void> {
        WatchReceiver wait = released;  // the frame's own receiver outlives its wait
        co_await wait.async_wait_for(true, asio::as_tuple(asio::use_awaitable));
        co_await asio::async_write(socket, asio::buffer(std::string_view("late")),
                                   asio::as_tuple(asio::use_awaitable));
      });

  test::LoopbackClient held(port);
  ASSERT_TRUE(held.connected());
  std::this_thread::sleep_for(50ms);  // let the loop hand the connection over
  EXPECT_TRUE(handle.shutdown.send(true));
  EXPECT_TRUE(refused_within(port, kPatience));
  release.send(true);
  EXPECT_EQ(held.read_to_end(), "late");
}

TEST(LoopbackServer, DroppingTheSenderEndsTheLoopToo) {
  Runtime runtime(2);
  auto listener = bind_on(runtime.executor(), "test", 0);
  const auto port = listener.port();
  { auto dropped = std::move(listener).serve(replying("x")); }
  EXPECT_TRUE(refused_within(port, kPatience));
}

TEST(LoopbackServer, AListenerNeverServedFreesItsPort) {
  Runtime runtime(2);
  std::uint16_t port = 0;
  { port = bind_on(runtime.executor(), "test", 0).port(); }
  auto again = bind_on(runtime.executor(), "test", port);
  EXPECT_EQ(again.port(), port);
}

TEST(LoopbackServer, ABindAfterStopWaitsForTheOldListenerToClose) {
  // The old server's loop runs on a context that is held busy, so its listener is still open
  // when the new bind comes; without the wait the bind fails with "address in use".
  asio::io_context old_context;
  auto guard = asio::make_work_guard(old_context);
  std::thread old_thread([&] { old_context.run(); });
  auto listener = bind_on(old_context.get_executor(), "test", 0);
  const auto port = listener.port();
  auto handle = std::move(listener).serve(replying("old"));
  ASSERT_EQ(test::exchange(port, ""), "old");

  asio::post(old_context, [] { std::this_thread::sleep_for(300ms); });
  handle.shutdown.send(true);

  Runtime runtime(2);
  auto restarted = bind_on(runtime.executor(), "test", port);
  auto new_handle = std::move(restarted).serve(replying("new"));
  EXPECT_EQ(new_handle.port, port);
  EXPECT_EQ(test::exchange(port, ""), "new");

  guard.reset();
  old_context.stop();
  old_thread.join();
}

TEST(LoopbackServer, ABindToAPortHeldElsewhereFailsAtOnceWithTheSystemsText) {
  Runtime runtime(2);
  test::ForeignListener foreign;
  try {
    bind_on(runtime.executor(), "mock", foreign.port());
    FAIL() << "bind succeeded on a port in use";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Server);
    EXPECT_EQ(error.text(), "mock bind 127.0.0.1:" + std::to_string(foreign.port()) +
                                " failed: Address already in use (os error 98)");
  }
}

TEST(LoopbackServer, AHandlerThatThrowsEndsOnlyItsOwnConnection) {
  Runtime runtime(2);
  auto listener = bind_on(runtime.executor(), "test", 0);
  const auto port = listener.port();
  std::atomic<int> calls{0};
  auto handle = std::move(listener).serve([&calls](tcp::socket socket) -> awaitable<void> {
    if (calls.fetch_add(1) == 0) throw std::runtime_error("first connection fails");
    co_await asio::async_write(socket, asio::buffer(std::string_view("ok")),
                               asio::as_tuple(asio::use_awaitable));
  });
  EXPECT_EQ(test::exchange(port, ""), "");
  EXPECT_EQ(test::exchange(port, ""), "ok");
}

TEST(LoopbackServer, TransientAcceptErrorsAreTheOnesThatPass) {
  const struct {
    int value;
    bool transient;
  } cases[] = {
      {ECONNABORTED, true}, {EMFILE, true}, {ENFILE, true}, {ENOBUFS, true}, {ENOMEM, true},
      {EPROTO, true},       {EPERM, true},  {EBADF, false}, {EINVAL, false}, {ENOTSOCK, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_transient_accept_error({c.value, boost::system::system_category()}), c.transient) << c.value;
  }
  EXPECT_FALSE(is_transient_accept_error(asio::error::operation_aborted));
}

// Child process: a server whose descriptors run out. It counts the failed accepts, gives the
// descriptors back after `kAcceptErrors` of them and must then still answer the waiting client.
constexpr int kAcceptErrors = 1000;

[[noreturn]] void run_descriptor_starved_server(int report_fd) {
  // A low limit keeps the hoard small; the hoard then takes every descriptor left.
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ::setrlimit(RLIMIT_NOFILE, &limit);

  Runtime runtime(2);
  std::vector<int> hoard;
  std::atomic<int> errors{0};
  std::promise<void> answered;
  LoopbackOptions options;
  options.accept_error_pause = 1ms;
  options.on_accept_error = [&](const boost::system::error_code& error) {
    if (error.value() != EMFILE) return;
    if (errors.fetch_add(1) + 1 == kAcceptErrors) {
      for (int fd : hoard) ::close(fd);
      hoard.clear();
    }
  };
  auto listener = bind_on(runtime.executor(), "test", 0);
  const std::uint16_t port = listener.port();
  auto handle = std::move(listener).serve(
      [&answered](tcp::socket socket) -> awaitable<void> {
        co_await asio::async_write(socket, asio::buffer(std::string_view("survived")),
                                   asio::as_tuple(asio::use_awaitable));
        answered.set_value();
      },
      options);
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hoard.push_back(fd);
  ::write(report_fd, &port, sizeof port);
  const bool served = answered.get_future().wait_for(30s) == std::future_status::ready;
  ::_exit(served && errors.load() >= kAcceptErrors ? 0 : 1);
}

TEST(LoopbackServer, AThousandAcceptErrorsFromALowDescriptorLimitDoNotStopTheServer) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers probe memory through a pipe of their own; with no descriptor left they
  // report every virtual call as a fault.
  GTEST_SKIP() << "needs a build without sanitizers";
#endif
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    run_descriptor_starved_server(pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  std::uint16_t port = 0;
  pollfd watch{pipe_fds[0], POLLIN, 0};
  const bool reported =
      ::poll(&watch, 1, 10000) == 1 && ::read(pipe_fds[0], &port, sizeof port) == sizeof port;
  ::close(pipe_fds[0]);

  std::string answer;
  if (reported) answer = test::exchange(port, "", 30s);

  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 400 && ended == 0; ++i) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(50ms);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(reported);
  EXPECT_EQ(answer, "survived");
  ASSERT_NE(ended, 0) << "the server process did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace korvesta::net
