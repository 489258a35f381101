#include "net/http/request_prepare.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "error/korvesta_error.hpp"
#include "models/read_messages.hpp"
#include "net/redact.hpp"
#include "util/form_urlencoded.hpp"
#include "util/unicode_space.hpp"
#include "util/url.hpp"
#include "workspace/env.hpp"

namespace korvesta::net {
namespace {

using korvesta::trim_unicode_space;

// Deepest nesting of arrays and objects accepted in GraphQL variables.
constexpr std::uint32_t kMaxVariablesJsonDepth = 128;

constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool takes_part(const KeyValueItem& row) {
  return row.enabled && !trim_unicode_space(row.key).empty();
}

// Sets a header in place of every value the name had: where it first stood, else at the end.
void set_header(std::vector<HttpHeader>& headers, const std::string& name, std::string value) {
  auto first =
      std::find_if(headers.begin(), headers.end(), [&](const HttpHeader& h) { return h.name == name; });
  if (first == headers.end()) {
    headers.push_back({name, std::move(value)});
    return;
  }
  first->value = std::move(value);
  std::size_t keep = static_cast<std::size_t>(first - headers.begin());
  std::size_t index = 0;
  std::erase_if(headers, [&](const HttpHeader& h) { return index++ != keep && h.name == name; });
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const HttpHeader& h) { return h.name == name; });
}

std::string prepared_method(const std::string& method) {
  std::string upper(trim_unicode_space(method));
  std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
  if (!is_http_token(upper)) throw KorvestaError::invalid_input("unsupported HTTP method: " + method);
  return upper;
}

Url prepared_url(const HttpRequestSpec& request) {
  UrlError error = UrlError::None;
  auto url = Url::parse(trim_unicode_space(request.url), nullptr, &error);
  if (!url) throw KorvestaError::invalid_url(request.url + ": " + std::string(url_error_message(error)));
  FormPairs pairs;
  for (const KeyValueItem& row : request.params) {
    if (takes_part(row)) pairs.emplace_back(std::string(trim_unicode_space(row.key)), row.value);
  }
  if (const auto* api_key = std::get_if<AuthApiKey>(&request.auth)) {
    auto key = trim_unicode_space(api_key->key);
    if (api_key->in_location == "query" && !key.empty()) pairs.emplace_back(std::string(key), api_key->value);
  }
  url->append_query_pairs(pairs);
  return std::move(*url);
}

std::vector<HttpHeader> user_headers(const std::vector<KeyValueItem>& rows) {
  std::vector<HttpHeader> headers;
  for (const KeyValueItem& row : rows) {
    if (!takes_part(row)) continue;
    auto name = trim_unicode_space(row.key);
    if (is_http_token(name) && is_visible_ascii_header_value(row.value))
      headers.push_back({ascii_lowered(name), row.value});
  }
  return headers;
}

void apply_auth(const AuthConfig& auth, std::vector<HttpHeader>& headers, std::string& api_key_header) {
  if (const auto* bearer = std::get_if<AuthBearer>(&auth)) {
    auto token = trim_unicode_space(bearer->token);
    std::string value = "Bearer " + std::string(token);
    if (!token.empty() && is_visible_ascii_header_value(value)) set_header(headers, "authorization", value);
  } else if (const auto* basic = std::get_if<AuthBasic>(&auth)) {
    set_header(headers, "authorization", encode_basic_auth(basic->username, basic->password));
  } else if (const auto* api_key = std::get_if<AuthApiKey>(&auth)) {
    auto name = trim_unicode_space(api_key->key);
    if (api_key->in_location == "header" && !name.empty() && is_http_token(name) &&
        is_visible_ascii_header_value(api_key->value)) {
      api_key_header = ascii_lowered(name);
      set_header(headers, api_key_header, api_key->value);
    }
  }
}

nlohmann::json graphql_variables(const std::string& variables) {
  if (trim_unicode_space(variables).empty()) return nlohmann::json::object();
  const auto fail = [](const std::string& message) {
    return KorvestaError::invalid_input("invalid GraphQL variables JSON: " + message);
  };
  std::uint32_t depth = 0;
  bool too_deep = false;
  const auto gate = [&](int, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      if (++depth > kMaxVariablesJsonDepth) too_deep = true;
    } else if (event == Event::object_end || event == Event::array_end) {
      --depth;
    }
    return !too_deep;
  };
  try {
    nlohmann::json parsed = nlohmann::json::parse(variables, gate);
    if (too_deep) throw fail("recursion limit exceeded");
    return parsed;
  } catch (const nlohmann::json::exception& error) {
    throw fail(read_messages::json_parser_message(error));
  }
}

std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> prepared_body(const BodyConfig& body, std::vector<HttpHeader>& headers) {
  const bool type_missing = !has_header(headers, "content-type");
  const auto default_type = [&](std::string type) {
    if (type_missing) headers.push_back({"content-type", std::move(type)});
  };
  if (const auto* json = std::get_if<BodyJson>(&body)) {
    default_type("application/json");
    return json->content;
  }
  if (const auto* raw = std::get_if<BodyRaw>(&body)) {
    auto type = trim_unicode_space(raw->content_type);
    if (!type.empty() && is_visible_ascii_header_value(type)) default_type(std::string(type));
    return raw->content;
  }
  if (const auto* form = std::get_if<BodyForm>(&body)) {
    default_type("application/x-www-form-urlencoded");
    FormPairs pairs;
    for (const KeyValueItem& row : form->fields) {
      if (takes_part(row)) pairs.emplace_back(row.key, row.value);
    }
    return form_urlencode(pairs);
  }
  if (const auto* graphql = std::get_if<BodyGraphql>(&body)) {
    nlohmann::json variables = graphql_variables(graphql->variables);
    default_type("application/json");
    return "{\"query\":" + compact(graphql->query) + ",\"variables\":" + compact(variables) + "}";
  }
  return std::nullopt;
}

}  // namespace

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kTokenSymbols.find(c) != std::string_view::npos;
  });
}

bool is_visible_ascii_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

PreparedHttpRequest prepare_request(const HttpRequestSpec& request) {
  PreparedHttpRequest prepared;
  prepared.method = prepared_method(request.method);
  prepared.url = prepared_url(request).href();
  prepared.headers = user_headers(request.headers);
  apply_auth(request.auth, prepared.headers, prepared.api_key_header);
  prepared.body = prepared_body(request.body, prepared.headers);
  prepared.timeout =
      std::chrono::milliseconds(std::clamp(request.timeout_ms, kMinRequestTimeoutMs, kMaxRequestTimeoutMs));
  return prepared;
}

PreparedHttpRequest build_request(const HttpRequestSpec& request, const std::vector<EnvVariable>& variables) {
  return prepare_request(workspace::interpolate_request(request, variables));
}

}  // namespace korvesta::net
