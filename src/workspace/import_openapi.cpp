#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "workspace/import.hpp"
#include "workspace/import_members.hpp"
#include "workspace/url_templates.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;
using import_members::member;
using import_members::text_of;

constexpr std::string_view kBaseUrlVariable = "{{baseUrl}}";
// The body an operation taking JSON starts with.
constexpr std::string_view kJsonBodyStub = "{\n  \n}";

// The text of a server variable's default (a number counts by its digits); nothing without one.
std::optional<std::string> variable_default(const json& server, std::string_view name) {
  const json* variables = member(server, "variables");
  const json* variable = variables != nullptr ? member(*variables, name) : nullptr;
  const json* value = variable != nullptr ? member(*variable, "default") : nullptr;
  if (value == nullptr || !(value->is_string() || value->is_number())) return std::nullopt;
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// The server URL with each "{name}" that has a default replaced by it, so the requests can be sent.
std::string with_variable_defaults(const std::string& url, const json& server) {
  std::string out;
  std::size_t done = 0;
  for (const UrlTemplate& found : find_url_templates(url)) {
    const auto value = variable_default(server, found.name);
    if (!value) continue;
    out.append(url, done, found.begin - done).append(*value);
    done = found.end;
  }
  return out.append(url, done);
}

std::string base_url(const json& document) {
  std::string url(kBaseUrlVariable);
  const json* servers = member(document, "servers");
  if (servers != nullptr && servers->is_array() && !servers->empty()) {
    const json& first = servers->front();
    if (member(first, "url") != nullptr) url = text_of(first, "url").value_or(std::string(kBaseUrlVariable));
    url = with_variable_defaults(url, first);
  }
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string operation_name(const json& operation, const std::string& path) {
  if (member(operation, "summary") != nullptr) return text_of(operation, "summary").value_or(path);
  if (member(operation, "operationId") != nullptr) return text_of(operation, "operationId").value_or(path);
  return path;
}

std::vector<KeyValueItem> query_rows(const json& operation) {
  std::vector<KeyValueItem> rows;
  const json* parameters = member(operation, "parameters");
  if (parameters == nullptr || !parameters->is_array()) return rows;
  for (const json& parameter : *parameters) {
    const auto name = text_of(parameter, "name");
    if (text_of(parameter, "in") == "query" && name) rows.push_back({*name, "", true});
  }
  return rows;
}

bool takes_json(const json& operation) {
  const json* body = member(operation, "requestBody");
  const json* content = body != nullptr ? member(*body, "content") : nullptr;
  return content != nullptr && content->is_object() && content->contains("application/json");
}

HttpRequestSpec operation_request(std::string_view method, const std::string& path, const json& operation,
                                  const std::string& base) {
  HttpRequestSpec out = import_members::new_imported_request();
  for (const char c : method) out.method += static_cast<char>(c - 'a' + 'A');
  out.url = base + path;
  out.name = import_members::trimmed_name(operation_name(operation, path));
  out.params = query_rows(operation);
  out.headers = {{"Accept", "application/json", true}};
  if (takes_json(operation)) out.body = BodyJson{std::string(kJsonBodyStub)};
  return out;
}

}  // namespace

CollectionFile import_openapi(const json& document) {
  CollectionFile collection = import_members::new_imported_collection(document, "title", "Imported OpenAPI Spec");
  const std::string base = base_url(document);
  const json* paths = member(document, "paths");
  if (paths == nullptr || !paths->is_object()) return collection;
  // The parsed object holds its keys in byte order.
  for (auto it = paths->begin(); it != paths->end(); ++it) {
    if (!it.value().is_object()) continue;
    for (const std::string_view method : import_members::kOpenApiOperations) {
      const json* operation = member(it.value(), method);
      if (operation != nullptr) collection.requests.push_back(operation_request(method, it.key(), *operation, base));
    }
  }
  return collection;
}

}  // namespace korvesta::workspace
