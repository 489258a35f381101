#include "net/stream/websocket_manager.hpp"

#include "error/korvesta_error.hpp"

namespace korvesta {

void WebSocketManager::register_session(std::string session_id, WsCommandSender sender) {
  sessions_.insert(std::move(session_id), std::move(sender));
}

void WebSocketManager::unregister_session(const std::string& session_id) { sessions_.erase(session_id); }

void WebSocketManager::send(const std::string& session_id, std::string payload) {
  auto sender = sessions_.find(session_id);
  if (!sender) throw KorvestaError::stream("WebSocket session not found");
  if (!sender->send(WsSendText{std::move(payload)})) throw KorvestaError::stream("WebSocket session already closed");
}

void WebSocketManager::disconnect(const std::string& session_id) {
  if (auto sender = sessions_.take(session_id)) sender->send(WsClose{});
}

void WebSocketManager::disconnect_all() {
  for (auto& sender : sessions_.take_all()) sender.send(WsClose{});
}

}  // namespace korvesta
