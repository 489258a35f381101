#include "util/cancel_flags.hpp"

#include <utility>

namespace korvesta {

CancelWakeUp::CancelWakeUp(CancelWakeUp&& other) noexcept
    : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}

CancelWakeUp& CancelWakeUp::operator=(CancelWakeUp&& other) noexcept {
  if (this != &other) {
    reset();
    owner_ = std::move(other.owner_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void CancelWakeUp::reset() {
  if (auto owner = std::move(owner_)) owner->forget(id_);
  id_ = 0;
}

void RunCancel::cancel() {
  std::unordered_map<std::uint64_t, std::function<void()>> wakes;
  {
    std::lock_guard lock(mutex_);
    set_.store(true);
    wakes.swap(wakes_);
  }
  for (auto& [id, wake] : wakes) wake();
}

CancelWakeUp RunCancel::on_cancel(std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    if (!set_.load()) {
      const std::uint64_t id = next_id_++;
      wakes_.emplace(id, std::move(wake));
      return CancelWakeUp(shared_from_this(), id);
    }
  }
  wake();
  return {};
}

void RunCancel::forget(std::uint64_t id) {
  std::function<void()> dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto found = wakes_.find(id);
  if (found == wakes_.end()) return;
  dropped = std::move(found->second);
  wakes_.erase(found);
}

CancelFlag CancelFlags::add(std::string id) {
  auto flag = std::make_shared<RunCancel>();
  runs_.insert(std::move(id), flag);
  return flag;
}

void CancelFlags::remove(const std::string& id) {
  runs_.erase(id);
}

bool CancelFlags::cancel(const std::string& id) {
  auto flag = runs_.find(id);
  if (!flag) return false;
  (*flag)->cancel();
  return true;
}

bool CancelFlags::cancel_all() {
  auto flags = runs_.values();
  for (const auto& flag : flags) flag->cancel();
  return !flags.empty();
}

}  // namespace korvesta
