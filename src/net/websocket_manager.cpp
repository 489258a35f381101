#include "net/websocket_manager.hpp"

namespace korvesta {

void WebSocketManager::register_session(std::string session_id, WsCommandSender sender) {
  sessions_.insert(std::move(session_id), std::move(sender));
}

void WebSocketManager::disconnect(const std::string& session_id) {
  if (auto sender = sessions_.take(session_id)) sender->send(WsClose{});
}

void WebSocketManager::disconnect_all() {
  for (auto& sender : sessions_.take_all()) sender.send(WsClose{});
}

}  // namespace korvesta
