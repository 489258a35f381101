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

#include "util/delivery_window.hpp"

namespace korvesta::ipc {

// Channel messages the interface may be behind on one channel before a producer that waits
// for room (a stream session) stops reading.
inline constexpr std::size_t kChannelWindow = 1024;
// Bytes of encoded channel messages the interface may be behind on one channel before such a
// producer stops reading; one message is always let through, whatever its size.
inline constexpr std::size_t kChannelWindowBytes = 32 * 1024 * 1024;

enum class OutboundKind { Resolve, Reject, Event, Channel };

// One message for the interface. `json` is always complete JSON text: the result, the
// rejection value (a JSON string or a SerializedError object), the event payload or the
// channel message.
struct OutboundMessage {
  OutboundKind kind;
  std::uint64_t id = 0;  // call id for Resolve/Reject, channel id for Channel
  std::string event;     // event name for Event
  std::string json;
};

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
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<OutboundMessage> messages_;
  std::function<void()> wake_;
  bool stopped_ = false;
  std::mutex windows_mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<DeliveryWindow>> windows_;
};

}  // namespace korvesta::ipc
