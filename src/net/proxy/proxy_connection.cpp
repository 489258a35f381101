#include "net/proxy/proxy_connection.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/redact.hpp"

namespace korvesta::net {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using asio::awaitable;
using boost::system::error_code;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The interim answer to a client that waits before it sends its body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Non-blocking mode once per socket: setting it is a system call even when it changes nothing.
void make_non_blocking(tcp::socket& socket, error_code& error) {
  if (!socket.non_blocking()) socket.non_blocking(true, error);
}

ProxyReadFailure failure_of(const error_code& error) {
  if (error == asio::error::timed_out) return ProxyReadFailure::TimedOut;
  if (error == asio::error::eof) return ProxyReadFailure::Closed;
  return ProxyReadFailure::Failed;
}

}  // namespace

awaitable<std::optional<ProxyRequest>> read_proxy_request(tcp::socket& socket, std::chrono::milliseconds read_limit) {
  ProxyRequestReader reader;
  std::array<char, kProxyReadSize> area;  // only the bytes each read delivers are looked at
  while (reader.state() == ProxyRequestReader::State::Reading) {
    auto [error, count] = co_await read_some_within(socket, asio::buffer(area.data(), reader.read_size()), read_limit);
    if (error || count == 0) {
      reader.fail(error ? failure_of(error) : ProxyReadFailure::Closed);
    } else {
      reader.feed(std::string_view(area.data(), count));
    }
    // A failed write shows in the next read.
    if (reader.take_continue()) co_await write_all(socket, kContinue);
  }
  if (reader.state() == ProxyRequestReader::State::Complete) co_return reader.take_request();
  if (reader.state() == ProxyRequestReader::State::Rejected) {
    const ProxyRejection& rejection = reader.rejection();
    co_await write_plain_response(socket, rejection.status, rejection.reason, rejection.body);
  }
  co_return std::nullopt;
}

awaitable<void> write_plain_response(tcp::socket& socket, std::uint16_t status, std::string_view reason,
                                     std::string_view body) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + sanitize_header_value(reason) +
                       "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n";
  answer.append(body);
  co_await write_all(socket, answer);
}

awaitable<bool> write_all(tcp::socket& socket, std::string_view bytes) {
  co_return co_await write_all(socket, bytes, std::string_view());
}

awaitable<bool> write_all(tcp::socket& socket, std::string_view head, std::string_view body) {
  // Straight into the socket while it takes the bytes; waiting only when it is full saves a
  // trip through the scheduler per write. Head and body go out in one gathered write, so a
  // small answer is one segment and is not held back behind the head's acknowledgement.
  error_code error;
  make_non_blocking(socket, error);
  while (!error && (!head.empty() || !body.empty())) {
    const std::array<asio::const_buffer, 2> parts{asio::buffer(head), asio::buffer(body)};
    std::size_t written = socket.write_some(parts, error);
    if (error == asio::error::would_block || error == asio::error::try_again) {
      error.clear();
      auto [wait_error] = co_await socket.async_wait(tcp::socket::wait_write, kTuple);
      error = wait_error;
      continue;
    }
    const std::size_t from_head = std::min(written, head.size());
    head.remove_prefix(from_head);
    body.remove_prefix(written - from_head);
  }
  co_return !error;
}

void abort_connection(tcp::socket& socket) {
  error_code ignored;
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
}

}  // namespace korvesta::net
