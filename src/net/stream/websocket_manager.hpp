#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/key_value.hpp"
#include "net/stream/frame_sink.hpp"
#include "net/stream/pending_connects.hpp"
#include "util/command_channel.hpp"
#include "util/delivery_window.hpp"
#include "util/keyed_registry.hpp"

namespace korvesta {

// Bytes of texts queued by ws_send and not yet written that a further send waits behind
// before it answers; one text is always queued, whatever its size.
inline constexpr std::size_t kWsSendBacklogBytes = 16 * 1024 * 1024;

// Writes one text message.
struct WsSendText {
  std::string text;
};
// Drops the texts not yet written, writes a close message and ends the session.
struct WsClose {};

using WsCommand = std::variant<WsSendText, WsClose>;
using WsCommandSender = CommandSender<WsCommand>;

// What the registry holds of one session: its command queue and the backlog of its texts,
// which the session takes as it writes them and closes when it ends.
struct WsSessionHandle {
  WsCommandSender commands;
  std::shared_ptr<DeliveryWindow> backlog;
};

// What `ws_connect` opens: the arguments as the interface sent them.
struct WsOpenRequest {
  std::string url;
  std::vector<KeyValueItem> headers;
};

// Registry of the open WebSocket sessions: session id to the sending side of its command queue.
// Held behind a shared_ptr so that session tasks keep it alive.
class WebSocketManager : public std::enable_shared_from_this<WebSocketManager> {
 public:
  // Connects and completes the opening handshake, at most kStreamConnectDeadline and never
  // past disconnect_all; then registers the session, sends "connected" through the sink,
  // starts the session task and returns the new session id. Throws KorvestaError
  // (INVALID_URL, STREAM_ERROR); a failure leaves no entry and sends no frame. Defined in
  // websocket_session.cpp.
  boost::asio::awaitable<std::string> connect(WsOpenRequest request, net::FrameSink sink);

  // An entry with the same id is replaced and dropped. Without a backlog of its own the
  // session gets a new one.
  void register_session(std::string session_id, WsCommandSender sender,
                        std::shared_ptr<DeliveryWindow> backlog = nullptr);
  // The session's own removal when it ends.
  void unregister_session(const std::string& session_id);
  // Queues the text for the session, then, while more than kWsSendBacklogBytes of earlier
  // texts wait to be written, waits for them. STREAM_ERROR when the session is unknown, or its
  // task has ended (also while the send waits).
  boost::asio::awaitable<void> send(std::string session_id, std::string payload);
  // Removes the session and queues Close for it; an unknown id does nothing. Does not wait.
  void disconnect(const std::string& session_id);
  // Removes every session and queues Close for each (sessions already ended are skipped);
  // calls still connecting fail.
  void disconnect_all();

  std::size_t session_count() const { return sessions_.size(); }

 private:
  KeyedRegistry<WsSessionHandle> sessions_;
  net::PendingConnects connects_;
};

}  // namespace korvesta
