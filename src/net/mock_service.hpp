#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/traffic.hpp"
#include "net/mock_server.hpp"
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
  MockService(const MockService&) = delete;
  MockService& operator=(const MockService&) = delete;

  std::vector<MockRule> rules() const {
    std::lock_guard lock(rules_->mutex);
    return rules_->list;
  }

  // Stops a running server, binds 127.0.0.1:port (0: the system chooses) and serves the rules,
  // telling `on_hit` of every match. Throws KorvestaError SERVER_ERROR
  // "mock bind 127.0.0.1:{port} failed: {e}", leaving the service stopped.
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
  std::shared_ptr<MockRules> rules_;
  ServerSlot server_;
};

}  // namespace korvesta
