#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "models/json_writer.hpp"
#include "util/huge_pages.hpp"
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

// What each ASCII byte is written as (itself, or its escape), padded to eight bytes so it is
// stored in one move.
struct Escape {
  char text[8];
  std::size_t length;
};
constexpr std::array<Escape, 128> make_escapes() {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<Escape, 128> escapes{};
  for (int c = 0x20; c < 0x80; ++c) escapes[c] = {{static_cast<char>(c), 0, 0, 0, 0, 0, 0, 0}, 1};
  for (int c = 0; c < 0x20; ++c) {
    escapes[c] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF], 0, 0}, 6};
  }
  const std::pair<char, char> short_forms[] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'},
                                               {'\n', 'n'}, {'\f', 'f'},  {'\r', 'r'}};
  for (const auto& [byte, letter] : short_forms) {
    escapes[static_cast<unsigned char>(byte)] = {{'\\', letter, 0, 0, 0, 0, 0, 0}, 2};
  }
  return escapes;
}
constexpr auto kEscapes = make_escapes();

bool is_ascii_word(std::uint64_t word) { return (word & 0x8080808080808080ull) == 0; }

// Whether any of eight bytes is a control character, a quote, a backslash or not ASCII.
bool word_needs_care(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const auto has_zero_byte = [&](std::uint64_t w) { return (w - kOnes) & ~w & kHigh; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  return ((word & kHigh) | below_space | has_zero_byte(word ^ (kOnes * '"')) |
          has_zero_byte(word ^ (kOnes * '\\'))) != 0;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Written through a cursor into room made ahead (the text, its quotes and the escapes of a
  // typical JSON text inside it); more room is made only when escapes outrun it.
  // Room one word of input may take: each byte stores at most eight (an escape, padded).
  constexpr std::ptrdiff_t kRoomPerWord = 64;
  const std::size_t start = out.size();
  const std::size_t reserved = out.capacity();
  out.resize(start + size + size / 8 + kRoomPerWord + 2);
  if (out.capacity() != reserved) advise_huge_pages(out);
  char* cursor = out.data() + start;
  char* end = out.data() + out.size();
  std::size_t pos = 0;
  // Room for the rest of the text at the rate escapes took so far, an eighth more besides; never
  // less than an eighth more than now, so the growth stays geometric. Doubling instead would
  // fill and copy megabytes a large body never uses.
  const auto make_room = [&] {
    const std::size_t at = static_cast<std::size_t>(cursor - out.data());
    const std::size_t remaining = size - pos;
    const double rate = pos > 0 ? static_cast<double>(at - start) / static_cast<double>(pos) : 1.0;
    const auto for_rest = static_cast<std::size_t>(static_cast<double>(remaining) * std::max(rate, 1.0));
    const std::size_t wanted = at + for_rest + remaining / 8 + kRoomPerWord + 2;
    const std::size_t capacity = out.capacity();
    out.resize(std::max(wanted, out.size() + out.size() / 8 + kRoomPerWord));
    if (out.capacity() != capacity) advise_huge_pages(out);
    cursor = out.data() + at;
    end = out.data() + out.size();
  };
  *cursor++ = '"';
  while (pos < size) {
    if (end - cursor < kRoomPerWord) make_room();
    if (pos + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + pos, sizeof word);
      if (!word_needs_care(word)) {
        std::memcpy(cursor, &word, sizeof word);
        cursor += 8;
        pos += 8;
        continue;
      }
      if (is_ascii_word(word)) {
        // Escapes are frequent in JSON bodies: no branch per byte.
        for (std::size_t i = 0; i < 8; ++i) {
          const Escape& escape = kEscapes[bytes[pos + i]];
          std::memcpy(cursor, escape.text, sizeof escape.text);
          cursor += escape.length;
        }
        pos += 8;
        continue;
      }
    }
    // A word that needs care goes byte by byte (a UTF-8 sequence may run past it).
    const std::size_t word_end = std::min(pos + 8, size);
    while (pos < word_end) {
      const unsigned char c = bytes[pos];
      const unsigned char cls = kByteClasses[c];
      if (cls == 0) {
        *cursor++ = static_cast<char>(c);
        ++pos;
      } else if (cls == 1) {
        const Escape& escape = kEscapes[c];
        std::memcpy(cursor, escape.text, sizeof escape.text);
        cursor += escape.length;
        ++pos;
      } else {
        const Utf8Step step = utf8_step(text, pos);
        const std::string_view kept = step.valid ? text.substr(pos, step.length) : kReplacementCharacter;
        std::memcpy(cursor, kept.data(), kept.size());
        cursor += kept.size();
        pos += step.length;
      }
    }
  }
  if (end - cursor < 1) make_room();
  *cursor++ = '"';
  out.resize(static_cast<std::size_t>(cursor - out.data()));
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
