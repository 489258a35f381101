#include "net/mock/mock_server.hpp"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "net/mock/mock_answer.hpp"
#include "net/socket_steps.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Bytes a request line may take; a longer one is seen only in part.
constexpr std::size_t kMockReadBytes = 8192;
// Longest wait a rule's delay may cause.
constexpr std::chrono::milliseconds kMockMaxDelay{30000};

using ReadBuffer = std::array<char, kMockReadBytes>;

// The serving thread's buffer for a request that is already there, so the common case keeps
// 8 KiB out of every connection's frame. It is parsed before the connection waits on
// anything, so connections on one thread never see each other's bytes.
ReadBuffer& ready_buffer() {
  thread_local ReadBuffer buffer;
  return buffer;
}

// Bytes already there, read without a wait and without switching the socket to non-blocking
// mode (that costs a system call per connection). None when nothing has arrived yet; 0 when
// the peer closed or the read failed.
std::optional<std::size_t> read_ready(asio::ip::tcp::socket& socket, ReadBuffer& buffer) {
  for (;;) {
    const ssize_t got = ::recv(socket.native_handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    return 0;
  }
}

// Whether the `fresh` bytes just added at the end of `bytes` end the request line: a line
// feed ends it, and so does the limit.
bool line_ended(std::string_view bytes, std::size_t fresh) {
  return bytes.size() == kMockReadBytes ||
         std::memchr(bytes.data() + bytes.size() - fresh, '\n', fresh) != nullptr;
}

// Set by the deadline's timer, read by the reads it bounds.
struct ReadDeadline {
  bool reading = true;
  bool passed = false;
};

// The request line, read until its line feed, the limit or the peer's end of sending, all
// within the read timeout; none when the peer stayed silent, failed, closed before sending
// anything or did not finish the line in time. A request that is already there is taken at
// once, without a timer or a wait on the runtime. The socket's executor runs the timer and
// the reads one at a time; a timer that fired as the last read completed finds `reading`
// cleared and leaves the socket alone.
asio::awaitable<std::optional<MockRequestLine>> read_request(asio::ip::tcp::socket& socket,
                                                             std::chrono::milliseconds timeout) {
  auto& ready = ready_buffer();
  const auto first = read_ready(socket, ready);
  if (first && *first == 0) co_return std::nullopt;
  if (first && line_ended(std::string_view(ready.data(), *first), *first)) {
    co_return parse_mock_request(std::string_view(ready.data(), *first));
  }

  // The line is still on its way: its pieces are gathered under one deadline.
  const auto buffer = std::make_unique<ReadBuffer>();
  std::size_t filled = first.value_or(0);
  std::memcpy(buffer->data(), ready.data(), filled);
  auto deadline = std::make_shared<ReadDeadline>();
  asio::steady_timer timer(socket.get_executor());
  timer.expires_after(timeout);
  timer.async_wait([&socket, deadline](const boost::system::error_code& error) {
    if (error || !deadline->reading) return;
    deadline->passed = true;
    socket.cancel();
  });
  bool whole = false;
  for (;;) {
    auto [error, read] = co_await socket.async_read_some(
        asio::buffer(buffer->data() + filled, kMockReadBytes - filled), kNoThrow);
    if (deadline->passed) break;
    if (error == asio::error::eof) {
      whole = filled > 0;  // the peer sent all it will: that is the line
      break;
    }
    if (error) break;
    filled += read;
    if (line_ended(std::string_view(buffer->data(), filled), read)) {
      whole = true;
      break;
    }
  }
  deadline->reading = false;
  timer.cancel();
  if (!whole) co_return std::nullopt;
  co_return parse_mock_request(std::string_view(buffer->data(), filled));
}

// Writes the whole answer: at once when the socket takes it (one gathered send, no mode
// switch), the rest asynchronously. A failure is ignored; the caller closes the socket either
// way.
asio::awaitable<void> send_answer(asio::ip::tcp::socket& socket, std::string_view head,
                                  std::string_view body) {
  std::array<iovec, 2> parts{iovec{const_cast<char*>(head.data()), head.size()},
                             iovec{const_cast<char*>(body.data()), body.size()}};
  msghdr message{};
  message.msg_iov = parts.data();
  message.msg_iovlen = body.empty() ? 1 : 2;
  ssize_t sent = -1;
  do {
    sent = ::sendmsg(socket.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) co_return;
  const std::size_t written = sent < 0 ? 0 : static_cast<std::size_t>(sent);
  if (written == head.size() + body.size()) co_return;
  const std::string rest = (std::string(head) + std::string(body)).substr(written);
  co_await asio::async_write(socket, asio::buffer(rest), kNoThrow);
}

asio::awaitable<void> answer_request(asio::ip::tcp::socket& socket, const MockRequestLine& request,
                                     MockRules& rules, const MockHitCallback* on_hit) {
  const auto hit = take_mock_answer(rules, request);
  if (!hit && request.is_preflight()) {
    co_await send_answer(socket, kMockPreflightAnswer, {});
    co_return;
  }
  if (!hit) {
    const std::string answer = mock_not_found_answer(request);
    co_await send_answer(socket, answer, {});
    co_return;
  }

  // The event reaches the interface before the delay and the answer.
  if (on_hit != nullptr && *on_hit) (*on_hit)(hit->rule_id, hit->hit_count);
  if (hit->delay_ms > 0) {
    const auto capped =
        std::min<std::uint64_t>(hit->delay_ms, static_cast<std::uint64_t>(kMockMaxDelay.count()));
    asio::steady_timer delay(socket.get_executor());
    delay.expires_after(std::chrono::milliseconds(capped));
    co_await delay.async_wait(kNoThrow);
  }
  // Head and body leave in one gathered write.
  co_await send_answer(socket, hit->head, hit->body);
}

}  // namespace

asio::awaitable<void> handle_mock_connection(asio::ip::tcp::socket socket, std::shared_ptr<MockRules> rules,
                                             std::shared_ptr<const MockHitCallback> on_hit,
                                             MockServerOptions options) {
  const auto request = co_await read_request(socket, options.read_timeout);
  if (!request) co_return;  // silent, failed, closed or too slow: no answer
  co_await answer_request(socket, *request, *rules, on_hit.get());
  // What the client sent beyond the request line is drained, so the close does not reset the
  // connection under the answer.
  co_await finish_connection(socket, options.linger);
}

}  // namespace korvesta::net
