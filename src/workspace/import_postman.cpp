#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "util/unicode_space.hpp"

#include "workspace/import.hpp"
#include "workspace/import_members.hpp"

namespace korvesta::workspace {
namespace {

using nlohmann::json;
using import_members::member;
using import_members::text_of;

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Rows of a Postman key/value list: elements without a text "key" are skipped.
std::vector<KeyValueItem> key_value_rows(const json* list) {
  std::vector<KeyValueItem> rows;
  if (list == nullptr || !list->is_array()) return rows;
  for (const json& element : *list) {
    const auto key = text_of(element, "key");
    if (!key) continue;
    const json* disabled = member(element, "disabled");
    const bool is_disabled = disabled != nullptr && disabled->is_boolean() && disabled->get<bool>();
    rows.push_back({*key, text_of(element, "value").value_or(""), !is_disabled});
  }
  return rows;
}

// The texts of a part given as one text or as a list of texts (a path segment may also be an
// object holding its text as "value"), joined by `separator`.
std::string joined_part(const json* part, std::string_view separator) {
  if (part == nullptr) return "";
  if (part->is_string()) return part->get<std::string>();
  std::string out;
  if (!part->is_array()) return out;
  bool first = true;
  for (const json& piece : *part) {
    const json* text = piece.is_object() ? member(piece, "value") : &piece;
    if (text == nullptr || !text->is_string()) continue;
    if (!first) out += separator;
    out += text->get<std::string>();
    first = false;
  }
  return out;
}

// A URL object without "raw", put together the way Postman writes it out: protocol "://",
// host labels joined by ".", ":" port, "/" path segments, "?" enabled query pairs, "#" hash.
std::string url_from_parts(const json& url) {
  std::string out;
  if (const auto protocol = text_of(url, "protocol"); protocol && !protocol->empty()) {
    out += *protocol;
    if (!protocol->ends_with("://")) out += "://";
  }
  out += joined_part(member(url, "host"), ".");
  const json* port = member(url, "port");
  if (port != nullptr && port->is_number_integer()) out += ":" + port->dump();
  if (const auto text = text_of(url, "port"); text && !text->empty()) out += ":" + *text;
  const std::string path = joined_part(member(url, "path"), "/");
  if (!path.empty()) out += path.starts_with('/') ? path : "/" + path;
  std::string query;
  for (const KeyValueItem& row : key_value_rows(member(url, "query"))) {
    if (!row.enabled) continue;
    query += (query.empty() ? "" : "&") + row.key + "=" + row.value;
  }
  if (!query.empty()) out += "?" + query;
  if (const auto hash = text_of(url, "hash"); hash && !hash->empty()) out += "#" + *hash;
  return out;
}

}  // namespace

// A request or URL given as text stays whole; an object's "raw" (or, without one, the URL its
// parts make) loses its query, whose rows come from "query".
void extract_postman_url(const json& request, HttpRequestSpec& out) {
  const json* url = request.is_string() ? &request : member(request, "url");
  if (url == nullptr) return;
  if (url->is_string()) {
    out.url = url->get<std::string>();
    return;
  }
  if (!url->is_object()) return;
  const auto raw = text_of(*url, "raw");
  const std::string written = raw && !raw->empty() ? *raw : url_from_parts(*url);
  out.url = written.substr(0, written.find('?'));
  out.params = key_value_rows(member(*url, "query"));
}

BodyConfig extract_postman_body(const json& request) {
  const json* body = member(request, "body");
  const auto mode = body != nullptr ? text_of(*body, "mode") : std::nullopt;
  if (!mode) return BodyNone{};
  if (*mode == "raw") {
    std::string content = text_of(*body, "raw").value_or("");
    const json* options = member(*body, "options");
    const json* raw_options = options != nullptr ? member(*options, "raw") : nullptr;
    const auto language = raw_options != nullptr ? text_of(*raw_options, "language") : std::nullopt;
    if (!language || *language == "json") return BodyJson{std::move(content)};
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && content[first] == '{') return BodyJson{std::move(content)};
    return BodyRaw{std::move(content), "text/plain"};
  }
  if (*mode == "urlencoded") return BodyForm{key_value_rows(member(*body, "urlencoded"))};
  if (*mode == "graphql") {
    const json* graphql = member(*body, "graphql");
    if (graphql == nullptr) return BodyGraphql{"", "{}"};
    return BodyGraphql{text_of(*graphql, "query").value_or(""), text_of(*graphql, "variables").value_or("{}")};
  }
  return BodyNone{};
}

namespace {

AuthConfig extract_postman_auth(const json& request) {
  const json* auth = member(request, "auth");
  if (auth == nullptr || text_of(*auth, "type") != "bearer") return AuthNone{};
  const json* entries = member(*auth, "bearer");
  // The older format holds the token as a member of one object.
  if (entries != nullptr && entries->is_object()) return AuthBearer{text_of(*entries, "token").value_or("")};
  if (entries != nullptr && entries->is_array()) {
    for (const json& entry : *entries) {
      if (entry.is_object() && text_of(entry, "key") == "token") {
        return AuthBearer{text_of(entry, "value").value_or("")};
      }
    }
  }
  return AuthBearer{""};
}

// A request that cannot be sent is refused rather than imported as if it could.
void refuse_requests_without_url(const std::vector<HttpRequestSpec>& requests) {
  std::size_t missing = 0;
  const HttpRequestSpec* first = nullptr;
  for (const HttpRequestSpec& request : requests) {
    if (!trim_unicode_space(request.url).empty()) continue;
    if (first == nullptr) first = &request;
    ++missing;
  }
  if (first == nullptr) return;
  std::string text = "Postman request \"" + first->name + "\"";
  text += missing > 1 ? " and " + std::to_string(missing - 1) + " more have no URL" : " has no URL";
  throw KorvestaError::invalid_input(text);
}

HttpRequestSpec postman_request(const json& request, std::string name) {
  HttpRequestSpec out = import_members::new_imported_request();
  out.name = std::move(name);
  out.method = ascii_upper(text_of(request, "method").value_or("GET"));
  extract_postman_url(request, out);
  out.headers = key_value_rows(member(request, "header"));
  out.body = extract_postman_body(request);
  out.auth = extract_postman_auth(request);
  return out;
}

}  // namespace

void collect_postman_items(const json& items, std::string_view prefix, std::vector<HttpRequestSpec>& requests) {
  for (const json& item : items) {
    const std::string title = import_members::trimmed_name(text_of(item, "name").value_or("Request"));
    const std::string full_name = prefix.empty() ? title : std::string(prefix) + " / " + title;
    if (!item.is_object()) continue;
    const json* children = member(item, "item");
    if (children != nullptr && children->is_array()) {
      collect_postman_items(*children, full_name, requests);
      continue;
    }
    const json* request = member(item, "request");
    if (request != nullptr) requests.push_back(postman_request(*request, full_name));
  }
}

CollectionFile import_postman(const json& document) {
  CollectionFile collection = import_members::new_imported_collection(document, "name", "Imported Postman Collection");
  const json* items = member(document, "item");
  if (items != nullptr && items->is_array()) collect_postman_items(*items, "", collection.requests);
  refuse_requests_without_url(collection.requests);
  return collection;
}

}  // namespace korvesta::workspace
