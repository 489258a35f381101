#include "net/stream/websocket_manager.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "error/korvesta_error.hpp"

namespace korvesta {

void WebSocketManager::register_session(std::string session_id, WsCommandSender sender,
                                        std::shared_ptr<DeliveryWindow> backlog) {
  if (!backlog) backlog = std::make_shared<DeliveryWindow>(DeliveryWindow::kUnbounded, kWsSendBacklogBytes);
  sessions_.insert(std::move(session_id), {std::move(sender), std::move(backlog)});
}

void WebSocketManager::unregister_session(const std::string& session_id) { sessions_.erase(session_id); }

boost::asio::awaitable<void> WebSocketManager::send(std::string session_id, std::string payload) {
  auto session = sessions_.find(session_id);
  if (!session) throw KorvestaError::stream("WebSocket session not found");
  const std::size_t bytes = payload.size();
  const WindowMark ahead = session->backlog->sent(bytes);
  if (!session->commands.send(WsSendText{std::move(payload)})) {
    session->backlog->taken(1, bytes);
    throw KorvestaError::stream("WebSocket session already closed");
  }
  if (session->backlog->fits(ahead)) co_return;
  auto [ec, room] =
      co_await session->backlog->async_wait_fits(ahead, boost::asio::as_tuple(boost::asio::use_awaitable));
  if (ec || !room) throw KorvestaError::stream("WebSocket session already closed");
}

void WebSocketManager::disconnect(const std::string& session_id) {
  if (auto session = sessions_.take(session_id)) session->commands.send(WsClose{});
}

void WebSocketManager::disconnect_all() {
  connects_.abort_all();
  for (auto& session : sessions_.take_all()) session.commands.send(WsClose{});
}

}  // namespace korvesta
