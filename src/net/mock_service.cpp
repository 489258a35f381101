#include "net/mock_service.hpp"

#include <utility>

#include "net/loopback_server.hpp"

namespace korvesta {

MockService::MockService() : rules_(std::make_shared<MockRules>()) {
  rules_->list = default_mock_rules();
}

boost::asio::awaitable<MockServerStatus> MockService::start(std::uint16_t port, MockHitCallback on_hit,
                                                            MockServerOptions options) {
  stop();
  auto listener = co_await net::LoopbackListener::bind("mock", port);
  auto hit = std::make_shared<const MockHitCallback>(std::move(on_hit));
  server_.record(
      std::move(listener).serve([rules = rules_, hit, options](boost::asio::ip::tcp::socket socket) {
        return net::handle_mock_connection(std::move(socket), rules, hit, options);
      }));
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
  // Called after unlocking, because status() locks the same mutex through rules().
  return status();
}

}  // namespace korvesta
