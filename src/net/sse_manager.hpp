#pragma once

#include <cstddef>
#include <string>

#include "util/keyed_registry.hpp"
#include "util/watch_signal.hpp"

namespace korvesta {

// Registry of the open SSE sessions: session id to the sending side of its stop signal.
class SseManager {
 public:
  // An entry with the same id is replaced and dropped.
  void register_session(std::string session_id, WatchSender stop);
  // Removes the session, signals it to stop while it listens and drops the sender. Does not wait.
  void disconnect(const std::string& session_id);
  // The same for every registered session.
  void disconnect_all();

  std::size_t session_count() const { return sessions_.size(); }

 private:
  KeyedRegistry<WatchSender> sessions_;
};

}  // namespace korvesta
