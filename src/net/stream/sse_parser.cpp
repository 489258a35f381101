#include "net/stream/sse_parser.hpp"

#include <cstring>
#include <limits>

#include "util/unicode_space.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The rest of the line after `field`, when the line starts with it.
std::optional<std::string_view> field_value(std::string_view line, std::string_view field) {
  if (!line.starts_with(field)) return std::nullopt;
  return line.substr(field.size());
}

}  // namespace

SseLimit SseParser::feed(std::string_view chunk, std::vector<SseEvent>& events) {
  if (limit_ != SseLimit::None) return limit_;
  if (saturating_add(buffer_.size(), chunk.size()) > kSseLineLimit) return limit_ = SseLimit::LineBuffer;

  // Lines are read straight from the chunk when nothing is carried over.
  std::string_view bytes = chunk;
  if (!buffer_.empty()) {
    buffer_.append(chunk);
    bytes = buffer_;
  }
  std::size_t consumed = 0;
  while (consumed < bytes.size()) {
    const void* found = std::memchr(bytes.data() + consumed, '\n', bytes.size() - consumed);
    if (found == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::string_view line = bytes.substr(consumed, end - consumed);
    if (line.ends_with('\r')) line.remove_suffix(1);
    consumed = end + 1;
    if (!take_line(line, events)) {
      limit_ = SseLimit::Payload;
      break;
    }
  }
  if (bytes.data() == buffer_.data()) {
    buffer_.erase(0, consumed);
  } else {
    buffer_.assign(bytes.substr(consumed));
  }
  return limit_;
}

bool SseParser::take_line(std::string_view raw, std::vector<SseEvent>& events) {
  if (raw.empty()) {
    if (!data_lines_.empty()) dispatch(events);
    return true;
  }
  const std::string line = utf8_lossy(raw);
  if (auto value = field_value(line, "event:")) {
    event_name_ = std::string(trim_unicode_space(*value));
  } else if (auto id = field_value(line, "id:")) {
    last_id_ = std::string(trim_unicode_space(*id));
  } else if (auto data = field_value(line, "data:")) {
    if (data->starts_with(' ')) data->remove_prefix(1);
    pending_bytes_ = saturating_add(pending_bytes_, data->size());
    if (pending_bytes_ > kSsePayloadLimit) {
      data_lines_.clear();
      pending_bytes_ = 0;
      return false;
    }
    data_lines_.emplace_back(*data);
  }
  return true;
}

std::string SseParser::joined_data() const {
  std::string joined;
  joined.reserve(pending_bytes_ + data_lines_.size());
  for (std::size_t i = 0; i < data_lines_.size(); ++i) {
    if (i != 0) joined += '\n';
    joined += data_lines_[i];
  }
  return joined;
}

void SseParser::dispatch(std::vector<SseEvent>& events) {
  std::string type = event_name_;
  if (!last_id_.empty()) type.append("#").append(last_id_);
  events.push_back({std::move(type), joined_data()});
  data_lines_.clear();
  pending_bytes_ = 0;
  event_name_ = "message";
}

std::optional<SseEvent> SseParser::finish() {
  buffer_.clear();
  if (data_lines_.empty()) return std::nullopt;
  SseEvent pending{event_name_, joined_data()};
  data_lines_.clear();
  pending_bytes_ = 0;
  return pending;
}

}  // namespace korvesta::net
