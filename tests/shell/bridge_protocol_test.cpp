/*
 * Checks both directions of the page bridge: JSON text parsed into a call, and a batch of outbound
 * messages rendered as one script statement. Malformed calls must give an empty result. The
 * delivery test compares the whole string, so a change in order, spacing or kind number fails it.
 */
#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

namespace korvesta::shell {
namespace {

using ipc::OutboundKind;
using ipc::OutboundMessage;

TEST(PageCallTest, ReadsOnlyWellFormedCalls) {
  auto call = parse_page_call(R"({"id":7,"cmd":"mock_status","args":{"x":1},"extra":true})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->cmd, "mock_status");
  EXPECT_EQ(call->args, nlohmann::json({{"x", 1}}));
  EXPECT_EQ(parse_page_call(R"({"id":1,"cmd":"get_settings"})")->args, nlohmann::json::object());

  for (const char* bad : {"", "[]", "not json", R"({"cmd":"x"})", R"({"id":-1,"cmd":"x"})",
                          R"({"id":1.5,"cmd":"x"})", R"({"id":"1","cmd":"x"})", R"({"id":1,"cmd":5})"}) {
    EXPECT_FALSE(parse_page_call(bad)) << bad;
  }
}

TEST(PageCallTest, RefusesNestingPastTheLimit) {
  auto nested = [](std::size_t depth) {
    return R"({"id":1,"cmd":"x","args":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The outer object takes one level itself, so kMaxPageJsonDepth - 1 brackets land exactly on the
  // limit and one more goes past it.
  EXPECT_TRUE(parse_page_call(nested(kMaxPageJsonDepth - 1)));
  EXPECT_FALSE(parse_page_call(nested(kMaxPageJsonDepth)));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(parse_page_call(R"({"id":1,"cmd":")" + std::string(1000, '[') + R"("})"));
}

TEST(DeliveryTest, RendersTheBatchInOrderWithJsonTextAsWritten) {
  std::vector<OutboundMessage> batch{
      {OutboundKind::Channel, 9, {}, R"({"z":1,"a":2})"},
      {OutboundKind::Event, 0, "korvesta://mock-hit", R"({"ruleId":"r","hitCount":1})"},
      {OutboundKind::Resolve, 3, {}, "null"},
      {OutboundKind::Reject, 4, {}, R"("Command x not found")"},
  };
  // Entries read kind, id, payload, plus the name for an Event. In the first payload z must stay
  // ahead of a, which parsing and dumping again with sorted keys would reverse.
  EXPECT_EQ(
      render_delivery(batch),
      R"(window.__korvestaDeliver([[3,9,{"z":1,"a":2}],[2,0,{"ruleId":"r","hitCount":1},"korvesta://mock-hit"],)"
      R"([0,3,null],[1,4,"Command x not found"]]);)");
}

}  // namespace
}  // namespace korvesta::shell
