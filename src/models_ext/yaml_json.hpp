#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Free-form documents (API descriptions, exported collections) between YAML text and JSON
// values, on the one YAML tree of the workspace files and under the same limits.

namespace korvesta {

// Copies of aliased nodes a document may add beyond its own nodes when it becomes a value.
inline constexpr std::uint64_t kMaxYamlAliasCopies = 1'000'000;

// The first document of a YAML text as a JSON value: plain scalars resolved by the YAML 1.2
// core schema, quoted ones as texts, mapping keys as their text (`200:` gives "200"), entries
// with a mapping or sequence as key dropped, a repeated key keeping its last value. Throws
// ReadError for a syntax error, nesting deeper than the workspace files allow, or aliases
// expanding beyond their budget.
nlohmann::json parse_yaml_value(std::string_view text);

// Says, from the keys leading to a mapping entry (the entry's own key last; a sequence element
// adds "[]"), that its value is never read: it is then null and is not converted.
using YamlUnread = std::function<bool(std::span<const std::string_view> keys)>;
nlohmann::json parse_yaml_value(std::string_view text, const YamlUnread& unread);

// The value as a YAML document of block mappings and sequences, keys in the value's order;
// every text is quoted where a YAML reader would take it for something else. Never fails.
std::string write_yaml_value(const nlohmann::json& value);

}  // namespace korvesta
