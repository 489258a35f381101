#include "update/quoted_input.hpp"

#include "util/utf8.hpp"

namespace korvesta::update {
namespace {

// Byte length of the first `limit` characters of text (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size() && count < limit; ++count) at += utf8_step(text, at).length;
  return at;
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += utf8_step(text, at).length;
  return count;
}

std::string quoted_input(std::string_view text) {
  const std::size_t kept = prefix_bytes(text, kMaxQuotedCharacters);
  if (kept == text.size()) return std::string(text);
  return std::string(text.substr(0, kept)) + "…";
}

}  // namespace korvesta::update
