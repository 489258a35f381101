#pragma once

#include <string_view>

namespace korvesta::shell {

// The script message handler lives in this isolated world of the main frame only, so no other
// frame (and no page script) can post to it directly.
inline constexpr std::string_view kBridgeHandlerName = "korvesta";
inline constexpr std::string_view kBridgeWorldName = "korvesta-bridge";

// Injected at document start in the main frame's page world: defines window.__KORVESTA__.
std::string_view bridge_script();

// Injected at document start in the main frame's bridge world: relays the page's calls.
std::string_view relay_script();

}  // namespace korvesta::shell
