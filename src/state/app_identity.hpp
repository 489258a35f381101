#pragma once

#include <string_view>

namespace korvesta {

inline constexpr std::string_view kProductName = "Korvesta";
inline constexpr std::string_view kAppVersion = KORVESTA_VERSION;
// Reverse-domain name of the maker's domain trevalis.dev and the product word.
inline constexpr std::string_view kBundleIdentifier = "dev.trevalis.korvesta";

}  // namespace korvesta
