/*
 * Builds the texts that readers put into ReadError, keeping the wording in one place. The found_*
 * functions describe the offending input, the *_expecting functions describe what was wanted, and
 * invalid_type, invalid_value and invalid_length join such parts into a sentence. with_place then
 * wraps a finished message with its path and position. The functions keep no state and return new
 * strings.
 */
#include "models/read_messages.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/utf8.hpp"

namespace korvesta::read_messages {

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

// The wording depends on the number of choices: one stands alone, two are joined by "or", more
// become a list. For the source "xml" the result is: unknown variant `xml`, expected one of
// `json_path`, `header`, `regex`.
std::string unknown_variant(std::string_view found, std::span<const std::string_view> expected) {
  std::string list;
  const auto quoted = [](std::string_view value) { return "`" + std::string(value) + "`"; };
  if (expected.size() == 1) {
    list = quoted(expected[0]);
  } else if (expected.size() == 2) {
    list = quoted(expected[0]) + " or " + quoted(expected[1]);
  } else {
    list = "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) list += ", ";
      list += quoted(expected[i]);
    }
  }
  return "unknown variant `" + std::string(found) + "`, expected " + list;
}

std::string recursion_limit_exceeded() {
  return "recursion limit exceeded";
}
std::string repetition_limit_exceeded() {
  return "repetition limit exceeded";
}
std::string more_than_one_document() {
  return "deserializing from YAML containing more than one document is not supported";
}
std::string unknown_anchor() {
  return "unknown anchor";
}

std::string found_bool(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}
// Separate from the signed form so that values above the signed 64-bit maximum print correctly.
std::string found_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}
std::string found_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string found_float(double value) {
  std::string text;
  // NaN and infinities are handled first, as they have no decimal digits and must not get ".0"
  // added.
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    // Plain decimal digits, shortest round trip, always with a decimal point.
    char buffer[400];
    // Fixed notation can be long: about 309 digits for the largest doubles and some 327 characters
    // for the smallest, which is why the buffer has 400.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    text.assign(buffer, result.ptr);
    // Keeps a float recognisable as one: 3.0 prints as `3.0`, not as `3`.
    if (text.find('.') == std::string::npos) text += ".0";
  }
  return "floating point `" + text + "`";
}

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  // Repaired first, so the message is valid UTF-8 even when the input wasn't; multi-byte
  // characters then pass through the loop byte by byte.
  const std::string valid = utf8_lossy(text);
  for (const char ch : valid) {
    // Without the cast, bytes from 0x80 up may be negative where char is signed and would be taken
    // for control characters below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char code[12];
          std::snprintf(code, sizeof code, "\\u{%x}", c);
          out += code;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

// Gives "struct KeyValueItem with 3 elements" for that record; only a count of 1 takes the
// singular.
std::string array_form_expecting(std::string_view record_expecting, std::size_t field_count) {
  return std::string(record_expecting) + " with " + std::to_string(field_count) +
         (field_count == 1 ? " element" : " elements");
}

std::string in_sequence_expecting(std::size_t field_count) {
  return std::to_string(field_count) + (field_count == 1 ? " element in sequence" : " elements in sequence");
}

std::string with_place(std::string_view path, std::string_view message, std::size_t line,
                       std::size_t column) {
  std::string out;
  if (!path.empty()) {
    out.append(path);
    out += ": ";
  }
  out.append(message);
  if (line != 1 || column != 1) {
    out += " at line " + std::to_string(line) + " column " + std::to_string(column);
  }
  return out;
}

std::string json_parser_message(const std::exception& error) {
  const std::string_view text = error.what();
  // The library's texts begin with a bracketed id such as "[json.exception.parse_error.101] ".
  // Only the first "] " is searched for, so later brackets stay in the message, and a text without
  // one is returned whole.
  const std::size_t close = text.find("] ");
  return std::string(close == std::string_view::npos ? text : text.substr(close + 2));
}

}  // namespace korvesta::read_messages
