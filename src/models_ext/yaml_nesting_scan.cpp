#include "models_ext/yaml_nesting_scan.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "models/read_error.hpp"
#include "models/read_messages.hpp"

namespace korvesta {
namespace {

bool is_break(char c) { return c == '\n' || c == '\r'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

  void advance() {
    const char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;  // columns count characters, as libyaml's marks do
    }
  }
  void skip_line() {
    while (!at_end() && at() != '\n') advance();
    if (!at_end()) advance();
  }
  void skip_blanks() {
    while (is_blank(at())) advance();
  }
  void skip_word() {
    while (!ends_word(0)) advance();
  }
  std::size_t leading_spaces() const {
    std::size_t spaces = 0;
    while (at(spaces) == ' ') ++spaces;
    return spaces;
  }
  bool at_document_marker() const {
    return column_ == 0 && (text_.substr(pos_, 3) == "---" || text_.substr(pos_, 3) == "...") && ends_word(3);
  }

  int block_indent() const { return indents_.empty() ? -1 : indents_.back(); }

  void check(std::uint32_t column) const {
    if (indents_.size() + flow_depth_ > limit_) {
      throw ReadError(read_messages::with_place({}, read_messages::recursion_limit_exceeded(), line_, column + 1));
    }
  }

  // A block collection starts at `column` when it lies deeper than the open one.
  void open_block(std::uint32_t column) {
    if (static_cast<int>(column) <= block_indent()) return;
    indents_.push_back(static_cast<int>(column));
    check(column);
  }

  // At the start of a line, outside flow collections.
  void line() {
    std::size_t spaces = leading_spaces();
    const char first = at(spaces);
    if (first == '\0' || is_break(first)) return skip_line();  // blank lines change nothing
    if (first == '#') {
      plain_open_ = false;
      return skip_line();
    }
    const bool continues_plain = plain_open_ && static_cast<int>(spaces) > block_indent() &&
                                 !(spaces == 0 && at_document_marker());
    plain_open_ = false;
    while (spaces-- > 0) advance();
    if (continues_plain) return plain(column_);
    if (column_ == 0 && at_document_marker()) {
      indents_.clear();
      for (int i = 0; i < 3; ++i) advance();
      return node();
    }
    if (column_ == 0 && first == '%') return skip_line();  // a directive
    while (block_indent() > static_cast<int>(column_)) indents_.pop_back();
    node();
  }

  // Where a node may begin, outside flow collections; scans to the end of the line.
  void node() {
    for (;;) {
      skip_blanks();
      const char c = at();
      const std::uint32_t column = column_;
      if (c == '\0' || is_break(c) || c == '#') return skip_line();
      if ((c == '-' || c == '?') && ends_word(1)) {
        open_block(column);
        advance();
      } else if (c == ':' && ends_word(1)) {
        advance();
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
          return plain(column);
        }
        return after_node(column);
      }
    }
  }

  // After a quoted scalar, alias or flow collection that began at `column`: a ':' makes it a key.
  void after_node(std::uint32_t column) {
    skip_blanks();
    const char c = at();
    if (c == '\0' || is_break(c) || c == '#') return skip_line();
    if (c == ':' && ends_word(1)) {
      open_block(column);
      advance();
      return node();
    }
    plain(column);
  }

  // A plain scalar outside flow collections, begun at `column`: to a ": " (it was a key),
  // a comment or the end of the line (it may go on in the next one).
  void plain(std::uint32_t column) {
    while (!at_end()) {
      const char c = at();
      if (is_break(c)) {
        plain_open_ = true;
        return skip_line();
      }
      if (c == ':' && ends_word(1)) {
        open_block(column);
        advance();
        return node();
      }
      if (c == '#' && after_blank()) return skip_line();
      advance();
    }
  }

  void quoted() {
    const char quote = at();
    advance();
    while (!at_end()) {
      const char c = at();
      if (quote == '\'' && c == '\'') {
        advance();
        if (at() != '\'') return;  // '' stands for one quote
      } else if (quote == '"' && c == '\\') {
        advance();
      } else if (quote == '"' && c == '"') {
        advance();
        return;
      }
      if (!at_end()) advance();
    }
  }

  // From an opening bracket to the bracket that closes it, across lines.
  void flow() {
    char previous = '[';  // the last character that was not blank, break or comment
    while (!at_end()) {
      const char c = at();
      if (c == '[' || c == '{') {
        ++flow_depth_;
        check(column_);
      } else if (c == ']' || c == '}') {
        if (flow_depth_ > 0) --flow_depth_;
        if (flow_depth_ == 0) return advance();
      } else if ((c == '\'' || c == '"') && std::string_view("[{,:?").find(previous) != std::string_view::npos) {
        quoted();
        previous = c;
        continue;
      } else if (c == '#' && after_blank()) {
        while (!at_end() && at() != '\n') advance();
        continue;
      }
      if (!is_blank(c) && !is_break(c)) previous = c;
      advance();
    }
  }

  // A literal or folded scalar: its header, then every line that belongs to it.
  void block_scalar() {
    advance();
    int explicit_indent = 0;
    while (!at_end() && !is_break(at()) && at() != '#') {
      if (at() >= '1' && at() <= '9') explicit_indent = at() - '0';
      advance();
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
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 0;  // from 0
  std::vector<int> indents_;  // columns of the open block collections, innermost last
  std::uint32_t flow_depth_ = 0;
  bool plain_open_ = false;  // the previous line ended inside a plain scalar
};

}  // namespace

void check_yaml_nesting(std::string_view text, std::uint32_t limit) {
  NestingScan(text, limit).run();
}

}  // namespace korvesta
