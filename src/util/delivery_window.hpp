#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/system/error_code.hpp>

#include "util/pending_wait.hpp"

namespace korvesta {

namespace detail {

struct WindowState {
  explicit WindowState(std::size_t limit) : capacity(limit) {}

  std::mutex mutex;
  std::size_t capacity;
  std::size_t in_flight = 0;
  PendingWaits<bool, bool> waits;

  // Every wait, taken out once there is room again. Under `mutex`.
  std::vector<std::unique_ptr<PendingWait<bool>>> take_ready() {
    std::vector<std::unique_ptr<PendingWait<bool>>> ready;
    if (in_flight >= capacity) return ready;
    for (auto& entry : waits.entries()) ready.push_back(std::move(entry.wait));
    waits.entries().clear();
    return ready;
  }
};

}  // namespace detail

// Messages sent on one ordered channel that its consumer has not taken yet. Sending never
// blocks or drops; a producer that must not run ahead waits for room before it produces
// more, so the channel's queue stays bounded while nothing is lost or reordered.
class DeliveryWindow {
 public:
  explicit DeliveryWindow(std::size_t capacity) : state_(std::make_shared<detail::WindowState>(capacity)) {}

  void sent(std::size_t count = 1) {
    std::lock_guard lock(state_->mutex);
    state_->in_flight += count;
  }

  // The consumer took `count` messages; wakes the waits once there is room.
  void taken(std::size_t count) {
    std::vector<std::unique_ptr<detail::PendingWait<bool>>> ready;
    {
      std::lock_guard lock(state_->mutex);
      state_->in_flight -= std::min(count, state_->in_flight);
      ready = state_->take_ready();
    }
    for (auto& wait : ready) wait->complete({}, true);
  }

  bool has_room() const {
    std::lock_guard lock(state_->mutex);
    return state_->in_flight < state_->capacity;
  }

  std::size_t in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->in_flight;
  }

  // Completes with (ec, true) once fewer than `capacity` messages are in flight (at once when
  // that holds already); operation_aborted when cancelled.
  template <typename Token>
  auto async_wait_room(Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, bool)>(
        [state = state_](auto handler) {
          bool now = false;
          {
            std::lock_guard lock(state->mutex);
            now = state->in_flight < state->capacity;
            if (!now) state->waits.add(state, true, std::move(handler));
          }
          if (now) detail::PostedWait<bool, decltype(handler)>(std::move(handler)).complete({}, true);
        },
        token);
  }

 private:
  std::shared_ptr<detail::WindowState> state_;
};

}  // namespace korvesta
