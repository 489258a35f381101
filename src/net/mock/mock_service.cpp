#include "net/mock/mock_service.hpp"

#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/loopback_server.hpp"

namespace korvesta {
namespace {

// co_spawn hands its result over default-constructed first; a listener has no empty state.
boost::asio::awaitable<std::optional<net::LoopbackListener>> bind_listener(std::uint16_t port) {
  auto bind = net::LoopbackListener::bind("mock", port);
  co_return co_await std::move(bind);
}

}  // namespace

MockService::MockService() : rules_(std::make_shared<MockRules>()) {
  rules_->list = default_mock_rules();
}

MockService::~MockService() {
  // The shutdown signal completes its wait on the loop, so it goes out before the loop ends.
  stop();
  loop_.reset();
}

MockService::Loop::Loop() : guard(boost::asio::make_work_guard(io)), thread([this] { io.run(); }) {}

MockService::Loop::~Loop() {
  guard.reset();
  io.stop();
  thread.join();
}

boost::asio::any_io_executor MockService::loop_executor() {
  std::lock_guard lock(loop_mutex_);
  if (!loop_) loop_ = std::make_unique<Loop>();
  return loop_->io.get_executor();
}

boost::asio::awaitable<MockServerStatus> MockService::start(std::uint16_t port, MockHitCallback on_hit,
                                                            MockServerOptions options) {
  stop();
  // Bound on the loop, so the accept loop and every connection run there.
  auto bind = boost::asio::co_spawn(loop_executor(), bind_listener(port), boost::asio::use_awaitable);
  auto listener = co_await std::move(bind);
  auto hit = std::make_shared<const MockHitCallback>(std::move(on_hit));
  net::LoopbackOptions accept;
  accept.strand_per_connection = false;  // the loop has one thread
  server_.record(std::move(*listener).serve(
      [rules = rules_, hit, options](boost::asio::ip::tcp::socket socket) {
        return net::handle_mock_connection(std::move(socket), rules, hit, options);
      },
      std::move(accept)));
  co_return status();
}

MockServerStatus MockService::status() const {
  const auto port = server_.running_port();
  return {port.has_value(), port.value_or(kMockDefaultPort), rules()};
}

MockServerStatus MockService::update_rules(std::vector<MockRule> rules) {
  {
    std::lock_guard lock(rules_->mutex);
    rules_->list.swap(rules);
  }
  return status();
}

}  // namespace korvesta
