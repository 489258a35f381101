/*
 * Collects messages from any thread and hands them over in batches. Consumers either block in
 * wait_and_drain or drain when woken.
 */
#include "lib/outbound_queue.hpp"

namespace korvesta::ipc {

void OutboundQueue::push(OutboundMessage message) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    const bool was_empty = messages_.empty();
    messages_.push_back(std::move(message));
    // Three pushes before a drain give one wake. The callback is copied under the lock but called
    // after it is released, so it may call drain itself.
    if (was_empty) wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

std::vector<OutboundMessage> OutboundQueue::drain() {
  std::lock_guard lock(mutex_);
  std::vector<OutboundMessage> out(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
  messages_.clear();
  return out;
}

std::vector<OutboundMessage> OutboundQueue::wait_and_drain() {
  std::unique_lock lock(mutex_);
  // Once stopped, this no longer blocks and may return an empty batch.
  ready_.wait(lock, [&] { return stopped_ || !messages_.empty(); });
  std::vector<OutboundMessage> out(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
  messages_.clear();
  return out;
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
