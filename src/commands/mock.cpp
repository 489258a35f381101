#include "commands/mock.hpp"

#include "models/codec.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::mock {

void emit_mock_hit(const ipc::EventEmitter& app, const std::string& rule_id, std::uint64_t hit_count) {
  // Only a rule's latest count matters to the page.
  app.emit_bounded(kMockHitEvent, write_json(MockHitPayload{rule_id, hit_count}),
                   {.key = rule_id, .keep = 1});
}

boost::asio::awaitable<MockServerStatus> mock_start(const ipc::EventEmitter& app, AppState& state,
                                                    std::uint16_t port) {
  MockHitCallback on_hit = [app](const std::string& rule_id, std::uint64_t hit_count) {
    emit_mock_hit(app, rule_id, hit_count);
  };
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto start = state.mock().start(port, std::move(on_hit));
  co_return co_await std::move(start);
}

}  // namespace korvesta::commands::mock
