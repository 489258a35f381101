#pragma once

#include <cstdint>
#include <string_view>

namespace korvesta::net {

// The registered reason phrase of a status code ("Not Found" for 404); empty for a code
// without one.
std::string_view standard_reason_phrase(std::uint16_t status);

}  // namespace korvesta::net
