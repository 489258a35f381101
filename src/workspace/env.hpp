#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/environment.hpp"
#include "models/request.hpp"
#include "workspace/interpolation.hpp"

namespace korvesta::workspace {

// The text with every `{{name}}` reference replaced: dynamic variables first, then the
// enabled variables by trimmed key (a later one wins); unknown references stay as written.
std::string interpolate_text(std::string_view text, const std::vector<EnvVariable>& variables);

// A copy of the request with url, every params/headers row (enabled or not), the auth texts
// and the body texts interpolated; id, name, method, assertions, extractors, timeout and
// redirect flag copied unchanged.
HttpRequestSpec interpolate_request(const HttpRequestSpec& request,
                                    const std::vector<EnvVariable>& variables);

// True when url, an enabled params/headers row, an auth text or a body text (enabled form
// rows only) holds a reference to a "$" name.
bool request_has_dynamic_vars(const HttpRequestSpec& request);

// The text with the values of enabled, non-empty secret variables masked in every spelling
// (SecretMask), longer values first.
std::string redact_secrets_in_text(std::string_view text, const std::vector<EnvVariable>& variables);

}  // namespace korvesta::workspace
