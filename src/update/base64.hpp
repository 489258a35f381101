#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvesta::update {

// Standard base64 with padding, nothing else allowed; nullopt for any other text.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace korvesta::update
