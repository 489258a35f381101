#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/environment.hpp"
#include "models/request.hpp"

// cURL commands in both directions. All four functions are pure.
namespace korvesta::workspace {

// Cuts a command line into words by a small subset of POSIX shell quoting: single quotes,
// double quotes with backslash escapes, bash's $'...' quoting, backslashes outside quotes and
// backslash line continuations. Throws INVALID_INPUT "unclosed quote in cURL command".
std::vector<std::string> shell_tokenize(std::string_view command);

// The request a pasted cURL command describes; options are read as curl reads them (values
// attached or spaced, "--name=value"), unknown ones are ignored. Throws
// INVALID_INPUT for an unclosed quote, an empty command or a command without a URL.
HttpRequestSpec parse_curl(std::string_view command);

// The text as one inert shell word: single-quoted, "'" written as '\''. Control characters
// are written as $'\xHH' pieces between the quoted runs, so no pasted byte can edit or end
// the command line; a line feed stays inside the quotes.
std::string shell_quote(std::string_view text);

// The request, interpolated with `variables`, as one cURL command. With `mask_secrets` the
// secret values are masked in every word before it is quoted.
std::string export_curl(const HttpRequestSpec& request, const std::vector<EnvVariable>& variables,
                        bool mask_secrets);

}  // namespace korvesta::workspace
