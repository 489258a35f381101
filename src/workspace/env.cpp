#include "workspace/env.hpp"

#include <type_traits>

#include "util/unicode_space.hpp"
#include "workspace/secret_mask.hpp"

namespace korvesta::workspace {
namespace {

VariableLookup build_lookup(const std::vector<EnvVariable>& variables) {
  VariableLookup lookup;
  for (const auto& variable : variables) {
    const std::string_view key = trim_unicode_space(variable.key);
    // A later enabled duplicate replaces an earlier one, but a disabled one changes nothing: "a"
    // then "b" under the same key gives "b", or "a" if the second is disabled. The stored views
    // are valid only while `variables` lives unchanged.
    if (variable.enabled && !key.empty()) lookup.insert_or_assign(key, variable.value);
  }
  return lookup;
}

// Calls `visit` on every text field of the auth that interpolation and the dynamic check read.
template <typename Auth, typename Visit>
void for_each_auth_text(Auth& auth, Visit&& visit) {
  // `auto&` takes over the constness of `auth`, so one walk serves both the rewriting of a copy
  // and the read-only check. A variant without a branch here has no text visited, so a new kind
  // with text needs its own branch.
  std::visit(
      [&](auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, AuthBearer>) {
          visit(variant.token);
        } else if constexpr (std::is_same_v<V, AuthBasic>) {
          visit(variant.username);
          visit(variant.password);
        } else if constexpr (std::is_same_v<V, AuthApiKey>) {
          visit(variant.key);
          visit(variant.value);
        }
      },
      auth);
}

// Calls `visit_text` on every text of the body and `visit_rows` on its form rows.
template <typename Body, typename VisitText, typename VisitRows>
void for_each_body_text(Body& body, VisitText&& visit_text, VisitRows&& visit_rows) {
  std::visit(
      [&](auto& variant) {
        using V = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<V, BodyJson>) {
          visit_text(variant.content);
        } else if constexpr (std::is_same_v<V, BodyRaw>) {
          visit_text(variant.content);
          visit_text(variant.content_type);
        } else if constexpr (std::is_same_v<V, BodyForm>) {
          visit_rows(variant.fields);
        } else if constexpr (std::is_same_v<V, BodyGraphql>) {
          visit_text(variant.query);
          visit_text(variant.variables);
        }
      },
      body);
}

}  // namespace

std::string interpolate_text(std::string_view text, const std::vector<EnvVariable>& variables) {
  // Without an opening marker there can be no reference, so building the lookup is skipped.
  if (text.find("{{") == std::string_view::npos) return std::string(text);
  return interpolate_with_lookup(text, build_lookup(variables));
}

HttpRequestSpec interpolate_request(const HttpRequestSpec& request,
                                    const std::vector<EnvVariable>& variables) {
  HttpRequestSpec out = request;
  // The result is a separate string, complete before it is assigned, so reading from `field` while
  // replacing it is sound.
  const auto text = [&](std::string& field) { field = interpolate_text(field, variables); };
  const auto rows = [&](std::vector<KeyValueItem>& items) {
    for (auto& item : items) {
      text(item.key);
      text(item.value);
    }
  };
  text(out.url);
  rows(out.params);
  rows(out.headers);
  for_each_auth_text(out.auth, text);
  for_each_body_text(out.body, text, rows);
  return out;
}

bool request_has_dynamic_vars(const HttpRequestSpec& request) {
  bool found = false;
  // Once a hit is found, the remaining fields are still visited but no longer scanned.
  const auto text = [&](const std::string& field) { found = found || text_has_dynamic_var(field); };
  const auto rows = [&](const std::vector<KeyValueItem>& items) {
    for (const auto& item : items) {
      // Disabled rows are passed over here, although interpolate_request rewrites them too.
      if (item.enabled) {
        text(item.key);
        text(item.value);
      }
    }
  };
  text(request.url);
  rows(request.params);
  rows(request.headers);
  for_each_auth_text(request.auth, text);
  for_each_body_text(request.body, text, rows);
  return found;
}

std::string redact_secrets_in_text(std::string_view text, const std::vector<EnvVariable>& variables) {
  return SecretMask(variables, SecretScope::EnabledOnly, kSecretMask).apply(text);
}

}  // namespace korvesta::workspace
