#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/environment.hpp"

// The one rule by which exports, cURL commands, run results and reports hide secret values.
namespace korvesta::workspace {

// Which secret variables a mask hides: run texts only the enabled ones; exports and cURL commands
// every one.
enum class SecretScope { EnabledOnly, All };

// The values of secret variables, found in a text in every spelling they take on their way into
// a request or a document, and replaced by the mask text:
// - as written;
// - JSON-escaped (any escape, "\uXXXX" in either case of hex, surrogate pairs);
// - percent-encoded (either case of hex, a space as "+" or "%20", any set of bytes left as is;
//   also with a "\" written as "/", as a URL parser does in an http(s) path);
// - inside the Base64 of a "Basic" credential: then "Basic" and the whole credential are masked.
// At each place the longest value that matches wins, the text is scanned left to right without
// overlaps, and a mask is never rewritten by a shorter secret.
class SecretMask {
 public:
  SecretMask(const std::vector<EnvVariable>& variables, SecretScope scope, std::string_view mask);
  // The exports' mask: with `enabled`, every secret variable as "[REDACTED]"; off, nothing.
  SecretMask(const std::vector<EnvVariable>& variables, bool enabled);

  bool empty() const { return secrets_.empty(); }
  std::string apply(std::string_view text) const;
  // Every text and key of the tree, and every number whose digits hold a secret (it becomes
  // the masked text); keys that become equal keep the last value.
  void apply(nlohmann::json& tree) const;

 private:
  // The length of the secret spelling that starts at `pos`, or 0.
  std::size_t match_at(std::string_view text, std::size_t pos) const;
  std::size_t basic_credential_at(std::string_view text, std::size_t pos) const;

  std::vector<std::string> secrets_;  // longest first
  std::string mask_;
  std::array<bool, 256> may_start_{};  // bytes at which a spelling can begin
};

}  // namespace korvesta::workspace
