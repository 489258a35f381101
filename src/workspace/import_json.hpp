#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models_ext/yaml_json.hpp"

namespace korvesta::workspace {

// A JSON text as a value in one linear pass, nested no deeper than the YAML reading allows;
// members that `unread` names (same keys as for the YAML reading) are null and not built.
// Nothing when the text is not JSON or nests too deep.
std::optional<nlohmann::json> parse_import_json(std::string_view text, const YamlUnread& unread);

}  // namespace korvesta::workspace
