/*
 * Checks a slot that holds at most one running server as a stop sender plus its port. Each test
 * keeps the receiving end of the watch, in the role of the server's loop, and reads from it what
 * the slot did.
 */
#include "util/server_handle.hpp"

#include <chrono>

#include <gtest/gtest.h>

namespace korvesta {
namespace {

using namespace std::chrono_literals;

TEST(ServerSlot, StopSignalsTheRecordedServerOnceAndEmptiesTheSlot) {
  ServerSlot slot;
  slot.stop();  // nothing runs: nothing happens
  EXPECT_EQ(slot.running_port(), std::nullopt);

  auto [sender, loop] = make_watch(false);
  slot.record({std::move(sender), 9099});
  EXPECT_EQ(slot.running_port(), 9099);
  slot.stop();
  // The value stays readable after the sender is gone, so a loop that looks late still learns it
  // was told to stop.
  EXPECT_TRUE(loop.value());
  EXPECT_TRUE(loop.is_closed());
  EXPECT_EQ(slot.running_port(), std::nullopt);
  slot.stop();
}

TEST(ServerSlot, RecordingANewServerEndsTheOldOnesSignal) {
  ServerSlot slot;
  auto [first_sender, first_loop] = make_watch(false);
  auto [second_sender, second_loop] = make_watch(false);
  slot.record({std::move(first_sender), 8899});
  slot.record({std::move(second_sender), 8900});
  EXPECT_TRUE(first_loop.is_closed());
  // Replacement closes the old signal without sending true, so a loop must treat closing as an end
  // too.
  EXPECT_FALSE(first_loop.value());
  EXPECT_FALSE(second_loop.is_closed());
  EXPECT_EQ(slot.running_port(), 8900);
}

TEST(ServerSlot, StopOfAServerWhoseLoopAlreadyEndedIsHarmless) {
  ServerSlot slot;
  auto [sender, loop] = make_watch(false);
  slot.record({std::move(sender), 9099});
  { auto ended = std::move(loop); }
  slot.stop();
  EXPECT_EQ(slot.running_port(), std::nullopt);
}

}  // namespace
}  // namespace korvesta
