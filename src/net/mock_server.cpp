#include "net/mock_server.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "net/mock_answer.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Bytes of the one read a connection gets; a longer request is seen only in part.
constexpr std::size_t kMockReadBytes = 8192;
// Longest wait a rule's delay may cause.
constexpr std::chrono::milliseconds kMockMaxDelay{30000};

// The one read, ended early by the read timeout. A request that is already there is taken
// at once, without a timer or a wait on the runtime. The socket's strand runs both handlers;
// a timer that fired as the read completed finds `read_done` set and leaves the socket alone.
asio::awaitable<std::size_t> read_once(asio::ip::tcp::socket& socket,
                                       std::array<char, kMockReadBytes>& buffer,
                                       std::chrono::milliseconds timeout) {
  boost::system::error_code now;
  socket.non_blocking(true, now);
  const std::size_t ready = now ? 0 : socket.read_some(asio::buffer(buffer), now);
  if (now != asio::error::would_block) co_return now ? 0 : ready;

  auto read_done = std::make_shared<bool>(false);
  asio::steady_timer timer(socket.get_executor());
  timer.expires_after(timeout);
  timer.async_wait([&socket, read_done](const boost::system::error_code& error) {
    if (!error && !*read_done) socket.cancel();
  });
  auto [error, read] = co_await socket.async_read_some(asio::buffer(buffer), kNoThrow);
  *read_done = true;
  timer.cancel();
  co_return error ? 0 : read;
}

// Writes the whole answer: at once when the socket takes it, the rest asynchronously. A
// failure is ignored; the caller closes the socket either way.
asio::awaitable<void> send_answer(asio::ip::tcp::socket& socket, std::string_view head,
                                  std::string_view body) {
  const std::array buffers{asio::buffer(head), asio::buffer(body)};
  boost::system::error_code error;
  const std::size_t written = asio::write(socket, buffers, error);
  if (error != asio::error::would_block) co_return;
  const std::string rest = (std::string(head) + std::string(body)).substr(written);
  co_await asio::async_write(socket, asio::buffer(rest), kNoThrow);
}

}  // namespace

asio::awaitable<void> handle_mock_connection(asio::ip::tcp::socket socket, std::shared_ptr<MockRules> rules,
                                             std::shared_ptr<const MockHitCallback> on_hit,
                                             MockServerOptions options) {
  std::array<char, kMockReadBytes> buffer{};
  const std::size_t read = co_await read_once(socket, buffer, options.read_timeout);
  if (read == 0) co_return;  // silent, failed or closed: no answer

  const auto request = parse_mock_request(std::string_view(buffer.data(), read));
  const auto rule = take_mock_hit(*rules, request);
  if (!rule) {
    const std::string answer =
        request.is_preflight() ? std::string(kMockPreflightAnswer) : mock_not_found_answer(request);
    co_await send_answer(socket, answer, {});
    co_return;
  }

  // The event reaches the interface before the delay and the answer.
  if (on_hit && *on_hit) (*on_hit)(rule->id, rule->hit_count);
  if (rule->delay_ms > 0) {
    const auto capped =
        std::min<std::uint64_t>(rule->delay_ms, static_cast<std::uint64_t>(kMockMaxDelay.count()));
    asio::steady_timer delay(socket.get_executor());
    delay.expires_after(std::chrono::milliseconds(capped));
    co_await delay.async_wait(kNoThrow);
  }
  // Head and body leave in one gathered write.
  co_await send_answer(socket, mock_response_head(*rule), rule->body);
}

}  // namespace korvesta::net
