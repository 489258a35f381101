#include "net/socket_steps.hpp"

#include <array>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace korvesta::net {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using asio::awaitable;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// Bytes read and dropped per read while lingering.
constexpr std::size_t kLingerReadSize = 4096;
// Bytes dropped in all while lingering before the socket closes anyway.
constexpr std::size_t kLingerDropLimit = 1024 * 1024;

}  // namespace

awaitable<std::pair<error_code, std::size_t>> read_some_within(tcp::socket& socket,
                                                               asio::mutable_buffer buffer,
                                                               std::chrono::milliseconds limit) {
  // Bytes that are there already are taken at once, without arming a timer. Non-blocking mode
  // is set once per socket: setting it is a system call even when it changes nothing.
  error_code error;
  if (!socket.non_blocking()) socket.non_blocking(true, error);
  const std::size_t ready = error ? 0 : socket.read_some(buffer, error);
  if (error != asio::error::would_block && error != asio::error::try_again) co_return std::pair{error, ready};

  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto outcome = co_await (socket.async_read_some(buffer, kTuple) || timer.async_wait(kTuple));
  if (outcome.index() == 1) co_return std::pair{error_code(asio::error::timed_out), std::size_t{0}};
  auto [read_error, count] = std::get<0>(outcome);
  co_return std::pair{read_error, count};
}

awaitable<void> finish_connection(tcp::socket& socket, std::chrono::milliseconds linger) {
  error_code ignored;
  // Nothing unread: closing now cannot reset the connection under the answer, and the close
  // sends the end of the stream as a shutdown would.
  if (socket.available(ignored) == 0) {
    socket.close(ignored);
    co_return;
  }
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, kLingerReadSize> area{};
  std::size_t dropped = 0;
  const auto until = std::chrono::steady_clock::now() + linger;
  while (dropped < kLingerDropLimit) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    auto [error, count] = co_await read_some_within(socket, asio::buffer(area), left);
    if (error || count == 0) break;
    dropped += count;
  }
  socket.close(ignored);
}

}  // namespace korvesta::net
