#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <simdjson.h>

#include "net/http/json_path.hpp"
#include "net/http/response_view.hpp"

namespace korvesta::net {

using JsonElement = simdjson::dom::element;
using ResponseJsonMatches = std::vector<JsonElement>;

// One parse of a response body, shared by every rule of the response. It reads the value
// the record reader would build from the text: a leading byte-order mark is skipped,
// integers beyond 64 bits become floating point, and in objects the last of repeated keys
// counts and members are visited in byte order of their names (see `members_in_order`).
class ResponseJson {
 public:
  // Null when the text is not one JSON value (trailing data included) or nests deeper than
  // kMaxResponseJsonDepth.
  // `spare_after_text` readable bytes past the text's end let the parser read it in place
  // instead of copying it; the text must then outlive the parse.
  static std::unique_ptr<ResponseJson> parse(std::string_view text, std::size_t spare_after_text = 0);

  JsonElement root() const { return root_; }
  // Bytes the parse holds on to, to tell a large release from a small one.
  std::size_t footprint() const { return footprint_; }

 private:
  ResponseJson() = default;

  simdjson::dom::parser parser_;
  std::string widened_;  // the text with its too-large integers marked as floats, when it had any
  JsonElement root_;
  std::size_t footprint_ = 0;
};

// The member named `name` (the last one when repeated); nullopt when absent.
std::optional<JsonElement> find_member(simdjson::dom::object object, std::string_view name);

// Members sorted by name in byte order, each name once with its last value.
std::vector<std::pair<std::string_view, JsonElement>> members_in_order(simdjson::dom::object object);

// Compact JSON text, members in member order, numbers as the record writer prints them.
void append_compact_json(std::string& out, JsonElement value);

// Text of one JSON value as rules report it: a string bare, anything else as compact JSON.
std::string json_value_text(JsonElement value);

// Appends every member named `name` in `value` and below it, depth first, pre-order.
void collect_recursive_key(JsonElement value, std::string_view name, ResponseJsonMatches& out);

// Values inside the parse selected by the expression, in result order (possibly none).
std::variant<ResponseJsonMatches, PathError> query_json_path(JsonElement root, std::string_view expression);

}  // namespace korvesta::net
