#include "workspace/export_openapi.hpp"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "models_ext/yaml_json.hpp"
#include "net/redact.hpp"
#include "net/http/response_view.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"
#include "workspace/url_templates.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;

struct ServerAndPath {
  std::string origin;  // empty when the URL names none
  std::string path;
};

std::string rooted(std::string_view path) {
  if (path.empty()) return "/";
  return path.starts_with('/') ? std::string(path) : "/" + std::string(path);
}

// Only a special scheme with a host makes a URL absolute: "localhost:8080/x" parses with the
// scheme "localhost" and is a plain path here.
std::optional<Url> absolute_url(std::string_view text) {
  auto url = Url::parse(text);
  if (!url || !url->is_special() || url->hostname().empty()) return std::nullopt;
  return url;
}

constexpr std::string_view kEncodedOpen = "%7B";
constexpr std::string_view kEncodedClose = "%7D";

// The parser percent-encodes braces in a path; a "{name}" template that the written URL holds
// gets its braces back. Names the encoding changes, and "{{name}}" references, stay encoded.
std::string with_written_templates(std::string_view path, std::string_view written) {
  const auto written_templates = find_url_templates(written);
  const auto is_written = [&](std::string_view name) {
    for (const UrlTemplate& t : written_templates) {
      if (t.name == name) return true;
    }
    return false;
  };
  std::string out;
  std::size_t done = 0;
  for (std::size_t open = path.find(kEncodedOpen); open != std::string_view::npos;
       open = path.find(kEncodedOpen, open + kEncodedOpen.size())) {
    const std::size_t start = open + kEncodedOpen.size();
    const std::size_t close = path.find(kEncodedClose, start);
    if (close == std::string_view::npos) break;
    const std::string_view name = path.substr(start, close - start);
    const bool doubled = (open >= kEncodedOpen.size() &&
                          path.substr(open - kEncodedOpen.size(), kEncodedOpen.size()) == kEncodedOpen) ||
                         path.substr(close + kEncodedClose.size()).starts_with(kEncodedClose);
    if (doubled || name.empty() || name.find('%') != std::string_view::npos || !is_written(name)) continue;
    out.append(path, done, open - done).append("{").append(name).append("}");
    done = close + kEncodedClose.size();
    open = close;
  }
  return out.append(path, done);
}

ServerAndPath server_and_path(const std::string& url) {
  const std::string_view t = trim_unicode_space(std::string_view(url).substr(0, url.find('?')));
  if (const auto parsed = absolute_url(t)) {
    std::string origin = parsed->scheme() + "://" + parsed->host_and_port();
    return {std::move(origin), with_written_templates(rooted(parsed->pathname()), t)};
  }
  const std::size_t close = t.find("}}");
  if (close == std::string_view::npos) return {"", rooted(t)};
  return {std::string(t.substr(0, close + 2)), rooted(trim_unicode_space(t.substr(close + 2)))};
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

json parameter(const KeyValueItem& row, std::string_view in) {
  return {{"name", row.key}, {"in", in}, {"required", false}, {"schema", {{"type", "string"}}}, {"example", row.value}};
}

// Each template of the path, once, as the required parameter the path needs declared.
void append_path_parameters(json& list, std::string_view path) {
  std::vector<std::string_view> names;
  for (const UrlTemplate& found : find_url_templates(path)) {
    if (std::find(names.begin(), names.end(), found.name) != names.end()) continue;
    names.push_back(found.name);
    list.push_back({{"name", found.name}, {"in", "path"}, {"required", true}, {"schema", {{"type", "string"}}}});
  }
}

json parameters(const HttpRequestSpec& request, std::string_view path, bool mask) {
  json list = json::array();
  append_path_parameters(list, path);
  for (const KeyValueItem& row : request.params) {
    if (row.enabled && !trim_unicode_space(row.key).empty()) list.push_back(parameter(row, "query"));
  }
  for (const KeyValueItem& row : request.headers) {
    if (!row.enabled || trim_unicode_space(row.key).empty()) continue;
    if (equals_ignoring_ascii_case(row.key, "content-type") || equals_ignoring_ascii_case(row.key, "accept")) continue;
    if (mask && net::is_sensitive_header(row.key)) continue;
    list.push_back(parameter(row, "header"));
  }
  return list;
}

json string_schema() {
  return {{"type", "string"}};
}

json media(const BodyConfig& body) {
  return std::visit(
      [](const auto& variant) -> json {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, BodyJson>) {
          const auto parsed = net::parse_response_json(variant.content);
          if (!parsed) return {{"application/json", {{"schema", {{"type", "object"}}}}}};
          return {{"application/json", {{"schema", infer_json_schema(*parsed)}, {"example", *parsed}}}};
        } else if constexpr (std::is_same_v<V, BodyRaw>) {
          std::string type(trim_unicode_space(variant.content_type));
          if (type.empty()) type = "text/plain";
          return {{type, {{"schema", string_schema()}, {"example", variant.content}}}};
        } else if constexpr (std::is_same_v<V, BodyForm>) {
          json properties = json::object();
          for (const KeyValueItem& field : variant.fields) {
            if (!field.enabled || trim_unicode_space(field.key).empty()) continue;
            properties[field.key] = {{"type", "string"}, {"example", field.value}};
          }
          return {{"application/x-www-form-urlencoded",
                   {{"schema", {{"type", "object"}, {"properties", std::move(properties)}}}}}};
        } else if constexpr (std::is_same_v<V, BodyGraphql>) {
          json properties = {{"query", {{"type", "string"}, {"example", variant.query}}},
                             {"variables", {{"type", "object"}}}};
          return {{"application/json", {{"schema", {{"type", "object"}, {"properties", std::move(properties)}}}}}};
        } else {
          return nullptr;
        }
      },
      body);
}

