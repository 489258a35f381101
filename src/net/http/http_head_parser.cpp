#include "net/http/http_head_parser.hpp"

#include <algorithm>

namespace korvesta::net {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// "HTTP/1.1 200 OK" -> 200; 0 when no three-digit code follows the version.
std::uint16_t status_of(std::string_view line) {
  auto space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  std::uint16_t code = 0;
  for (char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = static_cast<std::uint16_t>(code * 10 + (c - '0'));
  }
  return code;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

}  // namespace

bool HttpHeadParser::feed(std::string_view raw) {
  if (complete_) return false;
  std::string_view line = without_line_end(raw);
  if (line.starts_with("HTTP/")) {
    status_ = status_of(line);
    headers_.clear();
    return false;
  }
  if (line.empty()) {
    if (status_ >= 200) {
      complete_ = true;
      return true;
    }
    headers_.clear();
    return false;
  }
  if (is_blank(line.front())) {
    // An obsolete folded continuation belongs to the previous value.
    if (headers_.empty()) return false;
    std::string& value = headers_.back().value;
    if (!value.empty()) value.push_back(' ');
    value.append(trim_blanks(line));
    return false;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  headers_.push_back({lowered(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
  return false;
}

}  // namespace korvesta::net
