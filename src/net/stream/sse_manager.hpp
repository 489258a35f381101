#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "models/key_value.hpp"
#include "net/stream/frame_sink.hpp"
#include "net/stream/pending_connects.hpp"
#include "util/keyed_registry.hpp"
#include "util/watch_signal.hpp"

namespace korvesta {

// What `sse_connect` opens: the arguments as the interface sent them.
struct SseOpenRequest {
  std::string url;
  std::string method;
  std::vector<KeyValueItem> headers;
  std::optional<std::string> body;
};

// Registry of the open SSE sessions: session id to the sending side of its stop signal.
// Held behind a shared_ptr so that session tasks keep it alive.
class SseManager : public std::enable_shared_from_this<SseManager> {
 public:
  // Sends the request and waits for the head, at most kStreamConnectDeadline and never past
  // disconnect_all; on a success status registers the session, sends "connected" through the
  // sink, starts the session task and returns the new session id. Throws KorvestaError
  // (STREAM_ERROR, or HTTP_ERROR when the client cannot be built); a failure leaves no entry
  // and sends no frame. Defined in sse_session.cpp.
  boost::asio::awaitable<std::string> connect(SseOpenRequest request, net::FrameSink sink);

  // An entry with the same id is replaced and dropped.
  void register_session(std::string session_id, WatchSender stop);
  // The session's own removal when it ends.
  void unregister_session(const std::string& session_id);
  // Removes the session, signals it to stop while it listens and drops the sender. Does not wait.
  void disconnect(const std::string& session_id);
  // The same for every registered session; calls still connecting fail.
  void disconnect_all();

  std::size_t session_count() const { return sessions_.size(); }

 private:
  KeyedRegistry<WatchSender> sessions_;
  net::PendingConnects connects_;
};

}  // namespace korvesta
