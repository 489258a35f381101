#include <optional>
#include <string>
#include <utility>

#include "error/korvesta_error.hpp"
#include "util/hex_digit.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"
#include "workspace/curl.hpp"

namespace korvesta::workspace {
namespace {

// Every backslash before CR LF or LF becomes one space, inside quotes too.
std::string join_line_continuations(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\\\r\n")) {
      out.push_back(' ');
      // Together with the loop's own step this passes all three characters.
      pos += 2;
    } else if (rest.starts_with("\\\n")) {
      out.push_back(' ');
      pos += 1;
    } else {
      out.push_back(text[pos]);
    }
  }
  return out;
}

enum class Quote { None, Single, Double, AnsiC };

// Reads up to max_digits digits of the base at text[pos]; nullopt when there is none.
std::optional<char32_t> read_number(std::string_view text, std::size_t& pos, int base, int max_digits) {
  char32_t value = 0;
  int digits = 0;
  for (; digits < max_digits && pos < text.size(); ++digits, ++pos) {
    const int digit = hex_digit_value(text[pos]);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
  }
  if (digits == 0) return std::nullopt;
  return value;
}

char simple_escape(char letter) {
  switch (letter) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
    case 'E':
      return '\x1b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '\\':
    case '\'':
    case '"':
    case '?':
      return letter;
    default:
      return '\0';
  }
}

// One escape of bash's $'...' quoting, text[pos] being the character after the backslash.
// Appends its bytes to word and returns the position after it; a NUL it makes is returned in
// made_nul instead, since bash ends the string there.
std::size_t read_ansi_c_escape(std::string_view text, std::size_t pos, std::string& word, bool& made_nul) {
  if (pos >= text.size()) {
    word.push_back('\\');
    return pos;
  }
  const char letter = text[pos++];
  if (const char simple = simple_escape(letter); simple != '\0') {
    word.push_back(simple);
    return pos;
  }
  std::optional<char32_t> value;
  bool code_point = false;
  if (letter >= '0' && letter <= '7') {
    --pos;
    value = read_number(text, pos, 8, 3).value() & 0xFF;
  } else if (letter == 'x') {
    value = read_number(text, pos, 16, 2);
  } else if (letter == 'u' || letter == 'U') {
    value = read_number(text, pos, 16, letter == 'u' ? 4 : 8);
    code_point = true;
  } else if (letter == 'c' && pos < text.size() && text[pos] != '\'') {
    const char control = text[pos++];
    value = control == '?' ? 0x7F : (static_cast<unsigned char>(control) & 0x1F);
  }
  if (!value) {  // not an escape bash knows: both characters stay
    word.push_back('\\');
    word.push_back(letter);
    return pos;
  }
  if (*value == 0) {
    made_nul = true;
  } else if (!code_point) {
    word.push_back(static_cast<char>(*value));
  } else if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) {
    word.append(kReplacementCharacter);
  } else {
    append_utf8(word, *value);
  }
  return pos;
}

}  // namespace

std::vector<std::string> shell_tokenize(std::string_view command) {
  const std::string text = join_line_continuations(command);
  std::vector<std::string> words;
  std::string word;
  bool started = false;
  bool escape = false;
  Quote quote = Quote::None;
  bool ansi_c_cut = false;  // a NUL ended the $'...' string: the rest up to its quote is dropped

  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t code_point = decode_utf8_at(text, pos, length);
    const std::string_view character = std::string_view(text).substr(pos, length);
    pos += length;

    if (escape) {
      word.append(character);
      started = true;
      escape = false;
      continue;
    }
    switch (quote) {
      case Quote::Single:
        if (character == "'") {
          quote = Quote::None;
        } else {
          word.append(character);
        }
        break;
      case Quote::Double:
        if (character == "\"") {
          quote = Quote::None;
        } else if (character == "\\") {
          escape = true;
        } else {
          word.append(character);
        }
        break;
      case Quote::AnsiC:
        if (character == "'") {
          quote = Quote::None;
          ansi_c_cut = false;
        } else if (character == "\\") {
          std::string escaped;
          bool made_nul = false;
          pos = read_ansi_c_escape(text, pos, escaped, made_nul);
          if (!ansi_c_cut) word += escaped;
          ansi_c_cut = ansi_c_cut || made_nul;
        } else if (!ansi_c_cut) {
          word.append(character);
        }
        break;
      case Quote::None:
        if (character == "$" && pos < text.size() && text[pos] == '\'') {
          quote = Quote::AnsiC;
          started = true;
          ++pos;
        } else if (is_unicode_space(code_point)) {
          if (started) words.push_back(std::exchange(word, {}));
          started = false;
        } else if (character == "'" || character == "\"") {
          quote = character == "'" ? Quote::Single : Quote::Double;
          started = true;
        } else if (character == "\\") {
          escape = true;
        } else {
          word.append(character);
          started = true;
        }
        break;
    }
  }
  if (quote != Quote::None) throw KorvestaError::invalid_input("unclosed quote in cURL command");
  if (started) words.push_back(std::move(word));
  return words;
}

}  // namespace korvesta::workspace
