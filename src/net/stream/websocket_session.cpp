// Opening a WebSocket session and its task, on Boost.Beast. The only translation unit that
// includes Beast: it is heavy to compile.
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "error/korvesta_error.hpp"
#include "net/http/http_engine.hpp"
#include "net/stream/connect_deadline.hpp"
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

// How long a close waits for the server's answer before the connection is dropped: from a
// close asked for, or from the teardown after a close frame went either way.
constexpr std::chrono::seconds kCloseAnswerWait{2};
// What the teardown reads (and drops) at a time while it waits for the server to end TCP.
constexpr std::size_t kTeardownReadBytes = 2048;

constexpr std::string_view kProtocol = "ws";

const auto kTuple = asio::as_tuple(asio::use_awaitable);

// The connection under a session. The WebSocket client's own teardown, after a close frame
// went either way, would wait for the server to end TCP however long it takes; this one
// waits at most kCloseAnswerWait.
class SessionSocket : public beast::tcp_stream {
 public:
  using beast::tcp_stream::tcp_stream;

  // Bounds every operation from now on by one close wait, counted from the first call.
  void bound_by_close_wait() {
    if (!close_deadline_) close_deadline_ = std::chrono::steady_clock::now() + kCloseAnswerWait;
    expires_at(*close_deadline_);
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> close_deadline_;
};

// Reads and drops until the server ends TCP or the close wait is over, then closes.
struct BoundedTeardown {
  SessionSocket& socket;
  std::unique_ptr<std::array<char, kTeardownReadBytes>> buffer;
  bool reading = false;

  template <class Self>
  void operator()(Self& self, boost::system::error_code ec = {}, std::size_t = 0) {
    if (!reading || !ec) {
      reading = true;
      socket.async_read_some(asio::buffer(*buffer), std::move(self));
      return;
    }
    socket.close();
    const bool ended = ec == asio::error::eof || ec == beast::error::timeout;
    self.complete(ended ? boost::system::error_code{} : ec);
  }
};

// Found by the WebSocket client for its next layer in place of its own.
template <class TeardownHandler>
void async_teardown(beast::role_type, SessionSocket& socket, TeardownHandler&& handler) {
  socket.bound_by_close_wait();
  asio::async_compose<TeardownHandler, void(boost::system::error_code)>(
      BoundedTeardown{socket, std::make_unique<std::array<char, kTeardownReadBytes>>()}, handler, socket);
}

// The TLS shutdown before it is bounded by the same wait.
template <class TeardownHandler>
void async_teardown(beast::role_type role, beast::ssl_stream<SessionSocket>& stream,
                    TeardownHandler&& handler) {
  stream.next_layer().bound_by_close_wait();
  beast::async_teardown(role, stream, std::forward<TeardownHandler>(handler));
}

using PlainStream = websocket::stream<SessionSocket>;
using TlsStream = websocket::stream<beast::ssl_stream<SessionSocket>>;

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

// One open session: the connection, the command queue and the sink, owned by its task. On the
// connection's strand the reader and the command taker run, and while texts wait to be
// written, the writer; the session ends once all have stopped, and only then says
// "disconnected". The command taker never waits for the network, so a close is seen at once.
template <class Stream>
class WsSession : public std::enable_shared_from_this<WsSession<Stream>> {
 public:
  WsSession(Stream stream, std::shared_ptr<asio::ssl::context> tls, CommandReceiver<WsCommand> commands,
            std::shared_ptr<DeliveryWindow> backlog, net::FrameSink sink, std::string id,
            std::shared_ptr<WebSocketManager> manager)
      : ws_(std::move(stream)),
        tls_(std::move(tls)),
        commands_(std::move(commands)),
        backlog_(std::move(backlog)),
        sink_(std::move(sink)),
        id_(std::move(id)),
        manager_(std::move(manager)),
        close_timer_(ws_.get_executor()) {}

  void start() {
    spawn([](auto self) -> awaitable<void> { co_await self->read_loop(); });
    spawn([](auto self) -> awaitable<void> { co_await self->command_loop(); });
  }

