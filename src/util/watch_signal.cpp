/*
 * Shares one boolean between a sender and its receivers and wakes waiting threads and asynchronous
 * waits when it is sent or the sender goes away. Both sides hold the same WatchState, whose mutex
 * guards the value, version, receiver count and pending waits. send and close change that state
 * under the lock and then go through publish, which picks the finished waits, unlocks and only
 * then completes them.
 */
#include "util/watch_signal.hpp"

namespace korvesta {
namespace detail {

std::optional<bool> WatchState::settle(const WatchWant& want) {
  // Tested before sender_alive, so a value sent just before the sender closed still counts. A wait
  // for a target also moves seen, so a later wait for a change does not report that same version.
  const bool reached = want.target ? value == *want.target : version != *want.seen;
  if (reached) {
    *want.seen = version;
    return true;
  }
  if (!sender_alive) return false;
  return std::nullopt;
}

std::vector<std::unique_ptr<PendingWait<bool>>> WatchState::take_settled(std::vector<bool>& results) {
  std::vector<std::unique_ptr<PendingWait<bool>>> settled;
  auto& entries = waits.entries();
  for (auto it = entries.begin(); it != entries.end();) {
    if (auto result = settle(it->condition)) {
      settled.push_back(std::move(it->wait));
      results.push_back(*result);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  return settled;
}

}  // namespace detail

namespace {

// Wakes threads and completes the asynchronous waits that the last change settled.
void publish(detail::WatchState& state, std::unique_lock<std::mutex>& lock) {
  std::vector<bool> results;
  auto settled = state.take_settled(results);
  // Completion runs unlocked because the mutex is not recursive and the code it reaches may use
  // the signal again.
  lock.unlock();
  state.changed.notify_all();
  for (std::size_t i = 0; i < settled.size(); ++i) settled[i]->complete({}, results[i]);
}

}  // namespace

WatchSender& WatchSender::operator=(WatchSender&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool WatchSender::send(bool value) {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  if (state_->receivers == 0) return false;
  state_->value = value;
  // The version grows even when the value repeats, so sending true twice counts as two changes.
  ++state_->version;
  publish(*state_, lock);
  return true;
}

bool WatchSender::value() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

std::size_t WatchSender::receiver_count() const {
  if (!state_) return 0;
  std::lock_guard lock(state_->mutex);
  return state_->receivers;
}

WatchReceiver WatchSender::subscribe() const {
  return WatchReceiver(state_);
}

void WatchSender::close() {
  // Taking the pointer out makes a second close, or the destructor after it, a no-op; the local
  // copy keeps the state alive through publish.
  auto state = std::move(state_);
  if (!state) return;
  std::unique_lock lock(state->mutex);
  state->sender_alive = false;
  publish(*state, lock);
}

WatchReceiver::WatchReceiver(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->receivers;
  // A new receiver starts with the current version as seen, so only later sends count as changes.
  seen_ = state_->version;
}

WatchReceiver::~WatchReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  --state_->receivers;
}

WatchReceiver::WatchReceiver(const WatchReceiver& other) : state_(other.state_), seen_(other.seen_) {
  std::lock_guard lock(state_->mutex);
  ++state_->receivers;
}

WatchReceiver& WatchReceiver::operator=(const WatchReceiver& other) {
  if (this != &other) *this = WatchReceiver(other);
  return *this;
}

WatchReceiver::WatchReceiver(WatchReceiver&& other) noexcept
    : state_(std::move(other.state_)), seen_(other.seen_) {}

WatchReceiver& WatchReceiver::operator=(WatchReceiver&& other) noexcept {
  if (this != &other) {
    if (state_) {
      // The guard's block ends before state_ is replaced, since dropping the last reference
      // destroys the mutex.
      std::lock_guard lock(state_->mutex);
      --state_->receivers;
    }
    state_ = std::move(other.state_);
    seen_ = other.seen_;
  }
  return *this;
}

bool WatchReceiver::value() const {
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

bool WatchReceiver::is_closed() const {
  std::lock_guard lock(state_->mutex);
  return !state_->sender_alive;
}

bool WatchReceiver::wait_for(bool target, std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [&] { return state_->value == target || !state_->sender_alive; });
  // Tests the value and not the reason for waking, so a closed signal whose last value equals
  // target still gives true.
  return state_->value == target;
}

std::pair<WatchSender, WatchReceiver> make_watch(bool initial) {
  auto state = std::make_shared<detail::WatchState>(initial);
  WatchReceiver receiver(state);
  return {WatchSender(std::move(state)), std::move(receiver)};
}

}  // namespace korvesta
