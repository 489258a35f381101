#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/key_value.hpp"
#include "net/stream/frame_sink.hpp"
#include "util/command_channel.hpp"
#include "util/keyed_registry.hpp"

namespace korvesta {

// Writes one text message.
struct WsSendText {
  std::string text;
};
// Writes a close message and ends the session.
struct WsClose {};

using WsCommand = std::variant<WsSendText, WsClose>;
using WsCommandSender = CommandSender<WsCommand>;

// What `ws_connect` opens: the arguments as the interface sent them.
struct WsOpenRequest {
  std::string url;
  std::vector<KeyValueItem> headers;
};

// Registry of the open WebSocket sessions: session id to the sending side of its command queue.
// Held behind a shared_ptr so that session tasks keep it alive.
class WebSocketManager : public std::enable_shared_from_this<WebSocketManager> {
 public:
  // Connects and completes the opening handshake (no time limit); then registers the session,
  // sends "connected" through the sink, starts the session task and returns the new session
  // id. Throws KorvestaError (INVALID_URL, STREAM_ERROR); a failure leaves no entry and sends
  // no frame. Defined in websocket_session.cpp.
  boost::asio::awaitable<std::string> connect(WsOpenRequest request, net::FrameSink sink);

  // An entry with the same id is replaced and dropped.
  void register_session(std::string session_id, WsCommandSender sender);
  // The session's own removal when it ends.
  void unregister_session(const std::string& session_id);
  // Queues the text for the session; STREAM_ERROR when it is unknown or its task has ended.
  void send(const std::string& session_id, std::string payload);
  // Removes the session and queues Close for it; an unknown id does nothing. Does not wait.
  void disconnect(const std::string& session_id);
  // Removes every session and queues Close for each; sessions already ended are skipped.
  void disconnect_all();

  std::size_t session_count() const { return sessions_.size(); }

 private:
  KeyedRegistry<WsCommandSender> sessions_;
};

}  // namespace korvesta
