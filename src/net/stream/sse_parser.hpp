#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvesta::net {

// Bytes of one line, its line feed included; an unfinished line may hold this many.
inline constexpr std::size_t kSseLineLimit = 2'097'152;
// Bytes of one pending event's payload: its data lines and the line feeds joining them.
inline constexpr std::size_t kSsePayloadLimit = 2'097'152;

inline constexpr std::string_view kSseLineLimitText = "SSE line buffer exceeded 2 MiB safety limit";
inline constexpr std::string_view kSsePayloadLimitText = "SSE event payload exceeded 2 MiB safety limit";

// One dispatched event: its frame's event type and payload.
struct SseEvent {
  std::string event_type;
  std::string data;

  bool operator==(const SseEvent&) const = default;
};

// Why the stream cannot go on.
enum class SseLimit { None, LineBuffer, Payload };

// The event-stream reader of one session, fed chunk by chunk as the body arrives. The event
// name is reset after every dispatch; the last event id stays until an "id:" line changes
// it; "retry:" and unknown fields are ignored. Complete lines are read where the chunk holds
// them; only an unfinished line is carried over. The pending payload is kept joined, so an
// event takes no more memory than its payload, however many lines it has.
class SseParser {
 public:
  // Takes one chunk and appends the events it completes to `events`. Once a limit was passed
  // the stream is over: the result names it, and later chunks are not read.
  SseLimit feed(std::string_view chunk, std::vector<SseEvent>& events);

  // The event still pending when the stream ends, under the event name alone; none when it
  // has no data lines (or they were discarded at the payload limit). An unfinished line is dropped.
  std::optional<SseEvent> finish();

 private:
  // The lines of `bytes` after the carried-over start of the first one; sets limit_.
  void take_lines(std::string_view bytes, std::vector<SseEvent>& events);
  // False once the payload limit is passed.
  bool take_line(std::string_view line, std::vector<SseEvent>& events);
  void dispatch(std::vector<SseEvent>& events);
  std::string take_data();

  std::string buffer_;  // the start of an unfinished line
  std::string event_name_ = "message";
  std::string last_id_;
  std::string data_;  // the pending data lines, joined by line feeds
  bool has_data_ = false;
  SseLimit limit_ = SseLimit::None;
};

}  // namespace korvesta::net
