#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/outbound_message.hpp"
#include "lib/waiting_messages.hpp"
#include "util/delivery_window.hpp"

namespace korvesta::ipc {

// Channel messages the interface may be behind on one channel before a producer that waits
// for room (a stream session) stops reading.
inline constexpr std::size_t kChannelWindow = 1024;
// Bytes of encoded channel messages the interface may be behind on one channel before such a
// producer stops reading; one message is always let through, whatever its size.
inline constexpr std::size_t kChannelWindowBytes = 32 * 1024 * 1024;

// Channel messages of one delivered batch, counted per channel id, with their JSON bytes.
struct ChannelTaken {
  std::uint64_t channel_id;
  std::size_t count;
  std::size_t bytes = 0;
};
using ChannelReceipt = std::vector<ChannelTaken>;
ChannelReceipt channel_receipt(const std::vector<OutboundMessage>& batch);

// The one ordered road from the core to the interface. Replies, events and channel
// messages share it, so a channel's messages always arrive before the reply of the call
// that opened it. Producers are any thread; the consumer is the shell's main loop or the
// driver's writer.
class OutboundQueue {
 public:
  void push(OutboundMessage message);
  // An event that, while the consumer is behind, gives way to newer ones of its name and key
  // beyond the bound.
  void push_bounded(OutboundMessage message, const WaitingBound& bound);

  // Takes everything queued so far, in order.
  std::vector<OutboundMessage> drain();

  // Blocks until something is queued or `stop_waiting` was called; then drains.
  std::vector<OutboundMessage> wait_and_drain();
  void stop_waiting();

  // Called after a push that found the queue empty, so the consumer is woken once per batch.
  void set_wake(std::function<void()> wake);

  // The delivery window of a channel, shared by all of its senders; made on first use.
  std::shared_ptr<DeliveryWindow> channel_window(std::uint64_t channel_id);
  // The consumer has handed these channel messages to the interface (the driver: written
  // out; the window: the page ran them). Opens room in their windows.
  void taken(const ChannelReceipt& receipt);

 private:
  void push_bounded(OutboundMessage message, const WaitingBound* bound);

  std::mutex mutex_;
  std::condition_variable ready_;
  WaitingMessages messages_;
  std::function<void()> wake_;
  bool stopped_ = false;
  std::mutex windows_mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<DeliveryWindow>> windows_;
};

}  // namespace korvesta::ipc
