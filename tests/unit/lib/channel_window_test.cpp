
#include <gtest/gtest.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "lib/ipc.hpp"
#include "lib/outbound_queue.hpp"

namespace korvesta::ipc {
namespace {


struct RoomWait {
  boost::system::error_code ec;
  bool done = false;
  bool room = false;
};

// Starts a wait for room, completing on the context, and runs the context's ready handlers.
void wait_room(boost::asio::io_context& context, DeliveryWindow& window, RoomWait& result,
               boost::asio::cancellation_signal* cancel = nullptr) {
  auto handler = boost::asio::bind_executor(
      context, [&result](boost::system::error_code ec, bool room) { result = {ec, true, room}; });
  if (cancel) {
    window.async_wait_room(boost::asio::bind_cancellation_slot(cancel->slot(), handler));
  } else {
    window.async_wait_room(handler);
  }
  context.restart();
  context.poll();
}

TEST(ChannelWindow, SendersOfOneChannelShareAWindowThatOnlyTakenMessagesOpen) {
  auto queue = std::make_shared<OutboundQueue>();
  ChannelSender first(queue, 7);
  ChannelSender second(queue, 7);
  ChannelSender other(queue, 8);
  ASSERT_EQ(first.window(), second.window());
  for (std::size_t i = 0; i < kChannelWindow; ++i) (i % 2 ? first : second).send("1");
  other.send("2");
  EXPECT_FALSE(first.window()->has_room());
  EXPECT_TRUE(other.window()->has_room());

  boost::asio::io_context context;
  RoomWait waited;
  wait_room(context, *first.window(), waited);
  EXPECT_FALSE(waited.done);

  // Replies and events count for no channel; the batch opens room on channel 7 only.
  queue->push({OutboundKind::Resolve, 1, {}, "null"});
  const auto batch = queue->drain();
  const auto receipt = channel_receipt(batch);
  ASSERT_EQ(receipt.size(), 2u);
  queue->taken({{7, 1}});
  context.restart();
  context.poll();
  EXPECT_TRUE(waited.done);
  EXPECT_FALSE(waited.ec);
  queue->taken(receipt);
  EXPECT_EQ(first.window()->in_flight(), 0u);
  EXPECT_EQ(other.window()->in_flight(), 0u);
}

TEST(ChannelWindow, AWaitWithRoomCompletesAtOnceAndACancelledWaitIsAborted) {
  boost::asio::io_context context;
  DeliveryWindow window(1);
  RoomWait at_once;
  wait_room(context, window, at_once);
  EXPECT_TRUE(at_once.done);

  window.sent();
  boost::asio::cancellation_signal cancel;
  RoomWait cancelled;
  wait_room(context, window, cancelled, &cancel);
  EXPECT_FALSE(cancelled.done);
  cancel.emit(boost::asio::cancellation_type::terminal);
  context.restart();
  context.poll();
  EXPECT_TRUE(cancelled.done);
  EXPECT_EQ(cancelled.ec, boost::asio::error::operation_aborted);
  window.taken(5);  // more than in flight: never below zero
  EXPECT_EQ(window.in_flight(), 0u);
}

TEST(ChannelWindow, BytesWaitingBoundAChannelTooWhileOneMessageAlwaysGoes) {
  auto queue = std::make_shared<OutboundQueue>();
  ChannelSender sender(queue, 3);
  const auto& window = sender.window();
  EXPECT_TRUE(window->has_room());
  sender.send(std::string(kChannelWindowBytes + 1, '1'));  // larger than the window: still sent
  EXPECT_FALSE(window->has_room());
  queue->taken(channel_receipt(queue->drain()));
  EXPECT_TRUE(window->has_room());

  sender.send(std::string(kChannelWindowBytes / 2, '1'));
  EXPECT_TRUE(window->has_room());
  sender.send(std::string(kChannelWindowBytes / 2, '1'));
  EXPECT_FALSE(window->has_room());
  boost::asio::io_context context;
  RoomWait waited;
  wait_room(context, *window, waited);
  EXPECT_FALSE(waited.done);
  queue->taken({{3, 1, kChannelWindowBytes / 2}});
  context.restart();
  context.poll();
  EXPECT_TRUE(waited.done && waited.room);
  EXPECT_EQ(window->bytes_in_flight(), kChannelWindowBytes / 2);
}

// Producers that queue first and wait afterwards: each waits only for what is ahead of it.
TEST(ChannelWindow, AWaitBehindAMarkEndsOnceWhatIsAheadFitsAndAClosedWindowEndsEveryWait) {
  DeliveryWindow window(DeliveryWindow::kUnbounded, 100);
  const WindowMark first = window.sent(80);
  const WindowMark second = window.sent(80);
  const WindowMark third = window.sent(80);
  EXPECT_TRUE(window.fits(first));
  EXPECT_TRUE(window.fits(second));
  EXPECT_FALSE(window.fits(third));

  boost::asio::io_context context;
  std::vector<bool> ended(2, false);
  for (int i = 0; i < 2; ++i) {
    window.async_wait_fits(i == 0 ? third : window.sent(10),
                           boost::asio::bind_executor(context, [&ended, i](boost::system::error_code,
                                                                           bool room) { ended[i] = room; }));
  }
  context.poll();
  EXPECT_EQ(ended, (std::vector<bool>{false, false}));
  window.taken(1, 80);  // 80 bytes left ahead of the third, 160 of the fourth
  context.restart();
  context.poll();
  EXPECT_EQ(ended, (std::vector<bool>{true, false}));
  window.taken(1, 80);
  context.restart();
  context.poll();
  EXPECT_EQ(ended, (std::vector<bool>{true, true}));

  window.sent(100);
  RoomWait closed;
  wait_room(context, window, closed);
  window.close();
  context.restart();
  context.poll();
  EXPECT_TRUE(closed.done);
  EXPECT_FALSE(closed.room);
  EXPECT_FALSE(window.has_room());
}

}  // namespace
}  // namespace korvesta::ipc
