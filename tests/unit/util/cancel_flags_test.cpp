#include <vector>

#include <gtest/gtest.h>

#include "util/cancel_flags.hpp"

namespace korvesta {
namespace {

TEST(RunCancel, WakeUpsRunOnceOnCancelUnlessDroppedAndAtOnceWhenAlreadyCancelled) {
  CancelFlags runs;
  CancelFlag flag = runs.add("run");
  std::vector<const char*> woken;
  CancelWakeUp kept = flag->on_cancel([&] { woken.push_back("kept"); });
  CancelWakeUp dropped = flag->on_cancel([&] { woken.push_back("dropped"); });
  dropped.reset();
  EXPECT_TRUE(woken.empty());

  EXPECT_TRUE(runs.cancel("run"));
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(woken, std::vector<const char*>{"kept"});
  EXPECT_TRUE(runs.cancel("run"));
  EXPECT_EQ(woken.size(), 1u) << "a wake-up runs once";

  CancelWakeUp late = flag->on_cancel([&] { woken.push_back("late"); });
  EXPECT_EQ(woken, (std::vector<const char*>{"kept", "late"})) << "a cancelled flag wakes at once";
}

}  // namespace
}  // namespace korvesta
