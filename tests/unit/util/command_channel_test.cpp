/*
 * Drives one channel from several senders to a single receiver, through non-blocking, timed and
 * coroutine receives. Values leave in the order they were sent, and the receiver sees the end only
 * once the queue is empty and the last copy of the sender is gone. Moving an end into a scoped
 * local destroys it at a known point, which is how the tests close either side.
 */
#include "util/command_channel.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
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

constexpr auto kPatience = 5s;

TEST(CommandChannel, KeepsOrderAndEndsWhenTheLastSenderIsGone) {
  auto [sender, receiver] = make_command_channel<std::string>();
  // The copy is a sender in its own right, so destroying the first one further down must leave the
  // channel open.
  auto second = sender;
  EXPECT_TRUE(sender.send("a"));
  EXPECT_TRUE(second.send("b"));
  { auto gone = std::move(sender); }
  EXPECT_EQ(receiver.receive_for(kPatience), "a");
  EXPECT_EQ(receiver.try_receive(), "b");
  // Empty but still open: the second sender is alive, so this nullopt means only that nothing is
  // queued.
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  { auto gone = std::move(second); }
  EXPECT_EQ(receiver.receive_for(kPatience), std::nullopt);  // ended, not timed out
}

TEST(CommandChannel, SendAfterTheReceiverIsGoneFailsAndDropsTheValue) {
  auto [sender, receiver] = make_command_channel<std::shared_ptr<int>>();
  auto queued = std::make_shared<int>(1);
  sender.send(queued);
  { auto gone = std::move(receiver); }
  // Queuing raised the count to 2; it is back to 1 because destroying the receiver also destroyed
  // the value still in the queue.
  EXPECT_EQ(queued.use_count(), 1);
  EXPECT_TRUE(sender.is_closed());
  EXPECT_FALSE(sender.send(std::make_shared<int>(2)));
}

TEST(CommandChannel, ManyProducersFromThreadsReachOneCoroutineConsumer) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 500;
  asio::io_context context;
  auto [sender, receiver] = make_command_channel<int>();
  auto total = asio::co_spawn(
      context,
      [&receiver = receiver]() -> asio::awaitable<long> {
        long sum = 0;
        while (auto value = co_await receiver.async_receive(asio::use_awaitable)) sum += *value;
        co_return sum;
      },
      asio::use_future);
  // Each thread owns a copy of the sender, and the original is dropped below. The consumer loop
  // therefore ends by itself when the last thread's copy goes, with no end marker sent.
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([copy = sender]() mutable {
      for (int i = 1; i <= kPerProducer; ++i) copy.send(i);
    });
  }
  { auto gone = std::move(sender); }
  std::thread runner([&] { context.run(); });
  for (auto& producer : producers) producer.join();
  ASSERT_EQ(total.wait_for(kPatience), std::future_status::ready);
  // Each producer sends 1 to 500, which sums to 125250, so four of them give 501000. A lost or
  // repeated value would change the total.
  EXPECT_EQ(total.get(), long{kProducers} * kPerProducer * (kPerProducer + 1) / 2);
  runner.join();
}

TEST(CommandChannel, ReceiveRacedAgainstATimerIsCancelledAndTheNextValueStaysQueued) {
  asio::io_context context;
  auto [sender, receiver] = make_command_channel<int>();
  auto winner = asio::co_spawn(
      context,
      [&receiver = receiver]() -> asio::awaitable<std::size_t> {
        asio::steady_timer timer(co_await asio::this_coro::executor, 5ms);
        auto result =
            co_await (timer.async_wait(asio::use_awaitable) || receiver.async_receive(asio::use_awaitable));
        co_return result.index();
      },
      asio::use_future);
  // The race completes only after the losing receive has finished too, so a receive that ignored
  // cancellation would keep this call from returning.
  context.run();
  // Index 0 is the left operand of ||, the timer.
  EXPECT_EQ(winner.get(), 0u);
  sender.send(7);
  EXPECT_EQ(receiver.try_receive(), 7);
}

}  // namespace
}  // namespace korvesta
