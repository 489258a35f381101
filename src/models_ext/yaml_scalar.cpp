#include "models_ext/yaml_scalar.hpp"

#include <cctype>
#include <cstdio>

#include "util/utf8.hpp"

namespace korvesta::yaml_out {
namespace {

// Code point at pos of valid UTF-8 text, and its length.
char32_t decode(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  // The lead byte gives the length. For example, E2 82 AC takes the three-byte case: 0x2000 | 0x80
  // | 0x2C = 0x20AC.
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return (char32_t(lead & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  length = 4;
  return (char32_t(lead & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
         (b(3) & 0x3F);
}

// Characters libyaml accepts in a document without escaping (tab and line feed aside).
bool is_printable(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
}

// NEL, LS and PS are line breaks to libyaml: only escapes carry them.
bool is_break_like(char32_t c) {
  return c == 0x85 || c == 0x2028 || c == 0x2029;
}

struct TextShape {
  bool has_line_feed = false;
  bool needs_escapes = false;  // a character only double quotes can carry
  bool has_tab = false;
};

// Tab and line feed are tested first because is_printable rejects both. A carriage return is
// rejected as well, so it sets needs_escapes.
TextShape shape_of(std::string_view text) {
  TextShape shape;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t c = decode(text, pos, length);
    pos += length;
    if (c == '\n') {
      shape.has_line_feed = true;
    } else if (c == '\t') {
      shape.has_tab = true;
    } else if (!is_printable(c) || is_break_like(c)) {
      shape.needs_escapes = true;
    }
  }
  return shape;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower has undefined behavior for negative char values other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Plain texts that a YAML reader (1.2 core schema, or 1.1 for other tools) would take for
// something else than a string: null, booleans, numbers and their look-alikes.
bool looks_like_other_type(std::string_view text) {
  const std::string folded = lower(text);
  static constexpr std::string_view kWords[] = {"~",   "null", "true", "false", "yes",   "no",    "on",
                                                "off", "y",    "n",    ".inf",  "-.inf", "+.inf", ".nan"};
  for (const std::string_view word : kWords) {
    if (folded == word) return true;
  }
  // Reads the first character, so text must not be empty; can_be_plain checks that beforehand.
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (std::isdigit(first)) return true;
  // Catches forms such as "+1" and ".5", while "./a" stays a plain candidate.
  if ((first == '+' || first == '-' || first == '.') && text.size() > 1) {
    const unsigned char second = static_cast<unsigned char>(text[1]);
    if (std::isdigit(second) || second == '.') return true;
  }
  return false;
}

bool can_be_plain(std::string_view text, const TextShape& shape) {
  if (text.empty() || shape.needs_escapes || shape.has_tab || shape.has_line_feed) return false;
  static constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";
  if (kIndicators.find(text.front()) != std::string_view::npos) return false;
  if (text.front() == ' ' || text.back() == ' ' || text.back() == ':') return false;
  // A colon or hash counts only next to a space: "a:b" can be plain, but "a: b" would read as a
  // mapping and "a #b" would lose its end as a comment.
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) return false;
  return !looks_like_other_type(text);
}

// A line of the text that ends in a blank: editors strip such blanks from a literal block.
bool has_line_with_trailing_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const bool line_ends = pos + 1 == text.size() || text[pos + 1] == '\n';
    if (line_ends && (text[pos] == ' ' || text[pos] == '\t')) return true;
  }
  return false;
}

// A literal block keeps every character but CR (libyaml folds it into a line feed), those
// that need escapes and blanks at the end of a line.
bool can_be_literal(std::string_view text, const TextShape& shape) {
  if (!shape.has_line_feed || shape.needs_escapes) return false;
  return text.find_first_not_of('\n') != std::string_view::npos && text.find('\r') == std::string_view::npos &&
         !has_line_with_trailing_blank(text);
}

void append_single_quoted(std::string& out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    // Doubling is the only escape in this style: - it's becomes '- it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

void append_double_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t c = decode(text, pos, length);
    char code[16];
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
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (is_printable(c) && !is_break_like(c)) {
          out.append(text.substr(pos, length));
        } else if (c <= 0xFF) {
          std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
          out += code;
        } else if (c <= 0xFFFF) {
          std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
          out += code;
        } else {
          std::snprintf(code, sizeof code, "\\U%08X", static_cast<unsigned>(c));
          out += code;
        }
    }
    pos += length;
  }
  out += '"';
}

void append_literal(std::string& out, std::string_view text, int indent) {
  out += " |";
  // The content's indentation is found from its first non-empty line unless given.
  const std::size_t first_content = text.find_first_not_of('\n');
  // Leading white space in the first content line would be mistaken for indentation, so the width
  // is stated; it must match the indent + 2 used below.
  if (first_content != std::string_view::npos &&
      (text[first_content] == ' ' || text[first_content] == '\t')) {
    out += '2';
  }
  std::size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == '\n') ++trailing;
  // The header records the final line feeds: "a\nb" gives "|-", "a\nb\n" gives "|", and "a\n\n"
  // gives "|+".
  if (trailing == 0) {
    out += '-';
  } else if (trailing > 1) {
    out += '+';
  }
  out += '\n';
  // Drops one final line feed because the loop ends each line itself. "a\n\n" leaves "a\n",
  // written as "a" and one empty line.
  const std::string_view body = text.substr(0, text.size() - (trailing > 0 ? 1 : 0));
  std::size_t start = 0;
  // The <= lets an empty last line through; after the last line, start is size + 1 and the loop
  // ends.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = body.substr(start, end - start);
    if (!line.empty()) {
      out.append(static_cast<std::size_t>(indent + 2), ' ');
      out.append(line);
    }
    out += '\n';
    start = end + 1;
  }
}

}  // namespace

void append_text_value(std::string& out, std::string_view raw, int indent) {
  // Declared outside the branch because text may point into it until the end of the function.
  std::string repaired;
  std::string_view text = raw;
  if (!is_valid_utf8(raw)) {
    repaired = utf8_lossy(raw);
    text = repaired;
  }
  const TextShape shape = shape_of(text);
  // Tried first, and returns early because append_literal writes its own leading space and line
  // ends.
  if (can_be_literal(text, shape)) {
    append_literal(out, text, indent);
    return;
  }
  out += ' ';
  if (can_be_plain(text, shape)) {
    out.append(text);
  } else if (!shape.needs_escapes && !shape.has_line_feed) {
    append_single_quoted(out, text);
  } else {
    append_double_quoted(out, text);
  }
  out += '\n';
}

}  // namespace korvesta::yaml_out
