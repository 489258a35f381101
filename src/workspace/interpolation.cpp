#include "workspace/interpolation.hpp"

#include "workspace/dynamic_vars.hpp"
#include "util/unicode_space.hpp"

namespace korvesta::workspace {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

// Walks the text's references in order: `literal` gets the text between them (and an unclosed
// tail), `reference` gets each raw name and returns false to stop the walk.
template <typename Literal, typename Reference>
void scan_references(std::string_view text, Literal&& literal, Reference&& reference) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find(kOpen, pos);
    if (open == std::string_view::npos) break;
    // The name runs from the first opening marker to the next closing one, so "{{a{{b}}" holds the
    // single name "a{{b".
    const std::size_t close = text.find(kClose, open + kOpen.size());
    // Nothing after `pos` has been emitted yet, so the unclosed tail goes out whole below.
    if (close == std::string_view::npos) break;
    literal(text.substr(pos, open - pos));
    if (!reference(text.substr(open + kOpen.size(), close - open - kOpen.size()))) return;
    pos = close + kClose.size();
  }
  if (pos < text.size()) literal(text.substr(pos));
}

}  // namespace

std::string interpolate_with_lookup(std::string_view text, const VariableLookup& lookup) {
  std::string out;
  out.reserve(text.size());
  scan_references(
      text, [&](std::string_view part) { out.append(part); },
      [&](std::string_view raw_name) {
        const std::string_view name = trim_unicode_space(raw_name);
        // Dynamic names take precedence, so a variable keyed "$uuid" is never reached.
        if (auto dynamic = resolve_dynamic_var(name)) {
          out.append(*dynamic);
        } else if (auto found = lookup.find(name); found != lookup.end()) {
          out.append(found->second);
        } else {
          // The untrimmed name is written back, which preserves any spaces inside the braces.
          out.append(kOpen).append(raw_name).append(kClose);
        }
        return true;
      });
  return out;
}

bool text_has_dynamic_var(std::string_view text) {
  bool found = false;
  scan_references(
      text, [](std::string_view) {},
      [&](std::string_view raw_name) {
        found = trim_unicode_space(raw_name).starts_with('$');
        return !found;
      });
  return found;
}

}  // namespace korvesta::workspace