// The scheme name of the request's authentication, and its scheme object; nothing for none.
std::optional<std::pair<std::string, json>> security_scheme(const AuthConfig& auth) {
  using Scheme = std::optional<std::pair<std::string, json>>;
  return std::visit(
      [](const auto& variant) -> Scheme {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, AuthBearer>) {
          return std::pair<std::string, json>{"bearerAuth", {{"type", "http"}, {"scheme", "bearer"}}};
        } else if constexpr (std::is_same_v<V, AuthBasic>) {
          return std::pair<std::string, json>{"basicAuth", {{"type", "http"}, {"scheme", "basic"}}};
        } else if constexpr (std::is_same_v<V, AuthApiKey>) {
          return std::pair<std::string, json>{"apiKeyAuth",
                                              {{"type", "apiKey"}, {"name", variant.key}, {"in", variant.in_location}}};
        } else {
          return std::nullopt;
        }
      },
      auth);
}

std::string method_key(std::string_view method) {
  std::string key(trim_unicode_space(method));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

json infer_json_schema(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return {{"type", "string"}, {"nullable", true}};
    case json::value_t::boolean:
      return {{"type", "boolean"}};
    case json::value_t::number_float:
      return {{"type", "number"}};
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return {{"type", "integer"}};
    case json::value_t::array:
      return {{"type", "array"}, {"items", value.empty() ? string_schema() : infer_json_schema(value.front())}};
    case json::value_t::object: {
      json properties = json::object();
      for (auto it = value.begin(); it != value.end(); ++it) properties[it.key()] = infer_json_schema(it.value());
      return {{"type", "object"}, {"properties", std::move(properties)}};
    }
    default:
      return string_schema();
  }
}

json build_openapi_30(const CollectionFile& collection, bool mask_secrets) {
  json paths = json::object();
  json schemes = json::object();
  std::string server;
  for (const HttpRequestSpec& request : collection.requests) {
    ServerAndPath where = server_and_path(request.url);
    if (server.empty()) server = where.origin;
    json operation = {{"summary", request.name},
                      {"responses", {{"200", {{"description", "Successful response"}}}}}};
    if (json list = parameters(request, where.path, mask_secrets); !list.empty()) {
      operation["parameters"] = std::move(list);
    }
    // A request to another origin than the document's names its own server.
    if (!where.origin.empty() && where.origin != server) {
      operation["servers"] = json::array({json{{"url", where.origin}}});
    }
    if (auto scheme = security_scheme(request.auth)) {
      operation["security"] = json::array({json::object({{scheme->first, json::array()}})});
      schemes[scheme->first] = std::move(scheme->second);
    }
    if (json content = media(request.body); !content.is_null()) {
      operation["requestBody"] = {{"required", true}, {"content", std::move(content)}};
    }
    paths[where.path][method_key(request.method)] = std::move(operation);
  }
  json document = {{"info", {{"description", collection.description}, {"title", collection.name}, {"version", "1.0.0"}}},
                   {"openapi", "3.0.3"},
                   {"paths", std::move(paths)},
                   {"servers", json::array({json{{"url", server.empty() ? std::string(kPlaceholderServer) : server}}})}};
  if (!schemes.empty()) document["components"] = {{"securitySchemes", std::move(schemes)}};
  return document;
}

std::string export_openapi_30(const CollectionFile& collection, bool mask_secrets, const SecretMask& secrets) {
  json document = build_openapi_30(collection, mask_secrets);
  secrets.apply(document);
  return write_yaml_value(document);
}

}  // namespace korvesta::workspace
