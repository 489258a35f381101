#pragma once

#include <string_view>
#include <vector>

// The "{name}" templates of OpenAPI paths and server URLs. A workbench reference "{{name}}" is
// none, and neither is a brace pair holding nothing, a "/" or another brace.
namespace korvesta::workspace {

struct UrlTemplate {
  std::size_t begin = 0;  // of the opening brace
  std::size_t end = 0;    // past the closing brace
  std::string_view name;
};

std::vector<UrlTemplate> find_url_templates(std::string_view text);

}  // namespace korvesta::workspace
