#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvesta::net {

// Header names whose values are shown masked (compared trimmed and ASCII lower-cased).
inline constexpr std::array<std::string_view, 6> kSensitiveHeaders{
    "authorization", "proxy-authorization", "cookie", "set-cookie", "x-api-key", "x-auth-token"};

inline constexpr std::string_view kRedactedText = "[REDACTED]";

bool is_sensitive_header(std::string_view name);

// "[REDACTED]" for a non-empty value of a sensitive header, otherwise the value itself.
std::string redact_header_value(std::string_view name, std::string_view value);

// "Basic " and the Base64 of "username:password", both taken exactly as passed.
std::string encode_basic_auth(std::string_view username, std::string_view password);

// Removes NUL, LF, CR and ':' and then trims white space at both ends.
std::string sanitize_header_name(std::string_view name);

// Removes NUL, CR and LF; keeps everything else, blanks included.
std::string sanitize_header_value(std::string_view value);

// Wall-clock milliseconds since the Unix epoch; 0 for a clock set before it.
std::uint64_t now_ms();

}  // namespace korvesta::net
