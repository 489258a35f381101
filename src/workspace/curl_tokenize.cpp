/*
 * Cuts a command line into words the way a simple shell would. Line continuations are replaced in
 * a first pass, and then a small state machine walks the text one character at a time, tracking
 * the open quote and a pending backslash. Quotes group characters but do not end a word; only a
 * space outside quotes, or the end of the text, does.
 */
#include <string>
#include <utility>

#include "error/korvesta_error.hpp"
#include "util/unicode_space.hpp"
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

enum class Quote { None, Single, Double };

}  // namespace

std::vector<std::string> shell_tokenize(std::string_view command) {
  const std::string text = join_line_continuations(command);
  std::vector<std::string> words;
  std::string word;
  // Whether a word has begun, kept apart from its text so that '' yields an empty word while a run
  // of spaces yields none.
  bool started = false;
  bool escape = false;
  Quote quote = Quote::None;

  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t code_point = decode_utf8_at(text, pos, length);
    const std::string_view character = std::string_view(text).substr(pos, length);
    pos += length;

    // Comes before the quote handling, so an escaped quote or space is plain text: 'it'\''s' reads
    // as the single word it's.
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
          // A backslash is ordinary text here, since single quotes know no escapes.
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
      case Quote::None:
        if (is_unicode_space(code_point)) {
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
  // Checked after the last character, because a quote may span spaces and line feeds and only the
  // end shows that it was not closed.
  if (quote != Quote::None) throw KorvestaError::invalid_input("unclosed quote in cURL command");
  if (started) words.push_back(std::move(word));
  return words;
}

}  // namespace korvesta::workspace
