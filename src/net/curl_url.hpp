#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvesta::net {

// Scheme, host and port of an absolute URL (port filled in from the scheme's default).
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const UrlOrigin&) const = default;
};

// A Location value resolved against the URL that sent it; null when it does not resolve.
std::optional<std::string> resolve_location(std::string_view base, std::string_view location);

// Null for a text that is not an absolute URL.
std::optional<UrlOrigin> url_origin(std::string_view url);

}  // namespace korvesta::net
