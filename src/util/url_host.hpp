#pragma once

#include <string>
#include <string_view>

#include "util/url.hpp"

// Host parsing of the URL parser: IPv6, IPv4 (all numeric forms), opaque hosts and
// domains through UTS 46.
namespace korvesta::url_host {

// Parses `input` (as it stood between "//" and the port or path) into its serialised
// form: "[v6]", dotted IPv4, an ASCII domain or a percent-encoded opaque host.
// `opaque` is set for schemes that are not special. Returns UrlError::None on success.
UrlError parse(std::string_view input, bool opaque, std::string& out);

}  // namespace korvesta::url_host
