#pragma once

#include <vector>

#include "models/key_value.hpp"
#include "net/http/prepared_request.hpp"

namespace korvesta::net {

// The headers a stream session sends: `base` first, then each usable row in list order (enabled,
// a trimmed key that is a valid header name, a value of tab and printable ASCII only). A
// header replaces any earlier one of the same name, names compared without regard to case;
// names are lower case. Rows that cannot be used are skipped without notice.
std::vector<HttpHeader> stream_headers(std::vector<HttpHeader> base, const std::vector<KeyValueItem>& rows);

}  // namespace korvesta::net
