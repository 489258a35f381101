#include "net/http/json_path.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "net/http/json_path_walk.hpp"
#include "util/unicode_space.hpp"
#include "util/utf8.hpp"

namespace korvesta::net {

namespace {

using nlohmann::json;

using korvesta::is_unicode_space;
using korvesta::trim_unicode_space;

std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0, length = 0; pos < text.size(); pos += length) {
    out.push_back(korvesta::decode_utf8_at(text, pos, length));
  }
  return out;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t cp : code_points) append_utf8(out, cp);
  return out;
}

std::u32string_view trim_code_points(std::u32string_view text) {
  while (!text.empty() && is_unicode_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_space(text.back())) text.remove_suffix(1);
  return text;
}

// An optional sign, then ASCII digits only, within the signed 64-bit range.
std::optional<std::int64_t> read_signed_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a minus but not a plus.
  std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

PathToken name_token(std::string name, bool recursive) {
  if (recursive) return {PathToken::RecursiveKey{std::move(name)}};
  if (const auto index = read_signed_integer(name)) return {PathToken::Index{*index}};
  return {PathToken::Key{std::move(name)}};
}

bool is_quote(char32_t c) { return c == U'\'' || c == U'"'; }

std::size_t skip_space(std::u32string_view text, std::size_t pos) {
  while (pos < text.size() && is_unicode_space(text[pos])) ++pos;
  return pos;
}

// End of a bare name: the next '.' or '[' or the end of the expression.
std::size_t name_end(std::u32string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != U'.' && text[pos] != U'[') ++pos;
  return pos;
}

BracketSegment bracket_token(PathToken token, std::size_t next) { return {std::move(token), next}; }

std::variant<BracketSegment, PathError> quoted_key_segment(std::u32string_view text, std::size_t pos,
                                                          bool recursive) {
  const char32_t quote = text[pos++];
  std::u32string key;
  while (true) {
    if (pos >= text.size()) return PathError{"unclosed quote in JSONPath"};
    const char32_t c = text[pos];
    if (c == quote) break;
    // A backslash takes the next code point literally; a final one stands for itself.
    if (c == U'\\' && pos + 1 < text.size()) {
      key.push_back(text[pos + 1]);
      pos += 2;
    } else {
      key.push_back(c);
      ++pos;
    }
  }
  pos = skip_space(text, pos + 1);
  if (pos >= text.size() || text[pos] != U']') return PathError{"expected ']' after quoted key"};
  std::string name = to_utf8(key);
  PathToken token = recursive ? PathToken{PathToken::RecursiveKey{std::move(name)}}
                              : PathToken{PathToken::Key{std::move(name)}};
  return bracket_token(std::move(token), pos + 1);
}

// nlohmann's tree as the path walk reads it.
struct NlohmannTree {
  using Node = const json*;
  static bool is_object(Node node) { return node->is_object(); }
  static bool is_array(Node node) { return node->is_array(); }
  static std::optional<Node> member(Node object, std::string_view name) {
    const auto it = object->find(name);
    if (it == object->end()) return std::nullopt;
    return &*it;
  }
  static std::optional<Node> element(Node array, std::int64_t k) {
    const auto at = json_path_walk::resolve_index(k, array->size());
    if (!at) return std::nullopt;
    return &(*array)[*at];
  }
  template <class F>
  static void for_each_child(Node node, F&& visit) {
    for (const json& child : *node) visit(&child);
  }
};

}  // namespace

std::string json_value_text(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::variant<BracketSegment, PathError> parse_bracket_segment(std::u32string_view text, std::size_t position,
                                                              bool recursive) {
  const std::size_t pos = skip_space(text, position + 1);
  if (pos >= text.size()) return PathError{"unclosed bracket in JSONPath"};
  if (is_quote(text[pos])) return quoted_key_segment(text, pos, recursive);
  if (text[pos] == U'*') {
    const std::size_t close = skip_space(text, pos + 1);
    if (close >= text.size() || text[close] != U']') return PathError{"expected ']' after '*'"};
    return bracket_token({PathToken::Wildcard{}}, close + 1);
  }
  const std::size_t close = text.find(U']', pos);
  if (close == std::u32string_view::npos) return PathError{"unclosed bracket in JSONPath"};
  const std::string inside = to_utf8(trim_code_points(text.substr(pos, close - pos)));
  const auto index = read_signed_integer(inside);
  if (!index) return PathError{"invalid array index: " + inside};
  return bracket_token({PathToken::Index{*index}}, close + 1);
}

std::variant<std::vector<PathToken>, PathError> tokenize_json_path(std::string_view expression) {
  const std::u32string text = to_code_points(trim_unicode_space(expression));
  if (text.empty()) return PathError{"empty JSONPath expression"};
  const std::size_t n = text.size();
  std::vector<PathToken> tokens;
  std::size_t i = text[0] == U'$' ? 1 : 0;

  auto take_bracket = [&](std::size_t at, bool recursive) -> std::optional<PathError> {
    auto segment = parse_bracket_segment(text, at, recursive);
    if (auto* error = std::get_if<PathError>(&segment)) return std::move(*error);
    auto& parsed = std::get<BracketSegment>(segment);
    tokens.push_back(std::move(parsed.token));
    i = parsed.next;
    return std::nullopt;
  };

  while (i < n) {
    if (text[i] == U'.') {
      const bool recursive = i + 1 < n && text[i + 1] == U'.';
      const std::size_t p = recursive ? i + 2 : i + 1;
      if (p >= n) return PathError{"trailing dot in JSONPath"};
      if (text[p] == U'*') {
        tokens.push_back({PathToken::Wildcard{}});
        i = p + 1;
      } else if (text[p] == U'[') {
        if (auto error = take_bracket(p, recursive)) return std::move(*error);
      } else {
        const std::size_t end = name_end(text, p);
        if (end == p) return PathError{"empty segment in JSONPath"};
        tokens.push_back(name_token(to_utf8(text.substr(p, end - p)), recursive));
        i = end;
      }
    } else if (text[i] == U'[') {
      if (auto error = take_bracket(i, false)) return std::move(*error);
    } else {
      const std::size_t end = name_end(text, i);
      tokens.push_back(name_token(to_utf8(text.substr(i, end - i)), false));
      i = end;
    }
  }
  return tokens;
}

void collect_recursive_key(const json& value, std::string_view name, JsonPathMatches& out) {
  json_path_walk::collect_recursive_key<NlohmannTree>(&value, name, out);
}

std::variant<JsonPathMatches, PathError> query_json_path(const json& root, std::string_view expression) {
  return json_path_walk::query<NlohmannTree>(&root, expression);
}

}  // namespace korvesta::net
