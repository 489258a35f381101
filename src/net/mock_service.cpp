/*
 * Starts with the default rules and pairs the server's state with a copy of the list.
 */
#include "net/mock_service.hpp"

namespace korvesta {

MockService::MockService() : rules_(std::make_shared<MockRules>()) {
  rules_->list = default_mock_rules();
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
