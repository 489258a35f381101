#include "commands/stream.hpp"

#include "models/codec.hpp"
#include "state/app_state.hpp"

namespace korvesta::commands::stream {

net::FrameSink channel_frame_sink(ipc::ChannelSender channel) {
  auto window = channel.window();
  return net::FrameSink([channel = std::move(channel)](const StreamFrame& frame) { channel.send(write_json(frame)); },
                        std::move(window));
}

boost::asio::awaitable<std::string> sse_connect(AppState& state, SseOpenRequest request, ipc::ChannelSender on_frame) {
  auto manager = state.sse();
  co_return co_await manager->connect(std::move(request), channel_frame_sink(std::move(on_frame)));
}

boost::asio::awaitable<std::string> ws_connect(AppState& state, WsOpenRequest request, ipc::ChannelSender on_frame) {
  auto manager = state.websocket();
  co_return co_await manager->connect(std::move(request), channel_frame_sink(std::move(on_frame)));
}

}  // namespace korvesta::commands::stream
