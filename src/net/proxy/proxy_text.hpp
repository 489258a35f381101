#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Small text and number helpers of the capture proxy; header-only, so the request reader
// still builds alone for the fuzzer.
namespace korvesta::net::proxy_text {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

inline bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// RFC 9110 token characters: letters, digits and !#$%&'*+-.^_`|~.
inline bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

inline bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(c); });
}

// Optional white space of a header line: blanks and tabs only, so bytes beyond ASCII stay.
inline bool is_ows(char c) {
  return c == ' ' || c == '\t';
}

inline std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && is_ows(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ows(text.back())) text.remove_suffix(1);
  return text;
}

// The scheme of a target that begins with one (RFC 3986: a letter, then letters, digits, '+',
// '-' or '.', then ':'), as written; empty when the target has none.
inline std::string_view target_scheme(std::string_view target) {
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(target.front())) return {};
  for (char c : target.substr(0, colon))
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  return target.substr(0, colon);
}

// Whether the target is an absolute http or https URL, the scheme in any case.
inline bool is_http_absolute_target(std::string_view target) {
  const std::string_view scheme = target_scheme(target);
  return equals_ascii_nocase(scheme, "http") || equals_ascii_nocase(scheme, "https");
}

// Calls `each` with every non-empty member of a comma-separated header value, trimmed.
template <typename Each>
void for_each_list_member(std::string_view value, Each&& each) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view member = trim_ows(value.substr(0, comma));
    if (!member.empty()) each(member);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
}

// a + b, stopping at the largest value.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace korvesta::net::proxy_text
