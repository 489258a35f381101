#include <type_traits>

#include "util/unicode_space.hpp"
#include "workspace/export.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;

constexpr std::string_view kPostmanSchema = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";

bool has_key(const KeyValueItem& row) {
  return !trim_unicode_space(row.key).empty();
}

json row(const KeyValueItem& item, std::string value) {
  return {{"disabled", !item.enabled}, {"key", item.key}, {"value", std::move(value)}};
}

json auth_entry(std::string_view key, std::string value) {
  return {{"key", key}, {"type", "string"}, {"value", std::move(value)}};
}

// The stored URL with its enabled query rows appended as written.
std::string raw_url(const HttpRequestSpec& request) {
  std::string pairs;
  for (const KeyValueItem& param : request.params) {
    if (!param.enabled || !has_key(param)) continue;
    if (!pairs.empty()) pairs += '&';
    pairs += param.key + "=" + param.value;
  }
  if (pairs.empty()) return request.url;
  return request.url + (request.url.find('?') != std::string::npos ? "&" : "?") + pairs;
}

json postman_auth(const AuthConfig& auth, bool mask) {
  return std::visit(
      [&](const auto& variant) -> json {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, AuthBearer>) {
          return {{"type", "bearer"}, {"bearer", json::array({auth_entry("token", mask_value(variant.token, mask))})}};
        } else if constexpr (std::is_same_v<V, AuthBasic>) {
          return {{"type", "basic"},
                  {"basic", json::array({auth_entry("username", variant.username),
                                         auth_entry("password", mask_value(variant.password, mask))})}};
        } else if constexpr (std::is_same_v<V, AuthApiKey>) {
          return {{"type", "apikey"},
                  {"apikey", json::array({auth_entry("key", variant.key), auth_entry("value", mask_value(variant.value, mask)),
                                          auth_entry("in", variant.in_location)})}};
        } else {
          return nullptr;
        }
      },
      auth);
}

}  // namespace

json build_postman_body(const BodyConfig& body) {
  return std::visit(
      [](const auto& variant) -> json {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, BodyJson> || std::is_same_v<V, BodyRaw>) {
          const char* language = std::is_same_v<V, BodyJson> ? "json" : "text";
          return {{"mode", "raw"}, {"raw", variant.content}, {"options", {{"raw", {{"language", language}}}}}};
        } else if constexpr (std::is_same_v<V, BodyForm>) {
          json fields = json::array();
          for (const KeyValueItem& field : variant.fields) fields.push_back(row(field, field.value));
          return {{"mode", "urlencoded"}, {"urlencoded", std::move(fields)}};
        } else if constexpr (std::is_same_v<V, BodyGraphql>) {
          return {{"mode", "graphql"}, {"graphql", {{"query", variant.query}, {"variables", variant.variables}}}};
        } else {
          return nullptr;
        }
      },
      body);
}

json build_postman_item(const HttpRequestSpec& request, bool mask_secrets) {
  json headers = json::array();
  for (const KeyValueItem& header : request.headers) {
    if (has_key(header)) headers.push_back(row(header, mask_header_value(header, mask_secrets)));
  }
  json query = json::array();
  for (const KeyValueItem& param : request.params) {
    if (has_key(param)) query.push_back(row(param, param.value));
  }
  json out = {{"header", std::move(headers)},
              {"method", upper_method(request.method)},
              {"url", {{"query", std::move(query)}, {"raw", raw_url(request)}}}};
  if (json auth = postman_auth(request.auth, mask_secrets); !auth.is_null()) out["auth"] = std::move(auth);
  if (json body = build_postman_body(request.body); !body.is_null()) out["body"] = std::move(body);
  return {{"name", request.name}, {"request", std::move(out)}};
}

json export_postman_v21(const CollectionFile& collection, bool mask_secrets) {
  json items = json::array();
  for (const HttpRequestSpec& request : collection.requests) items.push_back(build_postman_item(request, mask_secrets));
  return {{"info",
           {{"_postman_id", collection.id},
            {"description", collection.description},
            {"name", collection.name},
            {"schema", kPostmanSchema}}},
          {"item", std::move(items)}};
}

}  // namespace korvesta::workspace
