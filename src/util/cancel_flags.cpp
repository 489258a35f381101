/*
 * Hands each run an atomic flag that the registry also holds, so a canceller and the run meet only
 * in that flag.
 */
#include "util/cancel_flags.hpp"

namespace korvesta {

CancelFlag CancelFlags::add(std::string id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  runs_.insert(std::move(id), flag);
  return flag;
}

void CancelFlags::remove(const std::string& id) {
  runs_.erase(id);
}

bool CancelFlags::cancel(const std::string& id) {
  // A copy of the pointer, so the flag outlives a concurrent remove.
  auto flag = runs_.find(id);
  if (!flag) return false;
  (*flag)->store(true);
  return true;
}

bool CancelFlags::cancel_all() {
  auto flags = runs_.values();
  for (const auto& flag : flags) flag->store(true);
  return !flags.empty();
}

}  // namespace korvesta
