#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/traffic.hpp"
#include "net/mock/mock_service.hpp"

// What the mock server makes of the bytes it read, and the answers it writes: the request
// line, rule matching with hit counting, and the exact bytes of each answer.
namespace korvesta::net {

// The two parts of a request the mock looks at; headers and body are never read.
struct MockRequestLine {
  std::string method;  // ASCII upper case; "GET" when the line has no token
  std::string path;    // cut before the first '?'; "/" when the line has no second token

  bool is_preflight() const { return method == "OPTIONS"; }
  bool operator==(const MockRequestLine&) const = default;
};

// The first line of the bytes read (decoded as UTF-8 with U+FFFD), split on runs of Unicode
// white space.
MockRequestLine parse_mock_request(std::string_view bytes);

// Prefix or exact match on bytes: case-sensitive, no normalisation, no segment boundary.
bool path_matches(const MockRule& rule, std::string_view path);

// Whether the rule answers the request, leaving aside `enabled` and the path: a preflight only
// by an OPTIONS rule, any other method by its own name or "ANY" (ASCII case ignored).
bool method_matches(const MockRule& rule, const MockRequestLine& request);

// Under the rules' lock: the first enabled rule that matches, its hit count raised by one
// (saturating), as a copy taken with the raised count. None when no rule matches.
std::optional<MockRule> take_mock_hit(MockRules& rules, const MockRequestLine& request);

// What the server needs of a hit: the rule's id, count and delay, its head and its body.
struct MockHit {
  std::string rule_id;
  std::uint64_t hit_count = 0;  // after this hit
  std::uint64_t delay_ms = 0;
  std::string head;  // as mock_response_head writes it
  std::string body;
};

// take_mock_hit for the server: the answer is written under the lock, so no whole rule is
// copied per request.
std::optional<MockHit> take_mock_answer(MockRules& rules, const MockRequestLine& request);

// Whether an answer with this status carries the rule's body: 1xx, 204 and 304 never do.
bool mock_status_has_body(std::uint16_t status);

// The mock's own reason phrases; "OK" for every status it does not list.
std::string_view mock_reason(std::uint16_t status);

// Status line and headers of a matched rule's answer, ending with the blank line. Rule headers
// that would contradict the mock's framing (length, transfer coding, connection) are left out.
std::string mock_response_head(const MockRule& rule);

// The fixed answer to an OPTIONS request that no rule takes (225 bytes, no body).
inline constexpr std::string_view kMockPreflightAnswer =
    "HTTP/1.1 204 No Content\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, PUT, PATCH, DELETE, OPTIONS\r\n"
    "Access-Control-Allow-Headers: *\r\n"
    "X-Mock-Engine: Korvesta\r\n"
    "Content-Length: 0\r\n"
    "Connection: close\r\n"
    "\r\n";

// The 404 answer with its JSON body naming the method and path that nothing matched.
std::string mock_not_found_answer(const MockRequestLine& request);

}  // namespace korvesta::net
