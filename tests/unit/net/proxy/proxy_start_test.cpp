// Starting, restarting and stopping the capture proxy, and the proxy_start command.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "error/korvesta_error.hpp"
#include "support/loopback_client.hpp"
#include "support/loopback_http_server.hpp"
#include "support/raw_script.hpp"
#include "support/running_proxy.hpp"

namespace korvesta::net {
namespace {

using namespace std::chrono_literals;

ProxyStatus start_on(Runtime& runtime, ProxyService& service, std::uint16_t port, ProxyTuning tuning = {}) {
  auto started = boost::asio::co_spawn(runtime.executor(), start_proxy(service, port, nullptr, std::move(tuning)),
                                       boost::asio::use_future);
  return started.get();
}

bool refused_within(std::uint16_t port, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!test::LoopbackClient(port).connected()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

const std::string kMalformed =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 28\r\n"
    "Connection: close\r\n\r\nMalformed HTTP request line.";

TEST(ProxyStart, StatusStartRestartAndStop) {
  Runtime runtime(2);
  ProxyService service;
  EXPECT_EQ(service.status(), (ProxyStatus{false, 8899, 0}));

  const ProxyStatus first = start_on(runtime, service, 0);
  EXPECT_TRUE(first.running);
  EXPECT_NE(first.port, 0) << "port 0 reports the port the system chose";
  EXPECT_EQ(test::exchange(first.port, "x\r\n\r\n"), kMalformed);

  ProxyTrafficEntry kept;
  kept.id = "kept";
  service.shared_entries()->push(kept);
  const ProxyStatus second = start_on(runtime, service, 0);
  EXPECT_NE(second.port, first.port);
  EXPECT_EQ(second.captured_count, 1u) << "entries survive a restart";
  EXPECT_TRUE(refused_within(first.port, 5s)) << "the old listener closes";
  EXPECT_EQ(test::exchange(second.port, "x\r\n\r\n"), kMalformed);

  const ProxyStatus same = start_on(runtime, service, second.port);
  EXPECT_EQ(same.port, second.port) << "a restart on the same port waits for the old listener";

  service.stop();
  EXPECT_EQ(service.status(), (ProxyStatus{false, 8899, 1}));
  EXPECT_TRUE(refused_within(second.port, 5s));
  runtime.shutdown(2s);
}

TEST(ProxyStart, ABindFailureLeavesTheProxyStopped) {
  Runtime runtime(2);
  ProxyService service;
  test::LoopbackHttpServer occupant([](const test::RecordedRequest&) { return test::reply(200); });
  start_on(runtime, service, 0);
  try {
    start_on(runtime, service, occupant.port());
    FAIL() << "the bind should fail";
  } catch (const KorvestaError& error) {
    EXPECT_EQ(error.code(), "SERVER_ERROR");
    EXPECT_EQ(error.text(), "proxy bind 127.0.0.1:" + std::to_string(occupant.port()) +
                                  " failed: " + os_error_text(EADDRINUSE));
  }
  EXPECT_FALSE(service.status().running);
  runtime.shutdown(2s);
}

// Child process: a proxy whose descriptors run out. After a thousand failed accepts it gets
// them back and must still be running and answer the waiting client.
constexpr int kAcceptErrors = 1000;

[[noreturn]] void run_starved_proxy(int report_fd) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ::setrlimit(RLIMIT_NOFILE, &limit);

  Runtime runtime(2);
  ProxyService service;
  std::vector<int> hoard;
  std::atomic<int> errors{0};
  ProxyTuning tuning = test::quick_proxy_tuning();
  tuning.accept.accept_error_pause = 1ms;
  tuning.accept.on_accept_error = [&](const boost::system::error_code& error) {
    if (error.value() != EMFILE) return;
    if (errors.fetch_add(1) + 1 == kAcceptErrors) {
      for (int fd : hoard) ::close(fd);
      hoard.clear();
    }
  };
  const std::uint16_t port = start_on(runtime, service, 0, std::move(tuning)).port;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hoard.push_back(fd);
  ::write(report_fd, &port, sizeof port);
  // The client's answer shows the proxy served it; the status must still say running.
  for (int i = 0; i < 600 && errors.load() < kAcceptErrors; ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(500ms);
  ::_exit(errors.load() >= kAcceptErrors && service.status().running ? 0 : 1);
}

TEST(ProxyStart, AThousandAcceptErrorsDoNotStopTheProxy) {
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
    run_starved_proxy(pipe_fds[1]);
  }
  ::close(pipe_fds[1]);
  std::uint16_t port = 0;
  pollfd watch{pipe_fds[0], POLLIN, 0};
  const bool reported = ::poll(&watch, 1, 10000) == 1 && ::read(pipe_fds[0], &port, sizeof port) == sizeof port;
  ::close(pipe_fds[0]);
  std::string answer;
  if (reported) answer = test::exchange(port, "x\r\n\r\n", 40s);

  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 800 && ended == 0; ++i) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(50ms);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(reported);
  EXPECT_EQ(answer, kMalformed);
  ASSERT_NE(ended, 0) << "the proxy process did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace korvesta::net
