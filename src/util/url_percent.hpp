#pragma once

#include <string>
#include <string_view>

// Percent-encoding shared by the URL parser and the form-urlencoded codec.
namespace korvesta::url_percent {

// The URL Standard's percent-encode sets. Each byte of 0x80 and above is in every set,
// so encoding UTF-8 byte by byte gives the same text as encoding code points.
enum class EncodeSet : unsigned char {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,
};

bool in_set(unsigned char byte, EncodeSet set);

// Appends "%XX" (upper-case hex) for one byte.
void append_escaped(std::string& out, unsigned char byte);

// Appends `byte`, escaped when it is in `set`.
inline void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_set(byte, set)) {
    append_escaped(out, byte);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// Percent-decoding of bytes: "%" and two hex digits become that byte; anything else stays.
std::string decode(std::string_view text);

}  // namespace korvesta::url_percent
