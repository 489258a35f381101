#include "workspace/import.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "models/read_error.hpp"
#include "models_ext/yaml_json.hpp"
#include "util/random_uuid.hpp"
#include "util/unicode_space.hpp"
#include "workspace/file_names.hpp"
#include "workspace/import_json.hpp"
#include "workspace/import_members.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;
using import_members::member;
using import_members::text_of;

constexpr std::string_view kUnrecognized = "unrecognized spec format (expected Postman v2.1 or OpenAPI 3.0)";

constexpr std::array<std::string_view, 4> kOperationMembers = {"summary", "operationId", "parameters", "requestBody"};

template <std::size_t N>
bool is_one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// What neither importer reads, so a large description is not converted whole: top-level
// members but "info", "item", "servers" and "paths" (whose presence alone counts); under each
// path what is no operation; in an operation all but its name, query parameters and body;
// the media types of a body, whose names alone count.
bool unread_by_importers(std::span<const std::string_view> keys) {
  if (keys.size() == 1) return !is_one_of(keys[0], std::array<std::string_view, 4>{"info", "item", "servers", "paths"});
  if (keys[0] != "paths") return false;
  if (keys.size() == 3) return !is_one_of(keys[2], import_members::kOpenApiOperations);
  if (keys.size() == 4) return !is_one_of(keys[3], kOperationMembers);
  return keys.size() == 6 && keys[3] == "requestBody" && keys[4] == "content";
}

json parse_document(std::string_view text) {
  const YamlUnread unread = unread_by_importers;
  if (auto value = parse_import_json(text, unread)) return std::move(*value);
  try {
    return parse_yaml_value(text, unread);
  } catch (const ReadError& error) {
    throw KorvestaError::invalid_input("not valid JSON or YAML: " + error.message());
  }
}

bool is_postman(const json& document) {
  const json* info = member(document, "info");
  const json* items = member(document, "item");
  return (info != nullptr && info->is_object() && info->contains("_postman_id")) ||
         (items != nullptr && items->is_array());
}

bool is_openapi(const json& document) {
  return document.contains("openapi") || document.contains("paths");
}

}  // namespace

namespace import_members {

HttpRequestSpec new_imported_request() {
  HttpRequestSpec request;
  request.id = new_uuid_v4();
  request.timeout_ms = 15000;
  request.follow_redirects = true;
  return request;
}

CollectionFile new_imported_collection(const json& document, std::string_view name_key,
                                       std::string_view fallback_name) {
  const json* info = member(document, "info");
  const auto text = [&](std::string_view key) { return info != nullptr ? text_of(*info, key) : std::nullopt; };
  CollectionFile collection;
  collection.id = new_uuid_v4();
  collection.name = import_members::trimmed_name(text(name_key).value_or(std::string(fallback_name)));
  collection.description = text("description").value_or("");
  collection.file_name = sanitize_file_stem(collection.name) + ".yaml";
  return collection;
}

}  // namespace import_members

CollectionFile import_api_spec(std::string_view raw) {
  const std::string_view text = trim_unicode_space(raw);
  if (text.empty()) throw KorvestaError::invalid_input("spec input is empty");
  const json document = parse_document(text);
  if (!document.is_object()) throw KorvestaError::invalid_input(std::string(kUnrecognized));
  if (is_postman(document)) return import_postman(document);
  if (is_openapi(document)) return import_openapi(document);
  throw KorvestaError::invalid_input(std::string(kUnrecognized));
}

}  // namespace korvesta::workspace
