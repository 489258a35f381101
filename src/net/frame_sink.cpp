#include "net/frame_sink.hpp"

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "net/redact.hpp"
#include "util/random_uuid.hpp"

namespace korvesta::net {
namespace {

// Random bytes drawn from the kernel at once for this many frame ids: a busy stream makes
// thousands of frames a second, and each draw is a system call.
constexpr std::size_t kIdsPerDraw = 16;

// A version-4 UUID, as new_uuid_v4 makes, from a per-thread stock of random bytes.
std::string new_frame_id() {
  thread_local std::array<std::uint8_t, kIdsPerDraw * sizeof(UuidBytes)> stock;
  thread_local std::size_t used = stock.size();
  if (used == stock.size()) {
    arc4random_buf(stock.data(), stock.size());
    used = 0;
  }
  UuidBytes bytes;
  std::memcpy(bytes.data(), stock.data() + used, bytes.size());
  used += bytes.size();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return format_uuid(bytes);
}

}  // namespace

StreamFrame make_frame(std::string_view protocol, const std::string& session_id, std::string_view direction,
                       std::string event_type, std::string payload) {
  return StreamFrame{.id = new_frame_id(),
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
