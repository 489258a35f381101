#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvesta::workspace {

// Domain of `$randomEmail`, under the reserved top-level domain "test".
inline constexpr std::string_view kRandomEmailDomain = "korvesta.test";

// The fresh value of a dynamic variable such as "$uuid", or nothing for any other name.
// The name is matched exactly (already trimmed, case-sensitive).
std::optional<std::string> resolve_dynamic_var(std::string_view name);

// The same, reading the clock as `now` (the time-based variables).
std::optional<std::string> resolve_dynamic_var(std::string_view name,
                                               std::chrono::system_clock::time_point now);

}  // namespace korvesta::workspace
