#include "net/mock/mock_answer.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <utility>

#include "models/codec.hpp"
#include "net/redact.hpp"
#include "util/ascii_case.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"

namespace korvesta {
namespace net {
namespace {
// The body of the 404 answer: {"error":…,"method":…,"path":…}.
struct MockNotFound {
  std::string error;
  std::string method;
  std::string path;
};
}  // namespace
}  // namespace net

template <>
struct RecordTraits<net::MockNotFound> {
  static constexpr std::string_view expecting = "struct MockNotFound";
  static constexpr auto fields =
      std::make_tuple(field("error", &net::MockNotFound::error), field("method", &net::MockNotFound::method),
                      field("path", &net::MockNotFound::path));
};

namespace net {
namespace {

constexpr std::string_view kNotFoundError = "no mock route matched";

// The most a head's own lines take (status line, added headers, length, Connection), so a
// head is written into one allocation.
constexpr std::size_t kMockHeadFixedBytes = 200;

// Rule headers the mock's own framing decides: written beside it they would contradict it.
constexpr std::array<std::string_view, 3> kMockFramingHeaders{"content-length", "transfer-encoding",
                                                              "connection"};

bool is_framing_header(std::string_view name) {
  return std::any_of(kMockFramingHeaders.begin(), kMockFramingHeaders.end(),
                     [name](std::string_view framing) { return equals_ignoring_ascii_case(name, framing); });
}

// The first enabled rule that matches, its count raised (saturating). The caller holds the lock.
MockRule* count_hit(MockRules& rules, const MockRequestLine& request) {
  for (auto& rule : rules.list) {
    if (!rule.enabled || !path_matches(rule, request.path) || !method_matches(rule, request)) continue;
    if (rule.hit_count < std::numeric_limits<std::uint64_t>::max()) ++rule.hit_count;
    return &rule;
  }
  return nullptr;
}

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 11> kMockReasons{{
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
}};

// The first two tokens of the line, split on runs of Unicode white space.
std::pair<std::string_view, std::string_view> first_two_tokens(std::string_view line) {
  std::array<std::string_view, 2> tokens;
  std::size_t found = 0;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < line.size() && found < tokens.size()) {
    std::size_t length = 1;
    const bool space = is_unicode_space(decode_utf8_at(line, pos, length));
    if (space && start != std::string_view::npos) {
      tokens[found++] = line.substr(start, pos - start);
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    pos += length;
  }
  if (found < tokens.size() && start != std::string_view::npos) tokens[found] = line.substr(start);
  return {tokens[0], tokens[1]};
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

MockRequestLine parse_mock_request(std::string_view bytes) {
  // A line feed never belongs to a multi-byte sequence, so the first line is found in the
  // bytes before decoding; an ASCII line decodes to itself.
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  std::string decoded;
  if (!is_ascii(line)) {
    decoded = utf8_lossy(line);
    line = decoded;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  const auto [method, target] = first_two_tokens(line);
  MockRequestLine request;
  request.method = method.empty() ? "GET" : to_ascii_upper(method);
  request.path = target.empty() ? "/" : std::string(target.substr(0, target.find('?')));
  return request;
}

bool path_matches(const MockRule& rule, std::string_view path) {
  return rule.match_prefix ? path.starts_with(rule.path) : path == rule.path;
}

bool method_matches(const MockRule& rule, const MockRequestLine& request) {
  if (request.is_preflight()) return equals_ignoring_ascii_case(rule.method, "OPTIONS");
  return equals_ignoring_ascii_case(rule.method, "ANY") ||
         equals_ignoring_ascii_case(rule.method, request.method);
}

std::optional<MockRule> take_mock_hit(MockRules& rules, const MockRequestLine& request) {
  std::lock_guard lock(rules.mutex);
  const MockRule* rule = count_hit(rules, request);
  if (rule == nullptr) return std::nullopt;
  return *rule;
}

std::optional<MockHit> take_mock_answer(MockRules& rules, const MockRequestLine& request) {
  std::lock_guard lock(rules.mutex);
  const MockRule* rule = count_hit(rules, request);
  if (rule == nullptr) return std::nullopt;
  return MockHit{rule->id, rule->hit_count, rule->delay_ms, mock_response_head(*rule),
                 mock_status_has_body(rule->status) ? rule->body : std::string()};
}

bool mock_status_has_body(std::uint16_t status) {
  return !(status >= 100 && status < 200) && status != 204 && status != 304;
}

std::string_view mock_reason(std::uint16_t status) {
  for (const auto& [code, reason] : kMockReasons) {
    if (code == status) return reason;
  }
  return "OK";
}

std::string mock_response_head(const MockRule& rule) {
  std::size_t header_bytes = 0;
  for (const auto& header : rule.headers) header_bytes += header.key.size() + header.value.size() + 4;
  std::string head;
  head.reserve(kMockHeadFixedBytes + header_bytes);
  head.append("HTTP/1.1 ");
  json_out::append_unsigned(head, rule.status);
  head.append(" ").append(mock_reason(rule.status)).append("\r\n");

  bool has_content_type = false;
  bool has_allow_origin = false;
  for (const auto& header : rule.headers) {
    if (!header.enabled) continue;
    const std::string name = sanitize_header_name(header.key);
    if (name.empty() || is_framing_header(name)) continue;
    has_content_type = has_content_type || equals_ignoring_ascii_case(name, "content-type");
    has_allow_origin = has_allow_origin || equals_ignoring_ascii_case(name, "access-control-allow-origin");
    head.append(name).append(": ").append(sanitize_header_value(header.value)).append("\r\n");
  }
  if (!has_content_type) head.append("Content-Type: application/json; charset=utf-8\r\n");
  if (!has_allow_origin) head.append("Access-Control-Allow-Origin: *\r\n");
  head.append("X-Mock-Engine: Korvesta\r\n");
  // 1xx and 204 must not carry a length (RFC 9110 8.6); a 304's would name a body not sent.
  if (mock_status_has_body(rule.status)) {
    head.append("Content-Length: ");
    json_out::append_unsigned(head, rule.body.size());
    head.append("\r\n");
  }
  head.append("Connection: close\r\n\r\n");
  return head;
}

std::string mock_not_found_answer(const MockRequestLine& request) {
  const std::string body =
      write_json(MockNotFound{std::string(kNotFoundError), request.method, request.path});
  std::string answer =
      "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
      "Content-Length: ";
  json_out::append_unsigned(answer, body.size());
  answer.append("\r\nConnection: close\r\n\r\n").append(body);
  return answer;
}

}  // namespace net
}  // namespace korvesta
