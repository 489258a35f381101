#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace korvesta {

struct MockRules;

// Told of every matched request: the rule's id and its hit count after this hit. Called on
// the thread that serves the connection (the mock service's loop), before the answer leaves.
using MockHitCallback = std::function<void(const std::string& rule_id, std::uint64_t hit_count)>;

// How long a connection may take to send its request line before it is closed without an
// answer.
inline constexpr std::chrono::milliseconds kMockReadTimeout{5000};
// After the answer, how long the mock reads and drops what the client still sends before it
// closes (closing on unread bytes would reset the connection under the answer).
inline constexpr std::chrono::milliseconds kMockLinger{2000};

struct MockServerOptions {
  std::chrono::milliseconds read_timeout = kMockReadTimeout;  // tests shorten them
  std::chrono::milliseconds linger = kMockLinger;
};

namespace net {

// One connection: its request line, the first matching rule (hit counted and reported before
// its delay), one answer, close.
boost::asio::awaitable<void> handle_mock_connection(boost::asio::ip::tcp::socket socket,
                                                    std::shared_ptr<MockRules> rules,
                                                    std::shared_ptr<const MockHitCallback> on_hit,
                                                    MockServerOptions options);

}  // namespace net
}  // namespace korvesta
