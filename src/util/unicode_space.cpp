/*
 * Decodes UTF-8 strictly and uses that to trim white space at both ends. Going forward, the
 * decoded length moves the scan; going backward, the start of the last sequence is estimated from
 * continuation bytes and then checked by decoding it.
 */
#include "util/unicode_space.hpp"

namespace korvesta {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Start of the last UTF-8 sequence that ends at text[end - 1].
std::size_t last_sequence_start(std::string_view text, std::size_t end) {
  // Needs end above 0. Goes back at most three bytes, so on ill-formed text the result may be no
  // sequence start; the caller has to check.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Set up front, so that each early return below leaves a length of 1.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t value = 0;
  // Smallest code point that needs this many bytes. It rejects overlong forms such as C0 A0, which
  // would otherwise decode to a space (0x20).
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (pos + count > text.size()) return kReplacement;
  for (std::size_t i = 1; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) return kReplacement;
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  length = count;
  return value;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_unicode_space(decode_utf8_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = last_sequence_start(text, end);
    std::size_t length = 0;
    const char32_t c = decode_utf8_at(text, start, length);
    // The sequence must end exactly at end: for the bytes 20 80 the start found is the space, but
    // it covers one byte of two, so the stray byte stays.
    if (start + length != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace korvesta
