// Opening a WebSocket session and its task, on Boost.Beast. The only translation unit that
// includes Beast: it is heavy to compile.
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "error/korvesta_error.hpp"
#include "net/http/http_engine.hpp"
#include "net/stream/stream_headers.hpp"
#include "net/stream/websocket_manager.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"

namespace korvesta {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::awaitable;
using asio::ip::tcp;

// How long a close waits for the server's answer before the connection is dropped.
constexpr std::chrono::seconds kCloseAnswerWait{2};

constexpr std::string_view kProtocol = "ws";

const auto kTuple = asio::as_tuple(asio::use_awaitable);

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

[[noreturn]] void connect_failed(const std::string& why) {
  throw KorvestaError::stream("WebSocket connect failed: " + why);
}

void check(const boost::system::error_code& ec) {
  if (ec) connect_failed(ec.message());
}

// Where to connect and what the opening request carries.
struct Target {
  bool secure = false;
  std::string host;       // for the resolver and the certificate check: no brackets
  std::string port;
  std::string authority;  // the Host header: host and written port, no user information
  std::string resource;   // path and query
  std::vector<net::HttpHeader> headers;
};

Target parse_target(const WsOpenRequest& request) {
  UrlError error = UrlError::None;
  auto url = Url::parse(trim_unicode_space(request.url), nullptr, &error);
  if (!url) throw KorvestaError::invalid_url("invalid WebSocket URL: " + std::string(url_error_message(error)));
  if (url->hostname().empty())
    throw KorvestaError::invalid_url("invalid WebSocket URL: " + std::string(url_error_message(UrlError::EmptyHost)));
  Target target;
  target.headers = net::stream_headers({}, request.headers);
  if (url->scheme() != "ws" && url->scheme() != "wss") connect_failed("URL scheme is not supported: " + url->scheme());
  target.secure = url->scheme() == "wss";
  std::string host(url->hostname());
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  target.host = host;
  target.port = std::to_string(url->port_or_default().value_or(target.secure ? 443 : 80));
  target.authority = url->host_and_port();
  target.resource = url->pathname().empty() ? "/" : url->pathname();
  if (url->query()) target.resource += "?" + *url->query();
  return target;
}

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

// Peer and host name verified against the HTTP engine's CA store (the system's, plus test CAs).
std::shared_ptr<asio::ssl::context> tls_context() {
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  context->set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                       asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  boost::system::error_code ec;
  if (auto bundle = net::HttpEngine::shared().ca_bundle()) {
    context->add_certificate_authority(asio::buffer(*bundle), ec);
  } else {
    context->set_default_verify_paths(ec);
  }
  check(ec);
  context->set_verify_mode(asio::ssl::verify_peer);
  return context;
}

template <class Stream>
void decorate(Stream& stream, const std::vector<net::HttpHeader>& headers) {
  stream.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
    for (const auto& header : headers) request.set(header.name, header.value);
  }));
}

// One open session: the connection, the command queue and the sink, owned by its task. Two
// loops run on the connection's strand: the reader and the command taker; the session ends
// once both have stopped, and only then says "disconnected".
template <class Stream>
class WsSession : public std::enable_shared_from_this<WsSession<Stream>> {
 public:
  WsSession(Stream stream, std::shared_ptr<asio::ssl::context> tls, CommandReceiver<WsCommand> commands,
            net::FrameSink sink, std::string id, std::shared_ptr<WebSocketManager> manager)
      : ws_(std::move(stream)),
        tls_(std::move(tls)),
        commands_(std::move(commands)),
        sink_(std::move(sink)),
        id_(std::move(id)),
        manager_(std::move(manager)) {}

  void start() {
    auto self = this->shared_from_this();
    asio::co_spawn(ws_.get_executor(), [self]() -> awaitable<void> { co_await self->read_loop(); }, asio::detached);
    asio::co_spawn(ws_.get_executor(), [self]() -> awaitable<void> { co_await self->command_loop(); },
                   asio::detached);
  }

 private:
  awaitable<void> read_loop() {
    beast::flat_buffer buffer;
    while (!ending_) {
      if (!sink_.has_room()) {
        auto [ec, room] = co_await sink_.async_wait_room(asio::bind_cancellation_slot(room_cancel_.slot(), kTuple));
        if (ec || ending_) break;
      }
      buffer.clear();
      auto [ec, size] = co_await ws_.async_read(buffer, kTuple);
      if (ending_) break;
      if (ec) {
        if (ec != websocket::error::closed) send_frame("sys", "error", ec.message());
        break;
      }
      if (ws_.got_text()) {
        send_frame("in", "text", beast::buffers_to_string(buffer.data()));
      } else {
        send_frame("in", "binary", "<" + std::to_string(size) + " bytes binary frame>");
      }
    }
    end_now();
    command_cancel_.emit(asio::cancellation_type::terminal);
    stopped_one();
  }

