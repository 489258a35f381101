#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "util/watch_signal.hpp"

namespace korvesta::net {

// How long opening a stream session may take, from the request to the server's answer (SSE:
// the response head; WebSocket: the end of the opening handshake).
inline constexpr std::chrono::seconds kStreamConnectDeadline{30};

// Why a connect failed when the exit sequence aborted it.
inline constexpr std::string_view kConnectAbortedText = "cancelled: the application is closing";

// Runs `open` until it ends, the deadline passes or `aborted` turns true, whichever comes
// first; the other two are then cancelled. What `open` throws ends the wait at once and is
// thrown on; the deadline and the abort call `fail` (which throws) with their description.
template <typename T, typename Fail>
boost::asio::awaitable<T> within_connect_deadline(boost::asio::awaitable<T> open, WatchReceiver& aborted,
                                                  Fail fail) {
  using namespace boost::asio::experimental::awaitable_operators;
  // A failure counts as an end too: Asio's || waits for the first to succeed. (A struct, as
  // || would merge a variant into its own.)
  struct Ended {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto caught = [](boost::asio::awaitable<T> op) -> boost::asio::awaitable<Ended> {
    try {
      T value = co_await std::move(op);
      co_return Ended{std::move(value), nullptr};
    } catch (...) {
      co_return Ended{std::nullopt, std::current_exception()};
    }
  };
  boost::asio::steady_timer deadline(co_await boost::asio::this_coro::executor, kStreamConnectDeadline);
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto race = caught(std::move(open)) || deadline.async_wait(boost::asio::use_awaitable) ||
              aborted.async_wait_for(true, boost::asio::use_awaitable);
  auto first = co_await std::move(race);
  if (first.index() == 1)
    fail("no answer from the server within " + std::to_string(kStreamConnectDeadline.count()) + " s");
  if (first.index() == 2) fail(std::string(kConnectAbortedText));
  auto& ended = std::get<0>(first);
  if (ended.error) std::rethrow_exception(ended.error);
  co_return std::move(*ended.value);
}

}  // namespace korvesta::net
