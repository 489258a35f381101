#include "net/stream/frame_sink.hpp"

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvesta::net {
namespace {

// Ids come from a per-thread stock of random bytes: across refills and threads they stay
// version-4 UUIDs and never repeat.
TEST(FrameSink, FrameIdsAreDistinctVersionFourUuidsAcrossDrawsAndThreads) {
  constexpr int kPerThread = 100;  // several refills of the stock
  std::vector<std::string> first;
  std::vector<std::string> second;
  auto make = [](std::vector<std::string>& ids) {
    for (int i = 0; i < kPerThread; ++i) ids.push_back(make_frame("ws", "s", "in", "text", "p").id);
  };
  std::thread other(make, std::ref(second));
  make(first);
  other.join();

  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (const auto* ids : {&first, &second}) {
    for (const auto& id : *ids) {
      EXPECT_TRUE(std::regex_match(id, v4)) << id;
      EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
  }
}

}  // namespace
}  // namespace korvesta::net
