/*
 * Decides from an address's text and the click's details whether it is the app's page or may go to
 * the system.
 */
#include "shell/link_policy.hpp"

#include <array>
#include <cctype>
#include <string>

#include "shell/shell_identity.hpp"

namespace korvesta::shell {
namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes{"http", "https", "mailto", "tel"};

// The scheme in lower case, or empty when the text does not start with a valid one.
std::string scheme_of(std::string_view uri) {
  std::string scheme;
  for (char c : uri) {
    if (c == ':') return scheme;
    const auto u = static_cast<unsigned char>(c);
    const bool valid =
        std::isalpha(u) || (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
    if (!valid) return {};
    scheme += static_cast<char>(std::tolower(u));
  }
  // Text without a colon, such as "index.html", has no scheme and so matches nothing on the list.
  return {};
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  return uri.starts_with(kAppUriPrefix);
}

bool is_openable_uri(std::string_view uri) {
  const auto scheme = scheme_of(uri);
  for (auto allowed : kOpenableSchemes) {
    if (scheme == allowed) return true;
  }
  return false;
}

bool opens_externally(const LinkClick& click) {
  if (click.button != 1 || click.alt_or_super) return false;
  if (!click.wants_new_window && !click.ctrl_or_shift) return false;
  return is_openable_uri(click.uri);
}

}  // namespace korvesta::shell
