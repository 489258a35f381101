#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "models/collection.hpp"
#include "workspace/export.hpp"

// A collection as an OpenAPI 3.0.3 description. Pure functions.
namespace korvesta::workspace {

// Server when no request names one.
inline constexpr std::string_view kPlaceholderServer = "https://api.example.com";

// The document tree; the masking switch leaves sensitive headers out of the parameters.
nlohmann::json build_openapi_30(const CollectionFile& collection, bool mask_secrets);

// The document as YAML, the secrets masked in its texts first.
std::string export_openapi_30(const CollectionFile& collection, bool mask_secrets, const SecretMask& secrets);

// The schema of a parsed JSON value: types only, arrays by their first element.
nlohmann::json infer_json_schema(const nlohmann::json& value);

}  // namespace korvesta::workspace
