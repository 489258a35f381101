#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include <boost/asio/awaitable.hpp>

#include "lib/ipc.hpp"
#include "models/field_table.hpp"
#include "models/traffic.hpp"

namespace korvesta {
class AppState;
}

// Body of the `mock_start` command and the mock server's hit event.
namespace korvesta::commands::mock {

inline constexpr std::string_view kMockHitEvent = "korvesta://mock-hit";

// Payload of the hit event: which rule matched and its count after the hit.
struct MockHitPayload {
  std::string rule_id;
  std::uint64_t hit_count = 0;
};

// Emits the hit event; a failure to emit is ignored.
void emit_mock_hit(const ipc::EventEmitter& app, const std::string& rule_id, std::uint64_t hit_count);

// Starts the mock server on 127.0.0.1:port, every hit reported through `app`. Throws
// KorvestaError SERVER_ERROR when the port cannot be bound.
boost::asio::awaitable<MockServerStatus> mock_start(const ipc::EventEmitter& app, AppState& state,
                                                    std::uint16_t port);

}  // namespace korvesta::commands::mock

template <>
struct korvesta::RecordTraits<korvesta::commands::mock::MockHitPayload> {
  static constexpr std::string_view expecting = "struct MockHitPayload";
  static constexpr auto fields =
      std::make_tuple(field("ruleId", &commands::mock::MockHitPayload::rule_id),
                      field("hitCount", &commands::mock::MockHitPayload::hit_count));
};
