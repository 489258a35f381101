#include "net/loopback_server.hpp"

#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "error/korvesta_error.hpp"

namespace korvesta::net {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Ports held by this process's listeners, so a restart can wait for the old one to close.
class HeldPorts {
 public:
  static HeldPorts& instance() {
    static auto* ports = new HeldPorts();  // never destroyed: listeners may close during exit
    return *ports;
  }
  void hold(std::uint16_t port) {
    std::lock_guard lock(mutex_);
    ++counts_[port];
  }
  void release(std::uint16_t port) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(port);
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
  }
  bool held(std::uint16_t port) const {
    std::lock_guard lock(mutex_);
    return counts_.contains(port);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint16_t, int> counts_;
};

// A bind failure reads as the core's other system errors do: "<strerror> (os error N)".
std::string system_text(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) return os_error_text(error.value());
  return error.message();
}

}  // namespace

bool is_transient_accept_error(const boost::system::error_code& error) {
  if (error.category() != boost::system::system_category()) return false;
  switch (error.value()) {
    case ECONNABORTED:
    case ECONNRESET:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

// Everything of one listener; its acceptor, timer and flags are touched on `strand` only.
struct LoopbackListener::State {
  State(asio::any_io_executor io, std::uint16_t bound)
      : io(io), strand(asio::make_strand(io)), acceptor(strand), pause(strand), port(bound) {}
  ~State() { close(); }

  // Closes the listener once and lets a waiting restart bind the port.
  void close() {
    stopping = true;
    boost::system::error_code ignored;
    pause.cancel();
    if (!acceptor.is_open()) return;
    acceptor.close(ignored);
    if (held) HeldPorts::instance().release(port);
    held = false;
  }

  asio::any_io_executor io;
  asio::strand<asio::any_io_executor> strand;
  tcp::acceptor acceptor;
  asio::steady_timer pause;
  std::uint16_t port;
  bool held = false;
  bool stopping = false;
  asio::cancellation_signal stop_watch;
};

namespace {

using State = LoopbackListener::State;

// Keeps the handler (and what it captures) alive until its connection ends, also after the
// loop has ended.
awaitable<void> run_connection(std::shared_ptr<const ConnectionHandler> handler, tcp::socket socket) {
  co_await (*handler)(std::move(socket));
}

// Ends the loop when the signal turns true or its sender goes; cancelled when the loop
// ended by itself.
awaitable<void> watch_for_stop(std::shared_ptr<State> state, WatchReceiver receiver) {
  co_await receiver.async_wait_for(true, asio::bind_cancellation_slot(state->stop_watch.slot(), kNoThrow));
  state->close();
}

awaitable<void> accept_loop(std::shared_ptr<State> state, std::shared_ptr<const ConnectionHandler> handler,
                            LoopbackOptions options) {
  const auto start = [&handler](tcp::socket socket) {
    auto executor = socket.get_executor();
    asio::co_spawn(executor, run_connection(handler, std::move(socket)), [](const std::exception_ptr&) {});
  };
  std::size_t turn = 0;  // counts accepted connections only, so a failed accept skips no one
  const auto next_executor = [&]() -> asio::any_io_executor {
    const auto& spread = options.connection_executors;
    // Already one handler at a time: a strand on top would only add a hop per completion.
    if (!spread.empty()) return spread[turn % spread.size()];
    if (!options.strand_per_connection) return state->io;
    return asio::make_strand(state->io);
  };
  boost::system::error_code ignored;
  state->acceptor.non_blocking(true, ignored);
  while (!state->stopping) {
    // Only a wait is left pending, never a socket made for the next connection: that socket
    // could belong to a connection executor's loop, torn down before the listener's.
    auto [error] = co_await state->acceptor.async_wait(tcp::acceptor::wait_read, kNoThrow);
    if (state->stopping) break;
    if (!error) {
      // The connections that queued up are taken without another wait.
      for (std::size_t i = 0; i < kAcceptBurst && !state->stopping; ++i) {
        tcp::socket next(next_executor());
        state->acceptor.accept(next, error);
        if (error) break;
        ++turn;
        start(std::move(next));
      }
      if (!error || error == asio::error::would_block || error == asio::error::try_again) continue;
    }
    if (!is_transient_accept_error(error)) break;
    if (options.on_accept_error) options.on_accept_error(error);
    state->pause.expires_after(options.accept_error_pause);
    co_await state->pause.async_wait(kNoThrow);
  }
  state->close();
  state->stop_watch.emit(asio::cancellation_type::all);
}

}  // namespace

LoopbackListener::LoopbackListener(std::shared_ptr<State> state) : state_(std::move(state)) {}
LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&&) noexcept = default;
LoopbackListener::~LoopbackListener() = default;

awaitable<LoopbackListener> LoopbackListener::bind(std::string_view name, std::uint16_t port) {
  auto io = co_await asio::this_coro::executor;
  if (port != 0 && HeldPorts::instance().held(port)) {
    asio::steady_timer timer(io);
    const auto deadline = std::chrono::steady_clock::now() + kRebindWait;
    while (HeldPorts::instance().held(port) && std::chrono::steady_clock::now() < deadline) {
      timer.expires_after(kRebindPoll);
      co_await timer.async_wait(kNoThrow);
    }
  }

  auto state = std::make_shared<State>(io, port);
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  auto& acceptor = state->acceptor;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(kListenBacklog, error);
  if (error) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    throw KorvestaError::server(std::string(name) + " bind 127.0.0.1:" + std::to_string(port) +
                                " failed: " + system_text(error));
  }
  const auto local = acceptor.local_endpoint(error);
  if (!error) state->port = local.port();
  HeldPorts::instance().hold(state->port);
  state->held = true;
  co_return LoopbackListener(std::move(state));
}

std::uint16_t LoopbackListener::port() const {
  return state_->port;
}

ServerHandle LoopbackListener::serve(ConnectionHandler handler, LoopbackOptions options) && {
  auto [sender, receiver] = make_watch(false);
  auto state = std::move(state_);
  const std::uint16_t port = state->port;
  auto shared_handler = std::make_shared<const ConnectionHandler>(std::move(handler));
  asio::co_spawn(state->strand, watch_for_stop(state, std::move(receiver)), [](const std::exception_ptr&) {});
  asio::co_spawn(state->strand, accept_loop(state, std::move(shared_handler), std::move(options)),
                 [](const std::exception_ptr&) {});
  return ServerHandle{std::move(sender), port};
}

}  // namespace korvesta::net
