/*
 * Swaps a server's handle in and out under a mutex and lets the old one go after the unlock, so no
 * shutdown work runs under the lock.
 */
#include "util/server_handle.hpp"

#include <utility>

namespace korvesta {

void ServerSlot::record(ServerHandle handle) {
  std::optional<ServerHandle> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(handle_, std::move(handle));
  }
}

void ServerSlot::stop() {
  std::optional<ServerHandle> running;
  {
    std::lock_guard lock(mutex_);
    running = std::exchange(handle_, std::nullopt);
  }
  // The slot is already empty here, so a second stop finds nothing to signal.
  if (running) running->shutdown.send(true);
}

std::optional<std::uint16_t> ServerSlot::running_port() const {
  std::lock_guard lock(mutex_);
  if (!handle_) return std::nullopt;
  return handle_->port;
}

}  // namespace korvesta