  awaitable<void> command_loop() {
    while (!ending_) {
      auto [ec, command] =
          co_await commands_.async_receive(asio::bind_cancellation_slot(command_cancel_.slot(), kTuple));
      if (ec || ending_) break;
      auto* text = command ? std::get_if<WsSendText>(&*command) : nullptr;
      if (text == nullptr) {  // Close, or every sender is gone
        co_await close();
        break;
      }
      ws_.text(true);
      auto [write_ec, written] = co_await ws_.async_write(asio::buffer(text->text), kTuple);
      if (write_ec) {
        end_now();
        beast::get_lowest_layer(ws_).close();
        break;
      }
      send_frame("out", "text", std::move(text->text));
    }
    stopped_one();
  }

  // A close frame without code or reason; the answer is awaited for a short while only.
  awaitable<void> close() {
    end_now();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kCloseAnswerWait;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    co_await ws_.async_close(websocket::close_reason(websocket::close_code::none), kTuple);
    beast::get_lowest_layer(ws_).close();
  }

  // No frame of the connection is reported after this; a reader waiting for room lets go.
  void end_now() {
    if (ending_) return;
    ending_ = true;
    room_cancel_.emit(asio::cancellation_type::terminal);
  }

  void stopped_one() {
    if (--running_ != 0) return;
    manager_->unregister_session(id_);
    send_frame("sys", "disconnected", "WebSocket closed");
  }

  void send_frame(std::string_view direction, std::string event_type, std::string payload) {
    sink_(net::make_frame(kProtocol, id_, direction, std::move(event_type), std::move(payload)));
  }

  Stream ws_;
  std::shared_ptr<asio::ssl::context> tls_;  // outlives the TLS stream that uses it
  CommandReceiver<WsCommand> commands_;
  net::FrameSink sink_;
  std::string id_;
  std::shared_ptr<WebSocketManager> manager_;
  asio::cancellation_signal room_cancel_;
  asio::cancellation_signal command_cancel_;
  bool ending_ = false;
  int running_ = 2;
};

// Messages are written whole, so small ones need not wait to be coalesced.
void send_without_delay(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().set_option(tcp::no_delay(true), ignored);
}

awaitable<PlainStream> open_plain(const Target& target, tcp::resolver::results_type endpoints,
                                  asio::strand<asio::any_io_executor> strand) {
  PlainStream ws(strand);
  auto [connect_ec, endpoint] = co_await beast::get_lowest_layer(ws).async_connect(endpoints, kTuple);
  check(connect_ec);
  send_without_delay(beast::get_lowest_layer(ws));
  decorate(ws, target.headers);
  auto [ec] = co_await ws.async_handshake(target.authority, target.resource, kTuple);
  check(ec);
  co_return ws;
}

awaitable<TlsStream> open_tls(const Target& target, tcp::resolver::results_type endpoints,
                              asio::strand<asio::any_io_executor> strand, asio::ssl::context& tls) {
  TlsStream ws(strand, tls);
  auto [connect_ec, endpoint] = co_await beast::get_lowest_layer(ws).async_connect(endpoints, kTuple);
  check(connect_ec);
  send_without_delay(beast::get_lowest_layer(ws));
  auto& ssl = ws.next_layer();
  if (!is_ip_literal(target.host) && !SSL_set_tlsext_host_name(ssl.native_handle(), target.host.c_str()))
    connect_failed("could not set the TLS server name");
  ssl.set_verify_callback(asio::ssl::host_name_verification(target.host));
  auto [tls_ec] = co_await ssl.async_handshake(asio::ssl::stream_base::client, kTuple);
  check(tls_ec);
  decorate(ws, target.headers);
  auto [ec] = co_await ws.async_handshake(target.authority, target.resource, kTuple);
  check(ec);
  co_return ws;
}

}  // namespace

awaitable<std::string> WebSocketManager::connect(WsOpenRequest request, net::FrameSink sink) {
  const Target target = parse_target(request);
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  tcp::resolver resolver(strand);
  auto [resolve_ec, endpoints] = co_await resolver.async_resolve(target.host, target.port, kTuple);
  check(resolve_ec);

  std::string id = new_uuid_v4();
  auto [sender, receiver] = make_command_channel<WsCommand>();
  auto begin = [&](auto stream, std::shared_ptr<asio::ssl::context> tls) {
    using Stream = decltype(stream);
    auto session = std::make_shared<WsSession<Stream>>(std::move(stream), std::move(tls), std::move(receiver),
                                                       sink, id, shared_from_this());
    register_session(id, std::move(sender));
    net::emit_sys_frame(sink, kProtocol, id, "connected", "Connected to " + request.url);
    session->start();
  };
  if (target.secure) {
    auto tls = tls_context();
    begin(co_await open_tls(target, endpoints, strand, *tls), tls);
  } else {
    begin(co_await open_plain(target, endpoints, strand), nullptr);
  }
  co_return id;
}

}  // namespace korvesta
