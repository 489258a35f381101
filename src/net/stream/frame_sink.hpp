#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "models/response.hpp"
#include "util/delivery_window.hpp"

namespace korvesta::net {

// Where a stream session hands its frames: the onFrame channel of the call that opened it.
// Shared by the command body (the "connected" frame) and the session task (every later one),
// so frames reach the channel in the order built. Delivery never fails from the session's
// side; a session that must not outrun the interface waits for room before it reads more.
class FrameSink {
 public:
  using Deliver = std::function<void(const StreamFrame&)>;

  // Without a window the sink never holds a session back.
  explicit FrameSink(Deliver deliver, std::shared_ptr<DeliveryWindow> window = nullptr)
      : deliver_(std::make_shared<Deliver>(std::move(deliver))),
        window_(window ? std::move(window)
                       : std::make_shared<DeliveryWindow>(std::numeric_limits<std::size_t>::max())) {}

  void operator()(const StreamFrame& frame) const { (*deliver_)(frame); }

  bool has_room() const { return window_->has_room(); }

  // Completes (ec, true) once the interface has room for another frame; operation_aborted
  // when cancelled.
  template <typename Token>
  auto async_wait_room(Token&& token) const {
    return window_->async_wait_room(std::forward<Token>(token));
  }

 private:
  std::shared_ptr<Deliver> deliver_;
  std::shared_ptr<DeliveryWindow> window_;
};

// A frame with a fresh id and the current time.
StreamFrame make_frame(std::string_view protocol, const std::string& session_id, std::string_view direction,
                       std::string event_type, std::string payload);

// Builds a "sys" frame of the protocol and hands it to the sink.
void emit_sys_frame(const FrameSink& sink, std::string_view protocol, const std::string& session_id,
                    std::string event_type, std::string payload);

}  // namespace korvesta::net
