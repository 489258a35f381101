#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/key_value.hpp"

namespace korvesta::net {

class ResponseJson;

// Deepest nesting of arrays and objects accepted in a parsed body; deeper counts as not JSON.
inline constexpr std::size_t kMaxResponseJsonDepth = 512;

// A small JSON text the user wrote (GraphQL variables) as an nlohmann value, in one pass with
// the same depth bound; nullopt when it is not valid JSON or nests too deep. Response bodies
// are read by ResponseJson instead.
std::optional<nlohmann::json> parse_response_json(std::string_view text);

// What assertions and extractors read of one response, as received (headers unredacted).
// It only refers to the caller's status line, header list and body, which must outlive it.
// The body is parsed as JSON at most once, on first demand, and shared by every rule; a view
// belongs to the one task that evaluates its response.
class ResponseView {
 public:
  ResponseView(std::uint16_t status, std::uint64_t duration_ms, std::span<const KeyValueItem> headers,
               std::string_view body);
  // A body held in a string with room to spare past its end is parsed where it lies.
  ResponseView(std::uint16_t status, std::uint64_t duration_ms, std::span<const KeyValueItem> headers,
               const std::string& body);
  ResponseView(std::uint16_t status, std::uint64_t duration_ms, std::span<const KeyValueItem> headers,
               const char* body)
      : ResponseView(status, duration_ms, headers, std::string_view(body)) {}
  ~ResponseView();
  ResponseView(const ResponseView&) = delete;
  ResponseView& operator=(const ResponseView&) = delete;

  std::uint16_t status() const { return status_; }
  std::uint64_t duration_ms() const { return duration_ms_; }
  // One row per header value, names in lower case, in the order received.
  std::span<const KeyValueItem> headers() const { return headers_; }
  std::string_view body() const { return body_; }

  // The first header whose name equals `name` under ASCII case folding; null when none.
  const KeyValueItem* first_header(std::string_view name) const;

  // The body parsed as JSON; null when it is not valid JSON.
  const ResponseJson* parsed_json() const;
  // Whether parsed_json() has parsed the body yet.
  bool json_parsed() const { return parsed_.has_value(); }

 private:
  std::uint16_t status_;
  std::uint64_t duration_ms_;
  std::span<const KeyValueItem> headers_;
  std::string_view body_;
  std::size_t spare_after_body_ = 0;  // readable bytes past the body's end
  // Engaged once parsed; holds null when the body was not valid JSON.
  mutable std::optional<std::unique_ptr<ResponseJson>> parsed_;
};

}  // namespace korvesta::net
