/*
 * Joins a fixed list of directives with "; " into one policy string, which app_scheme.cpp sends
 * with its answers.
 */
#include "shell/content_policy.hpp"

#include "shell/shell_identity.hpp"

namespace korvesta::shell {

std::string content_security_policy(const std::vector<std::string>& script_digests) {
  std::string scripts = "script-src 'self'";
  // The single quotes are part of the policy syntax: a digest sha256-X is added as 'sha256-X', and
  // without them it would not be read as a hash.
  for (const auto& digest : script_digests) scripts += " '" + digest + "'";
  const std::vector<std::string> directives{
      "default-src 'self'",
      scripts,
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' blob: data:",
      "font-src 'self' data:",
      std::string("connect-src 'self' ") + std::string(kAppOrigin) + " http://127.0.0.1:* ws://127.0.0.1:*",
      "object-src 'none'",
      "base-uri 'self'",
      "frame-ancestors 'none'",
  };
  std::string policy;
  for (const auto& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive;
  }
  return policy;
}

}  // namespace korvesta::shell
