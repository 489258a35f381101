/*
 * Produces JSON text for strings and doubles, the two scalar kinds that need more than a plain
 * conversion. Strings are scanned byte by byte through a class table, and stretches that need no
 * change are copied in one piece. Doubles take the shortest round-trip digits, then have their
 * exponent trimmed.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "models/json_writer.hpp"
#include "util/utf8.hpp"

namespace korvesta::json_out {
namespace {

// 0: copied as is; 1: escaped; 2: start of a multi-byte sequence to check.
constexpr std::array<unsigned char, 256> make_byte_classes() {
  // Zero-filled, so whatever isn't set below is copied as is. That includes 0x7F, which JSON
  // allows unescaped.
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = 1;
  classes['"'] = 1;
  classes['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = 2;
  return classes;
}
constexpr auto kByteClasses = make_byte_classes();

void append_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\t':
      out.append("\\t");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\r':
      out.append("\\r");
      return;
    default: {
      const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      // The array has no terminator, so its size is exactly the six characters.
      out.append(code, sizeof code);
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // Room for the text and two quotes; escapes may still make the string grow.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Bytes from run_start up to pos are accepted but not yet copied. Each escape or replacement
  // first flushes them, then restarts the run behind itself. For a"b that gives a, then \", then
  // b.
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const unsigned char cls = kByteClasses[bytes[pos]];
    if (cls == 0) {
      ++pos;
      continue;
    }
    if (cls == 2) {
      const Utf8Step step = utf8_step(text, pos);
      // A valid sequence simply joins the run and is copied unchanged.
      if (step.valid) {
        pos += step.length;
        continue;
      }
      out.append(text.data() + run_start, pos - run_start);
      out.append(kReplacementCharacter);
      // Skips the faulty bytes as one unit, so they yield a single U+FFFD. The loop relies on this
      // length being at least 1.
      pos += step.length;
      run_start = pos;
      continue;
    }
    out.append(text.data() + run_start, pos - run_start);
    append_escape(out, bytes[pos]);
    ++pos;
    run_start = pos;
  }
  // Flushes what follows the last escape; for text without escapes this is the whole copy.
  out.append(text.data() + run_start, size - run_start);
  out.push_back('"');
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[64];
  // No terminator is written, so everything below works with end. The shortest form of a double
  // fits well within 64 bytes.
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // to_chars writes "1e+20" and "1e-07"; the exponent needs neither the sign nor the zeros.
  char* exponent = static_cast<char*>(std::memchr(buffer, 'e', static_cast<std::size_t>(end - buffer)));
  // Plain notation is kept as it is: 0.5 gives "0.5" and 3.0 gives "3", without a decimal point.
  if (exponent == nullptr) {
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return;
  }
  // Copies the digits and the 'e' itself; the exponent is rebuilt after it.
  out.append(buffer, static_cast<std::size_t>(exponent + 1 - buffer));
  const char* digits = exponent + 1;
  if (*digits == '+') ++digits;
  if (*digits == '-') {
    out.push_back('-');
    ++digits;
  }
  while (*digits == '0' && digits + 1 < end) ++digits;
  // The zero loop stops at the last digit, so one always remains. Thus 1e+20 becomes 1e20 and
  // 1.5e-07 becomes 1.5e-7.
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace korvesta::json_out