 private:
  template <class Loop>
  void spawn(Loop loop) {
    ++running_;
    asio::co_spawn(ws_.get_executor(), loop(this->shared_from_this()), asio::detached);
  }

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
        begin_close();
        if (!writing_) co_await close();
        break;
      }
      outbox_.push_back(std::move(text->text));
      if (!writing_) {
        writing_ = true;
        spawn([](auto self) -> awaitable<void> { co_await self->write_loop(); });
      }
    }
    stopped_one();
  }

  // Writes the queued texts in order, each followed by its "out" frame.
  awaitable<void> write_loop() {
    while (!outbox_.empty() && !ending_ && !closing_) {
      ws_.text(true);
      auto [ec, written] = co_await ws_.async_write(asio::buffer(outbox_.front()), kTuple);
      std::string text = std::move(outbox_.front());
      outbox_.pop_front();
      backlog_->taken(1, text.size());
      if (ec) {
        end_now();
        beast::get_lowest_layer(ws_).close();
        break;
      }
      send_frame("out", "text", std::move(text));
    }
    writing_ = false;
    if (closing_ && !ending_) co_await close();  // the close waited for this write
    stopped_one();
  }

  // A close goes ahead of the texts not yet written (they are dropped), and sends still
  // waiting for room fail. Past the close wait the connection is dropped, also when a write
  // or the close itself cannot get through.
  void begin_close() {
    closing_ = true;
    const std::size_t kept = writing_ ? 1 : 0;  // the text being written
    std::size_t dropped_bytes = 0;
    for (std::size_t i = kept; i < outbox_.size(); ++i) dropped_bytes += outbox_[i].size();
    backlog_->close();  // before the dropped texts make room
    backlog_->taken(outbox_.size() - kept, dropped_bytes);
    outbox_.resize(kept);
    close_timer_.expires_after(kCloseAnswerWait);
    close_timer_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
      if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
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
    backlog_->close();
    close_timer_.cancel();
    send_frame("sys", "disconnected", "WebSocket closed");
  }

  void send_frame(std::string_view direction, std::string event_type, std::string payload) {
    sink_(net::make_frame(kProtocol, id_, direction, std::move(event_type), std::move(payload)));
  }

  Stream ws_;
  std::shared_ptr<asio::ssl::context> tls_;  // outlives the TLS stream that uses it
  CommandReceiver<WsCommand> commands_;
  std::shared_ptr<DeliveryWindow> backlog_;
  net::FrameSink sink_;
  std::string id_;
  std::shared_ptr<WebSocketManager> manager_;
  asio::steady_timer close_timer_;
  asio::cancellation_signal room_cancel_;
  asio::cancellation_signal command_cancel_;
  std::deque<std::string> outbox_;  // texts taken from the queue and not yet written
  bool writing_ = false;
  bool closing_ = false;
  bool ending_ = false;
  int running_ = 0;
};

// Messages are written whole, so small ones need not wait to be coalesced.
void send_without_delay(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().set_option(tcp::no_delay(true), ignored);
}

awaitable<tcp::resolver::results_type> resolve(const Target& target,
                                               asio::strand<asio::any_io_executor> strand) {
  tcp::resolver resolver(strand);
  auto [ec, endpoints] = co_await resolver.async_resolve(target.host, target.port, kTuple);
  check(ec);
  co_return endpoints;
}

awaitable<PlainStream> open_plain(const Target& target, asio::strand<asio::any_io_executor> strand) {
  auto resolving = resolve(target, strand);  // named: see connect
  const auto endpoints = co_await std::move(resolving);
  PlainStream ws(strand);
  auto [connect_ec, endpoint] = co_await beast::get_lowest_layer(ws).async_connect(endpoints, kTuple);
  check(connect_ec);
  send_without_delay(beast::get_lowest_layer(ws));
  decorate(ws, target.headers);
  auto [ec] = co_await ws.async_handshake(target.authority, target.resource, kTuple);
  check(ec);
  co_return ws;
}

awaitable<TlsStream> open_tls(const Target& target, asio::strand<asio::any_io_executor> strand,
                              asio::ssl::context& tls) {
  auto resolving = resolve(target, strand);  // named: see connect
  const auto endpoints = co_await std::move(resolving);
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
  auto pending = connects_.enter();

  std::string id = new_uuid_v4();
  auto [sender, receiver] = make_command_channel<WsCommand>();
  auto backlog = std::make_shared<DeliveryWindow>(DeliveryWindow::kUnbounded, kWsSendBacklogBytes);
  auto begin = [&](auto stream, std::shared_ptr<asio::ssl::context> tls) {
    using Stream = decltype(stream);
    auto session = std::make_shared<WsSession<Stream>>(std::move(stream), std::move(tls), std::move(receiver),
                                                       backlog, sink, id, shared_from_this());
    register_session(id, std::move(sender), backlog);
    net::emit_sys_frame(sink, kProtocol, id, "connected", "Connected to " + request.url);
    session->start();
  };
  // Each opening named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  if (target.secure) {
    auto tls = tls_context();
    auto opening =
        net::within_connect_deadline(open_tls(target, strand, *tls), pending.aborted(), connect_failed);
    begin(co_await std::move(opening), tls);
  } else {
    auto opening =
        net::within_connect_deadline(open_plain(target, strand), pending.aborted(), connect_failed);
    begin(co_await std::move(opening), nullptr);
  }
  co_return id;
}

}  // namespace korvesta
