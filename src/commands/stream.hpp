#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "lib/ipc.hpp"
#include "net/stream/sse_manager.hpp"
#include "net/stream/websocket_manager.hpp"

namespace korvesta {
class AppState;
}

// Bodies of the live-stream commands that open sessions.
namespace korvesta::commands::stream {

// The onFrame channel as a frame sink: every frame as its JSON record, held back by the
// channel's delivery window.
net::FrameSink channel_frame_sink(ipc::ChannelSender channel);

// Opens an SSE session and returns its id once the server has answered with a success status.
boost::asio::awaitable<std::string> sse_connect(AppState& state, SseOpenRequest request, ipc::ChannelSender on_frame);

// Opens a WebSocket session and returns its id once the opening handshake has succeeded.
boost::asio::awaitable<std::string> ws_connect(AppState& state, WsOpenRequest request, ipc::ChannelSender on_frame);

}  // namespace korvesta::commands::stream
