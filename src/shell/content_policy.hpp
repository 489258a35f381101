#pragma once

#include <string>
#include <vector>

namespace korvesta::shell {

// The content security policy served with every interface file; `script_digests` are the
// 'sha256-…' values (without quotes) added to the script directive.
std::string content_security_policy(const std::vector<std::string>& script_digests);

}  // namespace korvesta::shell
