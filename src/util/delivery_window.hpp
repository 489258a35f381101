#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/system/error_code.hpp>

#include "util/pending_wait.hpp"

namespace korvesta {

// How far along a window's messages are: everything sent (or taken) so far, counted since
// the window was made, so a place in the order stays comparable while messages leave.
struct WindowMark {
  std::uint64_t messages = 0;
  std::uint64_t bytes = 0;
};

namespace detail {

struct WindowState {
  WindowState(std::size_t limit, std::size_t byte_limit) : capacity(limit), byte_capacity(byte_limit) {}

  std::mutex mutex;
  std::size_t capacity;
  std::size_t byte_capacity;
  WindowMark sent;
  WindowMark taken;
  bool closed = false;
  PendingWaits<bool, WindowMark> waits;

  // Whether a message behind everything sent before `ahead` fits. One message always fits
  // when nothing is ahead of it, whatever its size. Under `mutex`.
  bool fits(const WindowMark& ahead) const {
    const auto messages = ahead.messages - std::min(ahead.messages, taken.messages);
    const auto bytes = ahead.bytes - std::min(ahead.bytes, taken.bytes);
    return messages < capacity && bytes < byte_capacity;
  }

  // The waits that can end now, taken out in the order they began. Under `mutex`.
  std::vector<std::unique_ptr<PendingWait<bool>>> take_ready() {
    std::vector<std::unique_ptr<PendingWait<bool>>> ready;
    auto& entries = waits.entries();
    auto keep = entries.begin();
    for (auto& entry : entries) {
      if (closed || fits(entry.condition)) {
        ready.push_back(std::move(entry.wait));
      } else {
        if (&*keep != &entry) *keep = std::move(entry);
        ++keep;
      }
    }
    entries.erase(keep, entries.end());
    return ready;
  }
};

}  // namespace detail

// Messages sent on one ordered road that its consumer has not taken yet, by count and by
// bytes. Sending never blocks or drops; a producer that must not run ahead waits for room
// before it produces more, so the road stays bounded while nothing is lost or reordered.
// Messages are taken in the order sent.
class DeliveryWindow {
 public:
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  explicit DeliveryWindow(std::size_t capacity, std::size_t byte_capacity = kUnbounded)
      : state_(std::make_shared<detail::WindowState>(capacity, byte_capacity)) {}

  // Counts one message of `bytes`; returns the mark of what was ahead of it.
  WindowMark sent(std::size_t bytes = 0) {
    std::lock_guard lock(state_->mutex);
    const WindowMark ahead = state_->sent;
    ++state_->sent.messages;
    state_->sent.bytes += bytes;
    return ahead;
  }

  // The consumer took `count` messages of `bytes` together; wakes the waits that fit now.
  void taken(std::size_t count, std::size_t bytes = 0) {
    std::vector<std::unique_ptr<detail::PendingWait<bool>>> ready;
    {
      std::lock_guard lock(state_->mutex);
      auto& sent = state_->sent;
      auto& taken = state_->taken;
      taken.messages = std::min(sent.messages, taken.messages + count);
      taken.bytes = std::min(sent.bytes, taken.bytes + bytes);
      ready = state_->take_ready();
    }
    for (auto& wait : ready) wait->complete({}, true);
  }

  // No room ever again: every wait, now and later, completes with false.
  void close() {
    std::vector<std::unique_ptr<detail::PendingWait<bool>>> ready;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
      ready = state_->take_ready();
    }
    for (auto& wait : ready) wait->complete({}, false);
  }

  // Whether a message sent now fits.
  bool has_room() const {
    std::lock_guard lock(state_->mutex);
    return !state_->closed && state_->fits(state_->sent);
  }

  // Whether the message sent behind `ahead` fits by now.
  bool fits(const WindowMark& ahead) const {
    std::lock_guard lock(state_->mutex);
    return !state_->closed && state_->fits(ahead);
  }

  std::size_t in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->sent.messages - state_->taken.messages;
  }

  std::size_t bytes_in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->sent.bytes - state_->taken.bytes;
  }

  // Completes with (ec, true) once a message sent now fits (at once when that holds
  // already), (ec, false) once the window is closed; operation_aborted when cancelled.
  template <typename Token>
  auto async_wait_room(Token&& token) {
    return async_wait_fits(kNow, std::forward<Token>(token));
  }

  // The same for the message sent behind `ahead` (what `sent` returned for it).
  template <typename Token>
  auto async_wait_fits(WindowMark ahead, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, bool)>(
        [state = state_](auto handler, WindowMark mark) {
          std::optional<bool> now;
          {
            std::lock_guard lock(state->mutex);
            if (mark.messages == kNow.messages) mark = state->sent;
            if (state->closed) {
              now = false;
            } else if (state->fits(mark)) {
              now = true;
            } else {
              state->waits.add(state, mark, std::move(handler));
            }
          }
          if (now) detail::PostedWait<bool, decltype(handler)>(std::move(handler)).complete({}, *now);
        },
        token, ahead);
  }

 private:
  // Stands for "whatever is sent by the time the wait begins".
  static constexpr WindowMark kNow{std::numeric_limits<std::uint64_t>::max(), 0};

  std::shared_ptr<detail::WindowState> state_;
};

}  // namespace korvesta
