#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvesta::workspace {

// What a secret value is shown as: eight U+2022 BULLET characters.
inline constexpr std::string_view kSecretMask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// Trimmed variable name → value; the views point into the caller's variables.
using VariableLookup = std::unordered_map<std::string_view, std::string_view>;

// Replaces every `{{name}}` reference: a dynamic variable first, then the lookup; an unknown
// name stays exactly as written. Values are not scanned again.
std::string interpolate_with_lookup(std::string_view text, const VariableLookup& lookup);

// True when a closed reference's trimmed name is not empty and begins with "$".
bool text_has_dynamic_var(std::string_view text);

}  // namespace korvesta::workspace
