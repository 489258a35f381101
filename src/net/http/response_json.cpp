#include "net/http/response_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "models/json_writer.hpp"
#include "net/http/json_path_walk.hpp"
#include "util/huge_pages.hpp"

namespace korvesta::net {

namespace {

using simdjson::dom::element_type;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether an integer literal (an optional minus, then digits) fits 64 bits: signed when
// negative, unsigned otherwise.
bool integer_fits(std::string_view literal) {
  const char* end = literal.data() + literal.size();
  if (literal.starts_with('-')) {
    std::int64_t value = 0;
    return std::from_chars(literal.data(), end, value).ec == std::errc();
  }
  std::uint64_t value = 0;
  return std::from_chars(literal.data(), end, value).ec == std::errc();
}

// The text with "e0" after every integer literal (outside strings) that does not fit 64
// bits, so the parser reads it as the floating-point number the record reader makes of it;
// nullopt when there is none.
std::optional<std::string> widen_big_integers(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == '"') {
      for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        if (text[pos] == '\\') ++pos;
      }
      ++pos;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size() && is_number_byte(text[pos])) ++pos;
    const std::string_view literal = text.substr(start, pos - start);
    const bool integer = literal.find_first_of(".eE+", literal.starts_with('-') ? 1 : 0) == std::string_view::npos;
    if (!integer || integer_fits(literal)) continue;
    if (out.empty()) out.reserve(text.size() + 64);
    out.append(text.substr(copied, pos - copied)).append("e0");
    copied = pos;
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

// Deepest nesting of arrays and objects in a text, strings skipped.
std::size_t max_nesting(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        if (text[pos] == '\\') ++pos;
      }
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The parser's buffers grow with the text; the sizes are lower bounds of what was allocated.
void advise_parser_huge_pages(simdjson::dom::parser& parser, std::size_t capacity) {
  if (capacity < kHugePageAdviceMinBytes) return;
  // The document's buffers would otherwise be made inside parse(), too late for the advice.
  if (parser.doc.capacity() < capacity && parser.doc.allocate(capacity) != simdjson::SUCCESS) return;
  advise_huge_pages(parser.doc.tape.get(), (capacity + 3) * sizeof(std::uint64_t));
  advise_huge_pages(parser.doc.string_buf.get(), 5 * capacity / 3);
  if (parser.implementation) {
    advise_huge_pages(parser.implementation->structural_indexes.get(), capacity * sizeof(std::uint32_t));
  }
}

// Parses with the depth bound. The parser's own bound lets one level less through, except
// where the deepest container is empty, so a text it finds too deep is parsed again one level
// looser and its nesting counted.
simdjson::error_code parse_bounded(simdjson::dom::parser& parser, std::string_view text, bool padded,
                                   JsonElement& root) {
  const std::size_t capacity = std::max<std::size_t>(text.size(), 1);
  if (parser.allocate(capacity, kMaxResponseJsonDepth) != simdjson::SUCCESS) return simdjson::MEMALLOC;
  advise_parser_huge_pages(parser, capacity);
  auto error = parser.parse(text.data(), text.size(), !padded).get(root);
  if (error != simdjson::DEPTH_ERROR) return error;
  if (parser.allocate(capacity, kMaxResponseJsonDepth + 1) != simdjson::SUCCESS) return simdjson::MEMALLOC;
  error = parser.parse(text.data(), text.size(), !padded).get(root);
  if (error == simdjson::SUCCESS && max_nesting(text) > kMaxResponseJsonDepth) return simdjson::DEPTH_ERROR;
  return error;
}

// The record writer's text of a floating-point number (shortest round trip, ".0" on whole numbers).
void append_float(std::string& out, double value) { out += nlohmann::json(value).dump(); }

// simdjson's tree as the path walk reads it.
struct SimdjsonTree {
  using Node = JsonElement;
  static bool is_object(Node node) { return node.type() == element_type::OBJECT; }
  static bool is_array(Node node) { return node.type() == element_type::ARRAY; }
  static std::optional<Node> member(Node object, std::string_view name) {
    return find_member(object.get_object().value_unsafe(), name);
  }
  static std::optional<Node> element(Node node, std::int64_t k) {
    const simdjson::dom::array array = node.get_array().value_unsafe();
    const auto at = json_path_walk::resolve_index(k, array.size());
    if (!at) return std::nullopt;
    return array.at(*at).value_unsafe();
  }
  template <class F>
  static void for_each_child(Node node, F&& visit) {
    if (is_array(node)) {
      const simdjson::dom::array array = node.get_array().value_unsafe();
      for (JsonElement child : array) visit(child);
      return;
    }
    for (const auto& [name, child] : members_in_order(node.get_object().value_unsafe())) visit(child);
  }
};

}  // namespace

