#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "models/traffic.hpp"
#include "net/mock/mock_server.hpp"
#include "util/server_handle.hpp"

namespace korvesta {

// The port the status reports while no mock server runs.
inline constexpr std::uint16_t kMockDefaultPort = 9099;

// The rule list, shared with the running server so edits and hit counts are seen at once.
struct MockRules {
  mutable std::mutex mutex;
  std::vector<MockRule> list;
};

// The local mock server: its rules and its running server, if any.
class MockService {
 public:
  // The built-in rules, no server.
  MockService();
  // Stops a running server and its loop; connections still open are dropped.
  ~MockService();
  MockService(const MockService&) = delete;
  MockService& operator=(const MockService&) = delete;

  std::vector<MockRule> rules() const {
    std::lock_guard lock(rules_->mutex);
    return rules_->list;
  }

  // Stops a running server, binds 127.0.0.1:port (0: the system chooses) and serves the rules
  // on the service's own loop thread, telling `on_hit` of every match from that thread.
  // Throws KorvestaError SERVER_ERROR "mock bind 127.0.0.1:{port} failed: {e}", leaving the
  // service stopped.
  boost::asio::awaitable<MockServerStatus> start(std::uint16_t port, MockHitCallback on_hit,
                                                 MockServerOptions options = {});
  // Signals a running server to shut down; does not wait for it.
  void stop() { server_.stop(); }

  // Running flag and port (the default port while stopped) with a copy of the rules.
  MockServerStatus status() const;
  // Replaces the whole list, hit counts as sent; a running server uses it from its next request.
  MockServerStatus update_rules(std::vector<MockRule> rules);

  const std::shared_ptr<MockRules>& shared_rules() const { return rules_; }
  ServerSlot& server() { return server_; }
  const ServerSlot& server() const { return server_; }

 private:
  // One thread of its own: a connection's accept, read, answer and close run where its socket
  // became ready, with no wake-up of another thread between them.
  struct Loop {
    Loop();
    ~Loop();
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
    std::thread thread;
  };

  // The loop's executor; the loop starts on first use and lives as long as the service.
  boost::asio::any_io_executor loop_executor();

  std::shared_ptr<MockRules> rules_;
  ServerSlot server_;
  std::mutex loop_mutex_;
  std::unique_ptr<Loop> loop_;
};

}  // namespace korvesta
