#include "util/url_percent.hpp"

#include <array>
#include <cstdint>

#include "util/hex_digit.hpp"

namespace korvesta::url_percent {
namespace {

constexpr std::uint8_t bit(EncodeSet set) {
  // A table entry is eight bits wide and EncodeSet has eight members, so a ninth set needs a wider
  // entry type.
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(set));
}

// Marks `byte` in `set` and in every set built on top of it.
constexpr void mark(std::array<std::uint8_t, 256>& table, unsigned char byte, EncodeSet set) {
  // The recursion follows which sets contain which: marking '#' for Query also reaches
  // SpecialQuery, Path, Userinfo, Component and FormUrlencoded, but not Fragment, which is a
  // separate branch.
  switch (set) {
    case EncodeSet::C0Control:
      table[byte] |= bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment);
      mark(table, byte, EncodeSet::Query);
      break;
    case EncodeSet::Fragment:
      table[byte] |= bit(EncodeSet::Fragment);
      break;
    case EncodeSet::Query:
      table[byte] |= bit(EncodeSet::Query);
      mark(table, byte, EncodeSet::SpecialQuery);
      mark(table, byte, EncodeSet::Path);
      break;
    case EncodeSet::SpecialQuery:
      table[byte] |= bit(EncodeSet::SpecialQuery);
      break;
    case EncodeSet::Path:
      table[byte] |= bit(EncodeSet::Path);
      mark(table, byte, EncodeSet::Userinfo);
      break;
    case EncodeSet::Userinfo:
      table[byte] |= bit(EncodeSet::Userinfo);
      mark(table, byte, EncodeSet::Component);
      break;
    case EncodeSet::Component:
      table[byte] |= bit(EncodeSet::Component);
      mark(table, byte, EncodeSet::FormUrlencoded);
      break;
    case EncodeSet::FormUrlencoded:
      table[byte] |= bit(EncodeSet::FormUrlencoded);
      break;
  }
}

constexpr void mark_all(std::array<std::uint8_t, 256>& table, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) mark(table, static_cast<unsigned char>(c), set);
}

constexpr std::array<std::uint8_t, 256> build_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 0x20; ++byte)
    mark(table, static_cast<unsigned char>(byte), EncodeSet::C0Control);
  // The counter is wider than a byte because an unsigned char could never reach 0x100 and the loop
  // would not end.
  for (unsigned byte = 0x7F; byte < 0x100; ++byte)
    mark(table, static_cast<unsigned char>(byte), EncodeSet::C0Control);
  mark_all(table, " \"<>`", EncodeSet::Fragment);
  mark_all(table, " \"#<>", EncodeSet::Query);
  mark_all(table, "'", EncodeSet::SpecialQuery);
  mark_all(table, "?`{}", EncodeSet::Path);
  mark_all(table, "/:;=@[\\]^|", EncodeSet::Userinfo);
  // '%' enters at Component, so text encoded for a path or query keeps the escapes it already
  // holds, while component encoding turns "%41" into "%2541".
  mark_all(table, "$%&+,", EncodeSet::Component);
  mark_all(table, "!'()~", EncodeSet::FormUrlencoded);
  return table;
}

constexpr std::array<std::uint8_t, 256> kSets = build_table();

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

bool in_set(unsigned char byte, EncodeSet set) {
  return (kSets[byte] & bit(set)) != 0;
}

void append_escaped(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
}

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_digit_value(text[i + 1]);
      int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace korvesta::url_percent
