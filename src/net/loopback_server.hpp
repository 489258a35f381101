#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "util/server_handle.hpp"

// The accept side shared by the local servers (mock server, capture proxy): a listener on
// 127.0.0.1 only, one coroutine per accepted connection, stopped by its ServerHandle.
//
//   auto listener = co_await LoopbackListener::bind("mock", port);    // throws SERVER_ERROR
//   std::uint16_t bound = listener.port();
//   ServerHandle handle = std::move(listener).serve(
//       [](boost::asio::ip::tcp::socket socket) -> boost::asio::awaitable<void> { … });
//   slot.record(std::move(handle));   // ServerSlot::stop() (or dropping the handle) ends the loop
namespace korvesta::net {

// After stop, how long a new bind to the same port waits for the old listener to close.
inline constexpr std::chrono::milliseconds kRebindWait{2000};
// How often that wait looks again.
inline constexpr std::chrono::milliseconds kRebindPoll{10};
// Pause after a transient accept error (out of descriptors or buffers, a peer that reset).
inline constexpr std::chrono::milliseconds kAcceptErrorPause{20};
// Connections taken at once after each wait for the listener.
inline constexpr std::size_t kAcceptBurst = 32;
// Connections the kernel queues before they are accepted.
inline constexpr int kListenBacklog = 1024;

// One accepted connection. Its socket runs on a strand of its own (or on one of the given
// connection executors, or on the listener's single-thread loop, each of which runs one handler
// at a time), so timers and the socket's own operations may be combined without further
// locking. An exception ends only that connection.
using ConnectionHandler = std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)>;

struct LoopbackOptions {
  std::chrono::milliseconds accept_error_pause = kAcceptErrorPause;
  // Where accepted connections run, one after the other in turn, each executor running one
  // handler at a time (a one-thread loop); none: each on a strand of the listener's.
  std::vector<boost::asio::any_io_executor> connection_executors;
  // Told of each transient accept error before the pause (on the loop's strand).
  std::function<void(const boost::system::error_code&)> on_accept_error;
  // False when the listener's executor runs on one thread only: connections then run on it
  // directly, sparing a strand (and its allocations) per connection.
  bool strand_per_connection = true;
};

// Accept errors after which the loop goes on: the failure belongs to one connection or to a
// shortage that passes, not to the listener.
bool is_transient_accept_error(const boost::system::error_code& error);

// A bound, listening socket on 127.0.0.1 whose accept loop has not started yet.
class LoopbackListener {
 public:
  // Binds 127.0.0.1:port (0 lets the system choose). When a listener of this process that was
  // told to stop still holds the port, waits for it to close, at most kRebindWait. Throws
  // KorvestaError SERVER_ERROR "{name} bind 127.0.0.1:{port} failed: {system error text}".
  static boost::asio::awaitable<LoopbackListener> bind(std::string_view name, std::uint16_t port);

  // The bound port (the requested one when the local address cannot be read).
  std::uint16_t port() const;

  // Starts the accept loop on the executor the listener was bound on; each connection runs
  // `handler` as a task of its own. The loop ends, closing the listener, when the handle's
  // signal turns true, when its sender is gone, or on an accept error that is not transient.
  // Connections already accepted run to their end.
  ServerHandle serve(ConnectionHandler handler, LoopbackOptions options = {}) &&;

  struct State;
  explicit LoopbackListener(std::shared_ptr<State> state);
  LoopbackListener(LoopbackListener&&) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) noexcept;
  ~LoopbackListener();

 private:
  std::shared_ptr<State> state_;
};

}  // namespace korvesta::net
