#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/system/error_code.hpp>

#include "util/pending_wait.hpp"

namespace korvesta {

namespace detail {

struct WatchWant {
  std::uint64_t* seen;         // receiver's last seen version, updated when the wait ends
  std::optional<bool> target;  // none: any new value
};

struct WatchState {
  explicit WatchState(bool initial) : value(initial) {}

  std::mutex mutex;
  std::condition_variable changed;
  bool value;
  std::uint64_t version = 0;
  bool sender_alive = true;
  std::size_t receivers = 0;
  PendingWaits<bool, WatchWant> waits;

  // The wait's result when it can end now; updates the receiver's seen version. Under `mutex`.
  std::optional<bool> settle(const WatchWant& want);
  // Ends every wait that can end now. Under `mutex`; the caller completes them after unlocking.
  std::vector<std::unique_ptr<PendingWait<bool>>> take_settled(std::vector<bool>& results);
};

}  // namespace detail

class WatchReceiver;

// Sending side of a boolean watch signal. Dropping it ends the signal for every receiver.
class WatchSender {
 public:
  WatchSender() = default;
  explicit WatchSender(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {}
  ~WatchSender() { close(); }
  WatchSender(WatchSender&& other) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept;
  WatchSender(const WatchSender&) = delete;
  WatchSender& operator=(const WatchSender&) = delete;

  // Stores the value and wakes the receivers; false, storing nothing, when no receiver listens.
  bool send(bool value);
  bool value() const;
  std::size_t receiver_count() const;
  WatchReceiver subscribe() const;
  // Ends the signal now, as dropping the sender does.
  void close();
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<detail::WatchState> state_;
};

// Receiving side; copies are independent receivers, each tracking what it has seen.
// A receiver must outlive its pending waits.
class WatchReceiver {
 public:
  explicit WatchReceiver(std::shared_ptr<detail::WatchState> state);
  ~WatchReceiver();
  WatchReceiver(const WatchReceiver& other);
  WatchReceiver& operator=(const WatchReceiver& other);
  WatchReceiver(WatchReceiver&& other) noexcept;
  WatchReceiver& operator=(WatchReceiver&& other) noexcept;

  bool value() const;
  // Whether the sender is gone.
  bool is_closed() const;

  // Completes with (ec, true) once a value newer than the last seen one was sent, or with
  // (ec, false) when the sender is gone first; operation_aborted when cancelled.
  template <typename Token>
  auto async_changed(Token&& token) {
    return async_wait(std::nullopt, std::forward<Token>(token));
  }

  // Completes with (ec, true) once the value equals `target` (at once if it does already), or
  // with (ec, false) when the sender is gone first; operation_aborted when cancelled.
  template <typename Token>
  auto async_wait_for(bool target, Token&& token) {
    return async_wait(target, std::forward<Token>(token));
  }

  // The same for threads: true once the value equals `target`; false when the sender is gone
  // or the timeout passed first.
  bool wait_for(bool target, std::chrono::milliseconds timeout);

 private:
  template <typename Token>
  auto async_wait(std::optional<bool> target, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, bool)>(
        [state = state_, want = detail::WatchWant{&seen_, target}](auto handler) mutable {
          std::optional<bool> now;
          {
            std::lock_guard lock(state->mutex);
            now = state->settle(want);
            if (!now) state->waits.add(state, want, std::move(handler));
          }
          if (now) detail::PostedWait<bool, decltype(handler)>(std::move(handler)).complete({}, *now);
        },
        token);
  }

  std::shared_ptr<detail::WatchState> state_;
  std::uint64_t seen_ = 0;
};

// A new signal holding `initial`, with its sender and one receiver.
std::pair<WatchSender, WatchReceiver> make_watch(bool initial);

}  // namespace korvesta
