#pragma once

#include <string_view>

namespace korvesta::shell {

// Name of the script message handler the page posts to.
inline constexpr std::string_view kBridgeHandlerName = "korvesta";

// Injected at document start in the main frame: defines window.__KORVESTA__.
std::string_view bridge_script();

}  // namespace korvesta::shell
