#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/collection.hpp"
#include "models/environment.hpp"
#include "models/response.hpp"
#include "workspace/secret_mask.hpp"

// A collection as Markdown documentation, a Postman v2.1 collection or an OpenAPI 3.0.3
// description, secrets masked on request. Pure functions.
namespace korvesta::workspace {

// The text of every mask in an export.
inline constexpr std::string_view kExportMask = "[REDACTED]";

// Throws KorvestaError (JSON_ERROR, YAML_ERROR) only if a writer fails.
ExportSpecResult export_collection(const CollectionFile& collection, const std::vector<EnvVariable>& variables,
                                   ExportFormat format, bool mask_secrets);

// With the switch on, "[REDACTED]" for a value that is not blank and not one whole "{{name}}"
// reference; otherwise the value.
std::string mask_value(std::string_view value, bool mask);

// mask_value of a sensitive header's value; any other header's value unchanged.
std::string mask_header_value(const KeyValueItem& item, bool mask);

// The method in upper case by full Unicode case mapping, untrimmed.
std::string upper_method(std::string_view method);

std::string export_markdown(const CollectionFile& collection, bool mask_secrets, const SecretMask& secrets);

// The Postman document tree.
nlohmann::json export_postman_v21(const CollectionFile& collection, bool mask_secrets);
nlohmann::json build_postman_item(const HttpRequestSpec& request, bool mask_secrets);
// Nothing (null) for a request without body.
nlohmann::json build_postman_body(const BodyConfig& body);

}  // namespace korvesta::workspace
