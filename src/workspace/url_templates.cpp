#include "workspace/url_templates.hpp"

namespace korvesta::workspace {

std::vector<UrlTemplate> find_url_templates(std::string_view text) {
  std::vector<UrlTemplate> found;
  std::size_t open = text.find('{');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find_first_of("{}", open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const bool doubled =
        (open > 0 && text[open - 1] == '{') || (close + 1 < text.size() && text[close + 1] == '}');
    if (text[close] == '}' && !name.empty() && !doubled && name.find('/') == std::string_view::npos) {
      found.push_back({open, close + 1, name});
    }
    open = text.find('{', text[close] == '{' ? close : close + 1);
  }
  return found;
}

}  // namespace korvesta::workspace
