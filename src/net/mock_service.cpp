#include "net/mock_service.hpp"

namespace korvesta {

MockService::MockService() : rules_(std::make_shared<MockRules>()) {
  rules_->list = default_mock_rules();
}

}  // namespace korvesta
