#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/outbound_queue.hpp"

namespace korvesta::ipc {
namespace {

// One push: an event bounded by (key, keep) when keep > 0, else a reply.
struct Push {
  std::string event;
  std::string key;
  std::size_t keep;
  std::string json;
};

std::vector<std::string> drained_json(OutboundQueue& queue) {
  std::vector<std::string> out;
  for (const auto& message : queue.drain()) out.push_back(message.json);
  return out;
}

TEST(OutboundQueue, WaitingEventsGiveWayToNewerOnesOfTheirNameAndKey) {
  struct Case {
    const char* what;
    std::vector<Push> pushes;
    std::vector<std::string> drained;
  };
  const std::vector<Case> cases = {
      {"a ring keeps the newest, replies are never dropped",
       {{"entry", "", 2, "e1"},
        {"", "", 0, "r1"},
        {"entry", "", 2, "e2"},
        {"entry", "", 2, "e3"},
        {"", "", 0, "r2"},
        {"entry", "", 2, "e4"}},
       {"r1", "e3", "r2", "e4"}},
      {"folding per key keeps each key's latest",
       {{"hit", "a", 1, "a1"}, {"hit", "b", 1, "b1"}, {"hit", "a", 1, "a2"}, {"hit", "a", 1, "a3"}},
       {"b1", "a3"}},
      {"events of other names count apart",
       {{"hit", "a", 1, "h1"}, {"entry", "a", 1, "e1"}, {"hit", "a", 1, "h2"}},
       {"e1", "h2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutboundQueue queue;
    for (const auto& p : c.pushes) {
      if (p.keep == 0) {
        queue.push({OutboundKind::Resolve, 1, {}, p.json});
      } else {
        queue.push_bounded({OutboundKind::Event, 0, p.event, p.json}, {p.key, p.keep});
      }
    }
    EXPECT_EQ(drained_json(queue), c.drained);
    EXPECT_TRUE(queue.drain().empty());
  }
}

TEST(OutboundQueue, ABoundCountsOnlyWhatWaitsSinceTheLastDrain) {
  OutboundQueue queue;
  queue.push_bounded({OutboundKind::Event, 0, "hit", "a1"}, {"a", 1});
  EXPECT_EQ(drained_json(queue), std::vector<std::string>{"a1"});
  queue.push_bounded({OutboundKind::Event, 0, "hit", "a2"}, {"a", 1});
  EXPECT_EQ(drained_json(queue), std::vector<std::string>{"a2"});
}

TEST(OutboundQueue, ManyDroppedEventsKeepTheOrderOfWhatIsLeft) {
  // Far more dropped than kept, so the dropped places are closed up several times on the way.
  OutboundQueue queue;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    queue.push_bounded({OutboundKind::Event, 0, "entry", "e" + std::to_string(i)}, {"", 3});
    if (i % 997 == 0) {
      queue.push({OutboundKind::Channel, 4, {}, "c" + std::to_string(i)});
      expected.push_back("c" + std::to_string(i));
    }
  }
  for (int i = 19997; i < 20000; ++i) expected.push_back("e" + std::to_string(i));
  EXPECT_EQ(drained_json(queue), expected);
}

}  // namespace
}  // namespace korvesta::ipc
