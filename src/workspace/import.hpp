#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "models/collection.hpp"

// Postman v2.1 collections and OpenAPI 3 descriptions, in JSON or YAML, as new collections.
// Pure: nothing is read from or written to disk.
namespace korvesta::workspace {

// A new collection with fresh ids and the file name "<sanitised name>.yaml". Throws
// INVALID_INPUT for an empty text, a text that is neither JSON nor YAML, and a document of
// neither format.
CollectionFile import_api_spec(std::string_view raw);

// The requests of a Postman collection's items, folders flattened into "Folder / Request" names.
void collect_postman_items(const nlohmann::json& items, std::string_view prefix,
                           std::vector<HttpRequestSpec>& requests);

// Steps of collect_postman_items: a Postman request's "url" into the URL and query rows, and
// its "body" into a body (modes other than raw, urlencoded and graphql give none).
void extract_postman_url(const nlohmann::json& request, HttpRequestSpec& out);
BodyConfig extract_postman_body(const nlohmann::json& request);

CollectionFile import_postman(const nlohmann::json& document);
CollectionFile import_openapi(const nlohmann::json& document);

}  // namespace korvesta::workspace
