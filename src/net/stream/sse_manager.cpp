#include "net/stream/sse_manager.hpp"

namespace korvesta {

void SseManager::register_session(std::string session_id, WatchSender stop) {
  sessions_.insert(std::move(session_id), std::move(stop));
}

void SseManager::unregister_session(const std::string& session_id) { sessions_.erase(session_id); }

void SseManager::disconnect(const std::string& session_id) {
  if (auto stop = sessions_.take(session_id)) stop->send(true);
}

void SseManager::disconnect_all() {
  connects_.abort_all();
  for (auto& stop : sessions_.take_all()) stop.send(true);
}

}  // namespace korvesta
