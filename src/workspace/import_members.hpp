#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/collection.hpp"
#include "models/request.hpp"
#include "util/unicode_space.hpp"

// Lenient member access for imported documents: a member of the wrong type counts as absent.
namespace korvesta::workspace::import_members {

// The operations an OpenAPI path item is searched for, in this order.
inline constexpr std::array<std::string_view, 7> kOpenApiOperations = {"get",    "post", "put",    "patch",
                                                                       "delete", "head", "options"};

inline const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

inline std::optional<std::string> text_of(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A name as read, without the white space and line breaks at its end (a YAML block scalar
// keeps its last line break).
inline std::string trimmed_name(std::string_view text) {
  const std::string_view kept = trim_unicode_space(text);
  if (kept.empty()) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(kept.data() + kept.size() - text.data())));
}

// The fixed values of every imported request; the caller fills in the rest.
HttpRequestSpec new_imported_request();

// A collection with a fresh id, named by the text of info.<name_key> (else `fallback_name`),
// described by info.description, filed under the sanitised name; no requests yet.
CollectionFile new_imported_collection(const nlohmann::json& document, std::string_view name_key,
                                       std::string_view fallback_name);

}  // namespace korvesta::workspace::import_members
