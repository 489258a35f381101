/*
 * Defines an HTTP request with its authentication and body choices, together with the tables that
 * drive reading them. Member initialisers supply the defaults, and the tables supply the document
 * keys and say which are required. Table order is part of the format, because the sequence form
 * assigns elements by position. Tag order must match the order of the variant's types, since a
 * tag's index selects the alternative.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "models/assertions.hpp"
#include "models/field_table.hpp"
#include "models/key_value.hpp"

namespace korvesta {

// Variants of AuthConfig (tag key "type").
struct AuthNone {
  bool operator==(const AuthNone&) const = default;
};
struct AuthBearer {
  std::string token;
  bool operator==(const AuthBearer&) const = default;
};
struct AuthBasic {
  std::string username;
  std::string password;
  bool operator==(const AuthBasic&) const = default;
};
// Reading stores in_location as free text without checking it against known locations. Its
// initialiser is what remains when the key is absent, so it has to agree with default_header_loc.
struct AuthApiKey {
  std::string key;
  std::string value;
  std::string in_location = "header";
  bool operator==(const AuthApiKey&) const = default;
};

using AuthConfig = std::variant<AuthNone, AuthBearer, AuthBasic, AuthApiKey>;

// Variants of BodyConfig (tag key "mode").
struct BodyNone {
  bool operator==(const BodyNone&) const = default;
};
struct BodyJson {
  std::string content;
  bool operator==(const BodyJson&) const = default;
};
struct BodyRaw {
  std::string content;
  std::string content_type;
  bool operator==(const BodyRaw&) const = default;
};
struct BodyForm {
  std::vector<KeyValueItem> fields;
  bool operator==(const BodyForm&) const = default;
};
struct BodyGraphql {
  std::string query;
  std::string variables;  // JSON text, parsed only when the request is sent
  bool operator==(const BodyGraphql&) const = default;
};

using BodyConfig = std::variant<BodyNone, BodyJson, BodyRaw, BodyForm, BodyGraphql>;

// The api-key location an api-key auth without "in_location" takes.
inline std::string default_header_loc() {
  return "header";
}

struct HttpRequestSpec {
  std::string id;
  std::string name;
  std::string method;
  std::string url;
  std::vector<KeyValueItem> params;
  std::vector<KeyValueItem> headers;
  // A default-constructed variant holds its first alternative, so an omitted auth means AuthNone
  // and an omitted body means BodyNone. Reordering the variants would change these defaults.
  AuthConfig auth;
  BodyConfig body;
  std::vector<AssertionRule> assertions;
  std::vector<ResponseExtractor> extractors;
  // Milliseconds; this value stays in force when the document has no "timeoutMs".
  std::uint64_t timeout_ms = 15000;
  bool follow_redirects = true;

  bool operator==(const HttpRequestSpec&) const = default;
};

template <>
struct RecordTraits<AuthNone> {
  static constexpr std::string_view expecting = "struct variant AuthConfig::None";
  // With no fields, extra keys in the map form are ignored, while an extra element in the sequence
  // form fails as too long.
  static constexpr auto fields = std::make_tuple();
};
template <>
struct RecordTraits<AuthBearer> {
  static constexpr std::string_view expecting = "struct variant AuthConfig::Bearer";
  // Required means present, not non-empty: "" is accepted. In YAML an all-digit token must be
  // quoted, since a plain 12345 inside a variant resolves to a number and is refused as a string.
  static constexpr auto fields = std::make_tuple(required_field("token", &AuthBearer::token));
};
template <>
struct RecordTraits<AuthBasic> {
  static constexpr std::string_view expecting = "struct variant AuthConfig::Basic";
  static constexpr auto fields = std::make_tuple(required_field("username", &AuthBasic::username),
                                                 required_field("password", &AuthBasic::password));
};
template <>
struct RecordTraits<AuthApiKey> {
  static constexpr std::string_view expecting = "struct variant AuthConfig::ApiKey";
  // The defaulted field comes last so that the sequence form can leave it out: ["api_key", "k",
  // "v"] keeps "header".
  static constexpr auto fields =
      std::make_tuple(required_field("key", &AuthApiKey::key), required_field("value", &AuthApiKey::value),
                      default_field("in_location", &AuthApiKey::in_location));
};
template <>
struct UnionTraits<AuthConfig> {
  static constexpr std::string_view expecting = "internally tagged enum AuthConfig";
  static constexpr std::string_view tag_key = "type";
  // Positions match AuthConfig's types: "api_key" is at index 3, which is AuthApiKey.
  static constexpr std::array<std::string_view, 4> tags = {"none", "bearer", "basic", "api_key"};
};

template <>
struct RecordTraits<BodyNone> {
  static constexpr std::string_view expecting = "struct variant BodyConfig::None";
  static constexpr auto fields = std::make_tuple();
};
template <>
struct RecordTraits<BodyJson> {
  static constexpr std::string_view expecting = "struct variant BodyConfig::Json";
  static constexpr auto fields = std::make_tuple(required_field("content", &BodyJson::content));
};
template <>
struct RecordTraits<BodyRaw> {
  static constexpr std::string_view expecting = "struct variant BodyConfig::Raw";
  static constexpr auto fields = std::make_tuple(required_field("content", &BodyRaw::content),
                                                 required_field("content_type", &BodyRaw::content_type));
};
template <>
struct RecordTraits<BodyForm> {
  static constexpr std::string_view expecting = "struct variant BodyConfig::Form";
  // A form without entries still needs an explicit empty list. An empty YAML node is not taken as
  // a list inside a variant and gives a type error.
  static constexpr auto fields = std::make_tuple(required_field("fields", &BodyForm::fields));
};
template <>
struct RecordTraits<BodyGraphql> {
  static constexpr std::string_view expecting = "struct variant BodyConfig::Graphql";
  // The variables must be a string holding JSON text; a nested object in their place is refused.
  static constexpr auto fields = std::make_tuple(required_field("query", &BodyGraphql::query),
                                                 required_field("variables", &BodyGraphql::variables));
};
template <>
struct UnionTraits<BodyConfig> {
  static constexpr std::string_view expecting = "internally tagged enum BodyConfig";
  static constexpr std::string_view tag_key = "mode";
  // Positions match BodyConfig's types, so a new body mode needs its tag and its type added at the
  // same index.
  static constexpr std::array<std::string_view, 5> tags = {"none", "json", "raw", "form", "graphql"};
};

template <>
struct RecordTraits<HttpRequestSpec> {
  static constexpr std::string_view expecting = "struct HttpRequestSpec";
  // The first four fields are required, so a JSON array needs at least four elements. The keys
  // "timeoutMs" and "followRedirects" differ from their member names, and renaming a member does
  // not change the document format.
  static constexpr auto fields = std::make_tuple(
      required_field("id", &HttpRequestSpec::id), required_field("name", &HttpRequestSpec::name),
      required_field("method", &HttpRequestSpec::method), required_field("url", &HttpRequestSpec::url),
      default_field("params", &HttpRequestSpec::params), default_field("headers", &HttpRequestSpec::headers),
      default_field("auth", &HttpRequestSpec::auth), default_field("body", &HttpRequestSpec::body),
      default_field("assertions", &HttpRequestSpec::assertions),
      default_field("extractors", &HttpRequestSpec::extractors),
      default_field("timeoutMs", &HttpRequestSpec::timeout_ms),
      default_field("followRedirects", &HttpRequestSpec::follow_redirects));
};

}  // namespace korvesta
