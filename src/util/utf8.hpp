#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvesta {

// One step of UTF-8 decoding: a well-formed sequence, or the maximal ill-formed subpart
// that one U+FFFD replaces (the Unicode "best practice" that browsers also follow).
struct Utf8Step {
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

inline Utf8Step utf8_step(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {1, true};
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (pos + k >= text.size()) return {k, false};
    const unsigned char c = byte(pos + k);
    if (c < low || c > high) return {k, false};
    low = 0x80;
    high = 0xBF;
  }
  return {need + 1, true};
}

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_valid_utf8(std::string_view bytes);

// The bytes as text, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 bytes of one code point (at most U+10FFFF) to out.
void append_utf8(std::string& out, char32_t code_point);

// Appends the lossy text of the bytes to out.
void append_utf8_lossy(std::string& out, std::string_view bytes);

}  // namespace korvesta
