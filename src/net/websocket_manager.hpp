#pragma once

#include <cstddef>
#include <string>
#include <variant>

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

// Registry of the open WebSocket sessions: session id to the sending side of its command queue.
class WebSocketManager {
 public:
  // An entry with the same id is replaced and dropped.
  void register_session(std::string session_id, WsCommandSender sender);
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
