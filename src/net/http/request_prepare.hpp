#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// Shortest and longest total time limit of one exchange, in milliseconds.
inline constexpr std::uint64_t kMinRequestTimeoutMs = 500;
inline constexpr std::uint64_t kMaxRequestTimeoutMs = 300'000;

// A token of RFC 9110: what a method and a header name must be.
bool is_http_token(std::string_view text);

// Tab and the printable ASCII bytes 0x20 to 0x7E only.
bool is_visible_ascii_header_value(std::string_view value);

// Validates an interpolated request once and assembles it: the upper-cased method, the
// parsed URL with the query pairs appended, headers, auth, body and the clamped timeout.
// Invalid header rows are left out silently. Throws KorvestaError (INVALID_INPUT for the
// method and GraphQL variables, INVALID_URL for the URL).
PreparedHttpRequest prepare_request(const HttpRequestSpec& request);

// Interpolates the request with the variables, then prepares it; errors as prepare_request.
PreparedHttpRequest build_request(const HttpRequestSpec& request, const std::vector<EnvVariable>& variables);

}  // namespace korvesta::net
