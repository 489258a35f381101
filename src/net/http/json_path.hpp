#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace korvesta::net {

// Text of one JSON value as rules report it: a string bare, anything else as compact JSON.
std::string json_value_text(const nlohmann::json& value);

// One step of a parsed JSON path.
struct PathToken {
  struct Key {
    std::string name;
    bool operator==(const Key&) const = default;
  };
  // Counted from the end when negative; on an object, the member named by its decimal text.
  struct Index {
    std::int64_t value;
    bool operator==(const Index&) const = default;
  };
  struct Wildcard {
    bool operator==(const Wildcard&) const = default;
  };
  // Every member of that name at any depth.
  struct RecursiveKey {
    std::string name;
    bool operator==(const RecursiveKey&) const = default;
  };

  std::variant<Key, Index, Wildcard, RecursiveKey> step;
  bool operator==(const PathToken&) const = default;
};

// Why an expression could not be read, in the text the extractor result carries.
struct PathError {
  std::string message;
  bool operator==(const PathError&) const = default;
};

struct BracketSegment {
  PathToken token;
  std::size_t next;  // position after the closing ']'
};

using JsonPathMatches = std::vector<const nlohmann::json*>;

// Reads the bracket at `position` (an opening '['); `recursive` when it follows "..".
std::variant<BracketSegment, PathError> parse_bracket_segment(std::u32string_view expression,
                                                              std::size_t position, bool recursive);

// The tokens of an expression; the leading '$' is optional.
std::variant<std::vector<PathToken>, PathError> tokenize_json_path(std::string_view expression);

// Appends every member named `name` in `value` and below it, depth first, pre-order.
void collect_recursive_key(const nlohmann::json& value, std::string_view name, JsonPathMatches& out);

// References into `root` selected by the expression, in result order (possibly none).
std::variant<JsonPathMatches, PathError> query_json_path(const nlohmann::json& root,
                                                         std::string_view expression);

}  // namespace korvesta::net
