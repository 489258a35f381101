#include "commands/mock.hpp"

#include "models/codec.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::mock {

void emit_mock_hit(const ipc::EventEmitter& app, const std::string& rule_id, std::uint64_t hit_count) {
  app.emit(kMockHitEvent, write_json(MockHitPayload{rule_id, hit_count}));
}

boost::asio::awaitable<MockServerStatus> mock_start(const ipc::EventEmitter& app, AppState& state,
                                                    std::uint16_t port) {
  co_return co_await state.mock().start(port, [app](const std::string& rule_id, std::uint64_t hit_count) {
    emit_mock_hit(app, rule_id, hit_count);
  });
}

}  // namespace korvesta::commands::mock
