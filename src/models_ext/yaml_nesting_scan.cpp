#include "models_ext/yaml_nesting_scan.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "models/read_error.hpp"
#include "models/read_messages.hpp"
#include "util/byte_find.hpp"

namespace korvesta {
namespace {

bool is_break(char c) {
  return c == '\n' || c == '\r';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool starts_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Where a plain scalar outside flow collections may end or turn out to be a key.
constexpr ByteSet<4> kPlainStops{':', '#', '\n', '\r'};
// What can open, close or hide a bracket inside a flow collection.
constexpr ByteSet<7> kFlowStops{'[', '{', ']', '}', '\'', '"', '#'};
constexpr ByteSet<1> kSingleQuoteStops{'\''};
constexpr ByteSet<2> kDoubleQuoteStops{'"', '\\'};

// Jumps from one byte that matters to the next; lines and columns are not followed on the
// way but worked out where they are needed (a new block's column, the place of a refusal).
class NestingScan {
 public:
  NestingScan(std::string_view text, std::uint32_t limit) : text_(text), limit_(limit) {}

  void run() {
    while (!at_end()) line();
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char at(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  // Blank, line break or end of text `ahead` characters on.
  bool ends_word(std::size_t ahead) const {
    const char c = at(ahead);
    return c == '\0' || is_blank(c) || is_break(c);
  }
  bool after_blank() const { return pos_ == 0 || is_blank(text_[pos_ - 1]) || is_break(text_[pos_ - 1]); }

  void skip_line() {
    if (at() == '\n') {
      ++pos_;
      return;
    }
    const std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }
  void skip_blanks() {
    while (is_blank(at())) ++pos_;
  }
  void skip_word() {
    while (!ends_word(0)) ++pos_;
  }
  std::size_t leading_spaces() const {
    std::size_t spaces = 0;
    while (at(spaces) == ' ') ++spaces;
    return spaces;
  }
  // At the start of a line.
  bool at_document_marker() const {
    return (text_.substr(pos_, 3) == "---" || text_.substr(pos_, 3) == "...") && ends_word(3);
  }

  // The column of position `at` in characters from 0, as libyaml's marks count them. The
  // positions asked for only move forward, so each byte is counted once.
  std::uint32_t column(std::size_t at) {
    if (at < counted_to_) {
      counted_to_ = 0;
      counted_column_ = 0;
    }
    for (; counted_to_ < at; ++counted_to_) {
      const char c = text_[counted_to_];
      if (c == '\n') {
        counted_column_ = 0;
      } else if (starts_character(c)) {
        ++counted_column_;
      }
    }
    return counted_column_;
  }
  // The current line is known to begin `spaces` bytes back.
  void at_line_start(std::size_t spaces) {
    counted_to_ = pos_;
    counted_column_ = static_cast<std::uint32_t>(spaces);
  }

  int block_indent() const { return indents_.empty() ? -1 : indents_.back(); }
  bool too_deep() const { return indents_.size() + flow_depth_ > limit_; }

  [[noreturn]] void refuse(std::uint32_t column) const {
    const auto before = text_.substr(0, pos_);
    const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    throw ReadError(
        read_messages::with_place({}, read_messages::recursion_limit_exceeded(), line, column + 1));
  }

  // A block collection starts at `start` when it lies deeper than the open one.
  void open_block(std::size_t start) {
    const std::uint32_t at = column(start);
    if (static_cast<int>(at) <= block_indent()) return;
    indents_.push_back(static_cast<int>(at));
    if (too_deep()) refuse(at);
  }

  // At the start of a line, outside flow collections.
  void line() {
    const std::size_t spaces = leading_spaces();
    const char first = at(spaces);
    if (first == '\0' || is_break(first)) return skip_line();  // blank lines change nothing
    if (first == '#') {
      plain_open_ = false;
      return skip_line();
    }
    const bool document_marker = spaces == 0 && at_document_marker();
    const bool continues_plain = plain_open_ && static_cast<int>(spaces) > block_indent() && !document_marker;
    plain_open_ = false;
    pos_ += spaces;
    at_line_start(spaces);
    if (continues_plain) return plain(pos_);
    if (document_marker) {
      indents_.clear();
      pos_ += 3;
      return node();
    }
    if (spaces == 0 && first == '%') return skip_line();  // a directive
    while (block_indent() > static_cast<int>(spaces)) indents_.pop_back();
    node();
  }

  // Where a node may begin, outside flow collections; scans to the end of the line.
  void node() {
    for (;;) {
      skip_blanks();
      const char c = at();
      if (c == '\0' || is_break(c) || c == '#') return skip_line();
      const std::size_t start = pos_;
      if ((c == '-' || c == '?') && ends_word(1)) {
        open_block(start);
        ++pos_;
      } else if (c == ':' && ends_word(1)) {
        ++pos_;
      } else if (c == '&' || c == '!') {
        skip_word();  // anchor or tag: the node follows
      } else if (c == '|' || c == '>') {
        return block_scalar();
      } else {
        if (c == '[' || c == '{') {
          flow();
        } else if (c == '\'' || c == '"') {
          quoted();
        } else if (c == '*') {
          skip_word();
        } else {
          return plain(start);
        }
        return after_node(start);
      }
    }
  }

  // After a quoted scalar, alias or flow collection that began at `start`: a ':' makes it a key.
  void after_node(std::size_t start) {
    skip_blanks();
    const char c = at();
    if (c == '\0' || is_break(c) || c == '#') return skip_line();
    if (c == ':' && ends_word(1)) {
      open_block(start);
      ++pos_;
      return node();
    }
    plain(start);
  }

  // A plain scalar outside flow collections, begun at `start`: to a ": " (it was a key),
  // a comment or the end of the line (it may go on in the next one).
  void plain(std::size_t start) {
    while (!at_end()) {
      pos_ = find_first_of(text_, pos_, kPlainStops);
      if (at_end()) return;
      const char c = text_[pos_];
      if (is_break(c)) {
        plain_open_ = true;
        return skip_line();
      }
      if (c == ':' && ends_word(1)) {
        open_block(start);
        ++pos_;
        return node();
      }
      if (c == '#' && after_blank()) return skip_line();
      ++pos_;
    }
  }

  void quoted() {
    const char quote = text_[pos_++];
    while (!at_end()) {
      pos_ = quote == '\'' ? find_first_of(text_, pos_, kSingleQuoteStops)
                           : find_first_of(text_, pos_, kDoubleQuoteStops);
      if (at_end()) return;
      const char c = text_[pos_];
      if (c == '\\') {
        pos_ = std::min(pos_ + 2, text_.size());  // the escaped character is never the end
        continue;
      }
      ++pos_;
      if (c == '\'' && at() == '\'') {
        ++pos_;  // '' stands for one quote
        continue;
      }
      return;
    }
  }

  // The last byte in [from, to) that is not blank or a line break; `otherwise` when none is.
  char last_visible(std::size_t from, std::size_t to, char otherwise) const {
    for (std::size_t i = to; i > from; --i) {
      const char c = text_[i - 1];
      if (!is_blank(c) && !is_break(c)) return c;
    }
    return otherwise;
  }

  // From an opening bracket to the bracket that closes it, across lines.
  void flow() {
    char previous = '[';      // the last character that was not blank, break or comment
    std::size_t seen = pos_;  // bytes before this are already in `previous`
    while (!at_end()) {
      pos_ = find_first_of(text_, pos_, kFlowStops);
      if (at_end()) return;
      previous = last_visible(seen, pos_, previous);
      const char c = text_[pos_];
      if (c == '[' || c == '{') {
        ++flow_depth_;
        if (too_deep()) refuse(column(pos_));
      } else if (c == ']' || c == '}') {
        if (flow_depth_ > 0) --flow_depth_;
        if (flow_depth_ == 0) {
          ++pos_;
          return;
        }
      } else if ((c == '\'' || c == '"') &&
                 std::string_view("[{,:?").find(previous) != std::string_view::npos) {
        quoted();
        previous = c;
        seen = pos_;
        continue;
      } else if (c == '#' && after_blank()) {
        const std::size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end;
        seen = pos_;
        continue;
      }
      previous = c;
      seen = ++pos_;
    }
  }

  // A literal or folded scalar: its header, then every line that belongs to it.
  void block_scalar() {
    ++pos_;
    int explicit_indent = 0;
    while (!at_end() && !is_break(at()) && at() != '#') {
      if (at() >= '1' && at() <= '9') explicit_indent = at() - '0';
      ++pos_;
    }
    skip_line();
    const int parent = block_indent();
    int indent = 0;
    if (explicit_indent > 0) {
      indent = parent >= 0 ? parent + explicit_indent : explicit_indent;
    } else {
      // Found from the first line that is not empty, as libyaml does.
      int deepest = 0;
      for (std::size_t ahead = pos_; ahead < text_.size();) {
        std::size_t spaces = 0;
        while (ahead + spaces < text_.size() && text_[ahead + spaces] == ' ') ++spaces;
        deepest = std::max(deepest, static_cast<int>(spaces));
        const std::size_t rest = ahead + spaces;
        if (rest >= text_.size() || !is_break(text_[rest])) break;
        ahead = text_.find('\n', rest);
        if (ahead == std::string_view::npos) break;
        ++ahead;
      }
      indent = std::max({deepest, parent + 1, 1});
    }
    while (!at_end()) {
      const std::size_t spaces = leading_spaces();
      const char first = at(spaces);
      if (first != '\0' && !is_break(first) && static_cast<int>(spaces) < indent) return;
      skip_line();
    }
  }

  std::string_view text_;
  std::uint32_t limit_;
  std::size_t pos_ = 0;
  std::size_t counted_to_ = 0;  // column() has counted the bytes before this
  std::uint32_t counted_column_ = 0;
  std::vector<int> indents_;  // columns of the open block collections, innermost last
  std::uint32_t flow_depth_ = 0;
  bool plain_open_ = false;  // the previous line ended inside a plain scalar
};

}  // namespace

void check_yaml_nesting(std::string_view text, std::uint32_t limit) {
  NestingScan(text, limit).run();
}

}  // namespace korvesta
