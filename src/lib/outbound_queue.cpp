#include "lib/outbound_queue.hpp"

namespace korvesta::ipc {

ChannelReceipt channel_receipt(const std::vector<OutboundMessage>& batch) {
  ChannelReceipt receipt;
  for (const auto& message : batch) {
    if (message.kind != OutboundKind::Channel) continue;
    if (!receipt.empty() && receipt.back().channel_id == message.id) {
      ++receipt.back().count;
      receipt.back().bytes += message.json.size();
    } else {
      receipt.push_back({message.id, 1, message.json.size()});
    }
  }
  return receipt;
}

void OutboundQueue::push(OutboundMessage message) {
  push_bounded(std::move(message), nullptr);
}

void OutboundQueue::push_bounded(OutboundMessage message, const WaitingBound& bound) {
  push_bounded(std::move(message), &bound);
}

void OutboundQueue::push_bounded(OutboundMessage message, const WaitingBound* bound) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    const bool was_empty = messages_.empty();
    if (bound) {
      messages_.push_bounded(std::move(message), *bound);
    } else {
      messages_.push(std::move(message));
    }
    if (was_empty) wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

std::vector<OutboundMessage> OutboundQueue::drain() {
  std::lock_guard lock(mutex_);
  return messages_.take_all();
}

std::vector<OutboundMessage> OutboundQueue::wait_and_drain() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return stopped_ || !messages_.empty(); });
  return messages_.take_all();
}

void OutboundQueue::stop_waiting() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  ready_.notify_all();
}

void OutboundQueue::set_wake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

}  // namespace korvesta::ipc

namespace korvesta::ipc {

std::shared_ptr<DeliveryWindow> OutboundQueue::channel_window(std::uint64_t channel_id) {
  std::lock_guard lock(windows_mutex_);
  std::erase_if(windows_, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = windows_[channel_id];
  auto window = slot.lock();
  if (!window) {
    window = std::make_shared<DeliveryWindow>(kChannelWindow, kChannelWindowBytes);
    slot = window;
  }
  return window;
}

void OutboundQueue::taken(const ChannelReceipt& receipt) {
  for (const auto& [channel_id, count, bytes] : receipt) {
    std::shared_ptr<DeliveryWindow> window;
    {
      std::lock_guard lock(windows_mutex_);
      auto found = windows_.find(channel_id);
      if (found == windows_.end()) continue;
      window = found->second.lock();
      if (!window) windows_.erase(found);
    }
    if (window) window->taken(count, bytes);
  }
}

}  // namespace korvesta::ipc