std::unique_ptr<ResponseJson> ResponseJson::parse(std::string_view text, std::size_t spare_after_text) {
  // The record reader skips one byte-order mark at the very start, and so do we.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::unique_ptr<ResponseJson> parsed(new ResponseJson());
  const bool padded = spare_after_text >= simdjson::SIMDJSON_PADDING;
  auto error = parse_bounded(parsed->parser_, text, padded, parsed->root_);
  if (error == simdjson::NUMBER_ERROR) {
    if (auto widened = widen_big_integers(text)) {
      parsed->widened_ = std::move(*widened);
      const bool widened_padded =
          parsed->widened_.capacity() - parsed->widened_.size() >= simdjson::SIMDJSON_PADDING;
      error = parse_bounded(parsed->parser_, parsed->widened_, widened_padded, parsed->root_);
    }
  }
  if (error != simdjson::SUCCESS) return nullptr;
  parsed->footprint_ = text.size() + parsed->widened_.size();
  return parsed;
}

std::optional<JsonElement> find_member(simdjson::dom::object object, std::string_view name) {
  std::optional<JsonElement> found;
  for (const simdjson::dom::key_value_pair member : object) {
    if (member.key == name) found = member.value;
  }
  return found;
}

std::vector<std::pair<std::string_view, JsonElement>> members_in_order(simdjson::dom::object object) {
  std::vector<std::pair<std::string_view, JsonElement>> members;
  for (const simdjson::dom::key_value_pair member : object) members.emplace_back(member.key, member.value);
  const auto by_name = [](const auto& a, const auto& b) { return a.first < b.first; };
  const auto strictly_ascending = [](const auto& a, const auto& b) { return a.first >= b.first; };
  // Most objects need no sorting; the check is cheaper than the sort.
  if (std::adjacent_find(members.begin(), members.end(), strictly_ascending) == members.end()) return members;
  std::stable_sort(members.begin(), members.end(), by_name);
  // Of a run of equal names the last one, the value written last, stays.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    members[kept++] = members[i];
  }
  members.resize(kept);
  return members;
}

void append_compact_json(std::string& out, JsonElement value) {
  switch (value.type()) {
    case element_type::ARRAY: {
      out += '[';
      bool first = true;
      const simdjson::dom::array array = value.get_array().value_unsafe();
      for (JsonElement child : array) {
        if (!first) out += ',';
        first = false;
        append_compact_json(out, child);
      }
      out += ']';
      return;
    }
    case element_type::OBJECT: {
      out += '{';
      bool first = true;
      for (const auto& [name, child] : members_in_order(value.get_object().value_unsafe())) {
        if (!first) out += ',';
        first = false;
        json_out::append_string(out, name);
        out += ':';
        append_compact_json(out, child);
      }
      out += '}';
      return;
    }
    case element_type::INT64:
      json_out::append_signed(out, value.get_int64().value_unsafe());
      return;
    case element_type::UINT64:
      json_out::append_unsigned(out, value.get_uint64().value_unsafe());
      return;
    case element_type::DOUBLE:
      append_float(out, value.get_double().value_unsafe());
      return;
    case element_type::STRING:
      json_out::append_string(out, value.get_string().value_unsafe());
      return;
    case element_type::BOOL:
      out += value.get_bool().value_unsafe() ? "true" : "false";
      return;
    case element_type::NULL_VALUE:
      out += "null";
      return;
  }
}

std::string json_value_text(JsonElement value) {
  if (value.type() == element_type::STRING) return std::string(value.get_string().value_unsafe());
  std::string text;
  append_compact_json(text, value);
  return text;
}

void collect_recursive_key(JsonElement value, std::string_view name, ResponseJsonMatches& out) {
  json_path_walk::collect_recursive_key<SimdjsonTree>(value, name, out);
}

std::variant<ResponseJsonMatches, PathError> query_json_path(JsonElement root, std::string_view expression) {
  return json_path_walk::query<SimdjsonTree>(root, expression);
}

}  // namespace korvesta::net
