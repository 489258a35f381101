#include "net/stream/frame_sink.hpp"

#include "net/redact.hpp"
#include "util/random_uuid.hpp"

namespace korvesta::net {

StreamFrame make_frame(std::string_view protocol, const std::string& session_id, std::string_view direction,
                       std::string event_type, std::string payload) {
  return StreamFrame{.id = new_uuid_v4(),
                     .session_id = session_id,
                     .protocol = std::string(protocol),
                     .direction = std::string(direction),
                     .event_type = std::move(event_type),
                     .payload = std::move(payload),
                     .timestamp_ms = now_ms()};
}

void emit_sys_frame(const FrameSink& sink, std::string_view protocol, const std::string& session_id,
                    std::string event_type, std::string payload) {
  sink(make_frame(protocol, session_id, "sys", std::move(event_type), std::move(payload)));
}

}  // namespace korvesta::net
