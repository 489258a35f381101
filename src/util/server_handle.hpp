#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "util/watch_signal.hpp"

namespace korvesta {

// A running local server: the sending side of its shutdown signal and the port it is bound to.
// Its accept loop ends when the signal turns true or the sender is gone.
struct ServerHandle {
  WatchSender shutdown;
  std::uint16_t port = 0;
};

// The running-server slot of the mock and proxy services.
class ServerSlot {
 public:
  // Records the handle of a server that just started; a handle still recorded is dropped,
  // which ends that server's loop.
  void record(ServerHandle handle);
  // Takes the handle out, signals shutdown while the loop still listens and drops the sender.
  // Does not wait for the server to end; nothing happens when no server runs.
  void stop();
  // The bound port while a server is recorded.
  std::optional<std::uint16_t> running_port() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ServerHandle> handle_;
};

}  // namespace korvesta
