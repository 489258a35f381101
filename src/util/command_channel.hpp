#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/async_result.hpp>
#include <boost/system/error_code.hpp>

#include "util/pending_wait.hpp"

namespace korvesta {

namespace detail {

template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  PendingWaits<std::optional<T>, std::monostate> waits;

  // Hands the front value, or the end of the channel, to a pending wait. Under `mutex`.
  std::unique_ptr<PendingWait<std::optional<T>>> take_ready(std::optional<T>& result) {
    auto& entries = waits.entries();
    if (entries.empty()) return nullptr;
    if (!queue.empty()) {
      result = std::move(queue.front());
      queue.pop_front();
    } else if (senders != 0) {
      return nullptr;
    }
    auto wait = std::move(entries.front().wait);
    entries.erase(entries.begin());
    return wait;
  }

  void wake(std::unique_lock<std::mutex>& lock) {
    std::optional<T> result;
    auto ready = take_ready(result);
    lock.unlock();
    arrived.notify_all();
    if (ready) ready->complete({}, std::move(result));
  }
};

}  // namespace detail

// Sending side of an unbounded first-in first-out channel; copies are further producers.
// The channel ends for the receiver when the last sender is gone and the queue is drained.
template <typename T>
class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  ~CommandSender() { release(); }
  CommandSender(const CommandSender& other) : CommandSender(other.state_) {}
  CommandSender& operator=(const CommandSender& other) {
    if (this != &other) *this = CommandSender(other);
    return *this;
  }
  CommandSender(CommandSender&& other) noexcept = default;
  CommandSender& operator=(CommandSender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }

  // Queues the value; false, dropping it, when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    state_->wake(lock);
    return true;
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  void release() {
    auto state = std::move(state_);
    if (!state) return;
    std::unique_lock lock(state->mutex);
    --state->senders;
    state->wake(lock);
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The one receiving side. Dropping it refuses further sends and drops what is queued.
// A receiver must outlive its pending wait.
template <typename T>
class CommandReceiver {
 public:
  explicit CommandReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ~CommandReceiver() {
    if (!state_) return;
    std::deque<T> dropped;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    dropped.swap(state_->queue);
  }
  CommandReceiver(CommandReceiver&&) noexcept = default;
  CommandReceiver& operator=(CommandReceiver&&) noexcept = delete;
  CommandReceiver(const CommandReceiver&) = delete;
  CommandReceiver& operator=(const CommandReceiver&) = delete;

  // The front value, if one is queued.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
  }

  // Completes with (ec, value), or with (ec, none) once every sender is gone and the queue is
  // empty; operation_aborted when cancelled.
  template <typename Token>
  auto async_receive(Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::optional<T>)>(
        [state = state_](auto handler) {
          std::unique_lock lock(state->mutex);
          state->waits.add(state, std::monostate{}, std::move(handler));
          state->wake(lock);
        },
        token);
  }

  // The same for threads: a value, or none when the channel ended or the timeout passed.
  std::optional<T> receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    state_->arrived.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked();
  }

 private:
  std::optional<T> pop_locked() {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<CommandSender<T>, CommandReceiver<T>> make_command_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  CommandSender<T> sender(state);
  return {std::move(sender), CommandReceiver<T>(std::move(state))};
}

}  // namespace korvesta
