#pragma once

#include <cstdint>
#include <string>

namespace korvesta::ipc {

enum class OutboundKind { Resolve, Reject, Event, Channel };

// One message for the interface. `json` is always complete JSON text: the result, the
// rejection value (a JSON string or a SerializedError object), the event payload or the
// channel message.
struct OutboundMessage {
  OutboundKind kind;
  std::uint64_t id = 0;  // call id for Resolve/Reject, channel id for Channel
  std::string event;     // event name for Event
  std::string json;
};

}  // namespace korvesta::ipc
