#include "net/proxy/proxy_tunnel.hpp"

#include <array>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include "net/proxy/connect_guard.hpp"
#include "net/proxy/proxy_connection.hpp"
#include "net/proxy/proxy_rules.hpp"
#include "net/proxy/proxy_text.hpp"
#include "net/redact.hpp"
#include "util/random_uuid.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using asio::awaitable;
using boost::system::error_code;

namespace {

using proxy_text::saturating_add;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";
// Buffers a tunnel direction copies before it yields to the other tasks of its thread.
constexpr unsigned kTurnsBeforeYield = 32;

struct ConnectOutcome {
  error_code error;
  bool own_address = false;  // an address was the proxy's own listener, never connected to
};

// Resolves the target and tries its addresses in turn, except the proxy's own.
awaitable<ConnectOutcome> connect_to(tcp::socket& upstream, const ConnectTarget& target,
                                     std::uint16_t own_port) {
  tcp::resolver resolver(co_await asio::this_coro::executor);
  auto [resolve_error, resolved] =
      co_await resolver.async_resolve(target.host, std::to_string(target.port), kTuple);
  if (resolve_error) co_return ConnectOutcome{resolve_error};
  std::vector<tcp::endpoint> endpoints;
  bool own_address = false;
  for (const auto& entry : resolved) {
    const tcp::endpoint endpoint = entry.endpoint();
    if (reaches_own_listener(endpoint.data(), endpoint.size(), own_port)) {
      own_address = true;
    } else {
      endpoints.push_back(endpoint);
    }
  }
  if (endpoints.empty()) co_return ConnectOutcome{asio::error::connection_refused, own_address};
  auto [connect_error, endpoint] = co_await asio::async_connect(upstream, endpoints, kTuple);
  co_return ConnectOutcome{connect_error, own_address};
}

// Waits until the socket can be read or written; throws when the wait fails or is cancelled.
awaitable<void> wait(tcp::socket& socket, tcp::socket::wait_type type) {
  auto [error] = co_await socket.async_wait(type, kTuple);
  if (error) throw boost::system::system_error(error);
}

// Goes to the back of its executor's queue, so the other tasks there get their turn.
awaitable<void> let_others_run() {
  const auto executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
}

// Copies one direction until its end of stream, then ends the other side's sending half.
// Counts every byte written on; throws at the first read or write error. Reads and writes go
// straight to the sockets while they have bytes or room, and wait only when they have not.
awaitable<void> copy_one_way(tcp::socket& from, tcp::socket& to, std::uint64_t& copied) {
  std::array<char, kTunnelBufferSize> buffer{};
  error_code error;
  from.non_blocking(true, error);
  to.non_blocking(true, error);
  if (error) throw boost::system::system_error(error);
  for (unsigned turn = 1;; ++turn) {
    const std::size_t count = from.read_some(asio::buffer(buffer), error);
    if (error == asio::error::would_block || error == asio::error::try_again) {
      co_await wait(from, tcp::socket::wait_read);
      continue;
    }
    if (error == asio::error::eof) break;
    if (error) throw boost::system::system_error(error);
    for (std::size_t done = 0; done < count;) {
      const std::size_t written = to.write_some(asio::buffer(buffer.data() + done, count - done), error);
      if (error == asio::error::would_block || error == asio::error::try_again) {
        co_await wait(to, tcp::socket::wait_write);
        continue;
      }
      if (error) throw boost::system::system_error(error);
      done += written;
      copied = saturating_add(copied, written);
    }
    // A busy tunnel lets the other tasks of its thread run now and then.
    if (turn % kTurnsBeforeYield == 0) co_await let_others_run();
  }
  to.shutdown(tcp::socket::shutdown_send, error);
}

}  // namespace

void record_connect_error(const ProxyContext& context, std::string_view target, std::uint16_t status,
                          std::chrono::steady_clock::time_point start, std::vector<KeyValueItem> request_headers,
                          std::string_view error) {
  context.record(ProxyTrafficEntry{.id = new_uuid_v4(),
                                   .timestamp_ms = now_ms(),
                                   .method = "CONNECT",
                                   .url = std::string(target),
                                   .status = status,
                                   .duration_ms = elapsed_ms(start),
                                   .request_headers = std::move(request_headers),
                                   .response_headers = {},
                                   .request_body_preview = "",
                                   .response_body_preview = std::string(error),
                                   .size_bytes = 0});
}

awaitable<void> handle_connect_tunnel(tcp::socket& client, ProxyRequest request, const ProxyContext& context) {
  const auto target = validate_connect_target(request.target);
  if (!target) co_return co_await write_plain_response(client, 400, "Bad Request", "Invalid CONNECT host:port target.");
  const bool excluded = context.is_excluded(target->host);
  auto request_headers = recorded_headers(request.headers);
  const std::string shown_target = utf8_lossy(request.target);
  const auto start = std::chrono::steady_clock::now();

  tcp::socket upstream(co_await asio::this_coro::executor);
  asio::steady_timer timer(co_await asio::this_coro::executor, context.timings.tunnel_connect);
  auto attempt = co_await (connect_to(upstream, *target, context.own_port) || timer.async_wait(kTuple));
  if (attempt.index() == 1) {
    constexpr std::string_view kTimeout = "Korvesta CONNECT Upstream Timeout (10s).";
    co_await write_plain_response(client, 504, "Gateway Timeout", kTimeout);
    if (!excluded)
      record_connect_error(context, shown_target, 504, start, std::move(request_headers), kTimeout);
    co_return;
  }
  if (const ConnectOutcome& outcome = std::get<0>(attempt); outcome.error) {
    // A tunnel back into the proxy would loop, each round taking two more descriptors.
    const std::string text =
        "Korvesta CONNECT Upstream Error: " +
        (outcome.own_address ? ConnectGuard{context.own_port}.failure_text() : outcome.error.message());
    co_await write_plain_response(client, 502, "Bad Gateway", text);
    if (!excluded) record_connect_error(context, shown_target, 502, start, std::move(request_headers), text);
    co_return;
  }

  error_code ignored;
  if (!co_await write_all(client, kEstablished)) {
    upstream.close(ignored);
    co_return;
  }
  std::uint64_t tx = 0;
  std::uint64_t rx = 0;
  if (!request.body.empty() && co_await write_all(upstream, request.body)) tx = request.body.size();
  try {
    co_await (copy_one_way(client, upstream, tx) && copy_one_way(upstream, client, rx));
  } catch (const std::exception&) {
    // The tunnel ended on an error; the bytes that did pass are still recorded.
  }
  upstream.close(ignored);
  if (excluded) co_return;
  context.record(ProxyTrafficEntry{.id = new_uuid_v4(),
                                   .timestamp_ms = now_ms(),
                                   .method = "CONNECT",
                                   .url = shown_target,
                                   .status = 200,
                                   .duration_ms = elapsed_ms(start),
                                   .request_headers = std::move(request_headers),
                                   .response_headers = {{"X-Tunnel-Bytes", tunnel_bytes_text(tx, rx), true}},
                                   .request_body_preview = "",
                                   .response_body_preview = tunnel_summary_text(shown_target, tx, rx),
                                   .size_bytes = saturating_add(tx, rx)});
}

}  // namespace korvesta::net
