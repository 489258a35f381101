#include "net/stream/sse_parser.hpp"

#include <cstring>

#include "util/unicode_space.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {
namespace {

// The rest of the line after `field`, when the line starts with it.
std::optional<std::string_view> field_value(std::string_view line, std::string_view field) {
  if (!line.starts_with(field)) return std::nullopt;
  return line.substr(field.size());
}

std::string_view without_cr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

SseLimit SseParser::feed(std::string_view chunk, std::vector<SseEvent>& events) {
  if (limit_ != SseLimit::None) return limit_;
  std::string_view rest = chunk;
  if (!buffer_.empty()) {
    const void* found = std::memchr(rest.data(), '\n', rest.size());
    const std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - rest.data()) : rest.size();
    // The carried-over start, the rest of its line and the line feed.
    if (buffer_.size() + end + (found ? 1 : 0) > kSseLineLimit) return limit_ = SseLimit::LineBuffer;
    buffer_.append(rest.substr(0, end));
    if (!found) return limit_;
    const bool within = take_line(without_cr(buffer_), events);
    buffer_.clear();
    if (!within) return limit_ = SseLimit::Payload;
    rest.remove_prefix(end + 1);
  }
  take_lines(rest, events);
  return limit_;
}

void SseParser::take_lines(std::string_view bytes, std::vector<SseEvent>& events) {
  std::size_t consumed = 0;
  while (consumed < bytes.size()) {
    const void* found = std::memchr(bytes.data() + consumed, '\n', bytes.size() - consumed);
    if (found == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    if (end + 1 - consumed > kSseLineLimit) {
      limit_ = SseLimit::LineBuffer;
      return;
    }
    const std::string_view line = without_cr(bytes.substr(consumed, end - consumed));
    consumed = end + 1;
    if (!take_line(line, events)) {
      limit_ = SseLimit::Payload;
      return;
    }
  }
  if (bytes.size() - consumed > kSseLineLimit) {
    limit_ = SseLimit::LineBuffer;
    return;
  }
  buffer_.assign(bytes.substr(consumed));
}

bool SseParser::take_line(std::string_view raw, std::vector<SseEvent>& events) {
  if (raw.empty()) {
    if (has_data_) dispatch(events);
    return true;
  }
  const std::string line = utf8_lossy(raw);
  if (auto value = field_value(line, "event:")) {
    event_name_ = std::string(trim_unicode_space(*value));
  } else if (auto id = field_value(line, "id:")) {
    last_id_ = std::string(trim_unicode_space(*id));
  } else if (auto data = field_value(line, "data:")) {
    if (data->starts_with(' ')) data->remove_prefix(1);
    const std::size_t joined = data_.size() + (has_data_ ? 1 : 0) + data->size();
    if (joined > kSsePayloadLimit) {
      take_data();
      return false;
    }
    if (has_data_) data_ += '\n';
    data_ += *data;
    has_data_ = true;
  }
  return true;
}

std::string SseParser::take_data() {
  std::string data = std::move(data_);
  data_.clear();
  has_data_ = false;
  return data;
}

void SseParser::dispatch(std::vector<SseEvent>& events) {
  std::string type = event_name_;
  if (!last_id_.empty()) type.append("#").append(last_id_);
  events.push_back({std::move(type), take_data()});
  event_name_ = "message";
}

std::optional<SseEvent> SseParser::finish() {
  buffer_.clear();
  if (!has_data_) return std::nullopt;
  return SseEvent{event_name_, take_data()};
}

}  // namespace korvesta::net
