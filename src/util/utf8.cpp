#include "util/utf8.hpp"

#include <simdjson.h>

namespace korvesta {

// The vectorised check reads the same rules as utf8_step (no overlong forms, no surrogates,
// nothing above U+10FFFF) many bytes at a time.
bool is_valid_utf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

void append_utf8_lossy(std::string& out, std::string_view bytes) {
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Step step = utf8_step(bytes, pos);
    if (step.valid) {
      pos += step.length;
      continue;
    }
    out.append(bytes.substr(run_start, pos - run_start));
    out.append(kReplacementCharacter);
    pos += step.length;
    run_start = pos;
  }
  out.append(bytes.substr(run_start));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_utf8_lossy(out, bytes);
  return out;
}

}  // namespace korvesta
