/*
 * Tests a value shared between one sender and its receivers, who can read it, wait for a target or
 * wait for the next change, either blocking a thread or suspending a coroutine. Closing the sender
 * ends waits with false. Coroutine tests run on a context served by a background thread while the
 * test thread sends, closes and checks the futures, so both sides really work concurrently.
 */
#include "util/watch_signal.hpp"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

namespace korvesta {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// Bound for any single wait in these tests; a hang fails instead of blocking the suite.
constexpr auto kPatience = 5s;

// An io_context served by one background thread for the whole test.
class RunningContext {
 public:
  // The work guard exists before the thread starts; without it run() could find nothing to do and
  // return before the first coroutine is spawned.
  RunningContext() : guard_(asio::make_work_guard(context_)), thread_([this] { context_.run(); }) {}
  // Stopping makes run() return even if a coroutine is still waiting, and the join keeps the
  // context from being destroyed under the thread.
  ~RunningContext() {
    guard_.reset();
    context_.stop();
    thread_.join();
  }
  asio::io_context& get() { return context_; }

 private:
  // Members are initialised in this order: the guard needs the context, and the thread uses it at
  // once.
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

TEST(WatchSignal, SendNeedsAListeningReceiver) {
  auto [sender, receiver] = make_watch(false);
  EXPECT_EQ(sender.receiver_count(), 1u);
  {
    // A copied receiver is counted separately, and its end at the closing brace takes the count
    // back to 1.
    WatchReceiver copy = receiver;
    EXPECT_EQ(sender.receiver_count(), 2u);
  }
  EXPECT_TRUE(sender.send(true));
  EXPECT_TRUE(receiver.value());
  { auto gone = std::move(receiver); }
  EXPECT_EQ(sender.receiver_count(), 0u);
  // With no receiver left the send is refused and the value is not stored: the sender still reads
  // true on the next line.
  EXPECT_FALSE(sender.send(false));
  EXPECT_TRUE(sender.value());
}

TEST(WatchSignal, ThreadWaitSeesTheValueOrTheEndOfTheSender) {
  auto [sender, receiver] = make_watch(false);
  std::thread setter([&sender = sender] {
    std::this_thread::sleep_for(10ms);
    sender.send(true);
  });
  // The result is true whether the setter runs before or after the wait begins.
  EXPECT_TRUE(receiver.wait_for(true, kPatience));
  setter.join();

  auto [closing, waiting] = make_watch(false);
  std::thread dropper([closing = std::move(closing)]() mutable {
    std::this_thread::sleep_for(10ms);
    closing.close();
  });
  // False is also the answer to a timeout, so the is_closed check that follows tells the two
  // apart.
  EXPECT_FALSE(waiting.wait_for(true, kPatience));
  EXPECT_TRUE(waiting.is_closed());
  dropper.join();

  auto [idle, timing_out] = make_watch(false);
  // The sender stays alive in its binding, so here only the timeout can end the wait.
  EXPECT_FALSE(timing_out.wait_for(true, 5ms));
}

TEST(WatchSignal, CoroutineWaitEndsOnTheTargetOrWhenTheSenderIsGone) {
  RunningContext context;
  auto [sender, receiver] = make_watch(false);
  auto reached = asio::co_spawn(
      context.get(),
      [&receiver = receiver]() -> asio::awaitable<bool> {
        co_return co_await receiver.async_wait_for(true, asio::use_awaitable);
      },
      asio::use_future);
  // Gives the coroutine time to suspend, so that the send has to wake it. If it starts late the
  // result is the same, since the value is then already true.
  std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(sender.send(true));
  ASSERT_EQ(reached.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(reached.get());

  auto [dropped, orphan] = make_watch(false);
  auto ended = asio::co_spawn(
      context.get(),
      [&orphan = orphan]() -> asio::awaitable<bool> {
        co_return co_await orphan.async_wait_for(true, asio::use_awaitable);
      },
      asio::use_future);
  std::this_thread::sleep_for(10ms);
  // The target was never sent, so closing must wake the waiting coroutine with false.
  dropped.close();
  ASSERT_EQ(ended.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(ended.get());
}

TEST(WatchSignal, ChangedCountsEverySendOnceAndTheTargetWaitReturnsAtOnceWhenMet) {
  RunningContext context;
  auto [sender, receiver] = make_watch(true);
  // Spawns a coroutine on the background thread and blocks until its result is there, so the calls
  // below run strictly one after another.
  auto run = [&](auto body) {
    auto done = asio::co_spawn(context.get(), body, asio::use_future);
    EXPECT_EQ(done.wait_for(kPatience), std::future_status::ready);
    return done.get();
  };
  // The watch was created with true, so this wait finishes with no send at all.
  EXPECT_TRUE(run([&receiver = receiver]() -> asio::awaitable<bool> {
    co_return co_await receiver.async_wait_for(true, asio::use_awaitable);
  }));
  sender.send(true);  // the same value still counts as a change
  // The send came before this wait began and still counts: the receiver tracks what it has seen
  // instead of relying on being awake at the time.
  EXPECT_TRUE(run([&receiver = receiver]() -> asio::awaitable<bool> {
    co_return co_await receiver.async_changed(asio::use_awaitable);
  }));
  // Nothing new since the last wait: only the end of the sender finishes the next one.
  std::thread dropper([&sender = sender] {
    std::this_thread::sleep_for(10ms);
    sender.close();
  });
  EXPECT_FALSE(run([&receiver = receiver]() -> asio::awaitable<bool> {
    co_return co_await receiver.async_changed(asio::use_awaitable);
  }));
  dropper.join();
}

TEST(WatchSignal, WaitRacedAgainstATimerIsCancelledAndLeavesNothingBehind) {
  RunningContext context;
  auto [sender, receiver] = make_watch(false);
  auto winner = asio::co_spawn(
      context.get(),
      [&receiver = receiver]() -> asio::awaitable<std::size_t> {
        asio::steady_timer timer(co_await asio::this_coro::executor, 5ms);
        // The value stays false, so the timer must win. The combined wait ends only when the
        // cancelled one has finished as well.
        auto result = co_await (timer.async_wait(asio::use_awaitable) ||
                                receiver.async_wait_for(true, asio::use_awaitable));
        co_return result.index();
      },
      asio::use_future);
  ASSERT_EQ(winner.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(winner.get(), 0u);
  // The abandoned wait must neither use up the receiver nor stop a later wait from seeing the
  // value.
  EXPECT_TRUE(sender.send(true));
  EXPECT_TRUE(receiver.wait_for(true, kPatience));
}

}  // namespace
}  // namespace korvesta
