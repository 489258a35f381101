#pragma once

#include <filesystem>
#include <optional>

namespace korvesta::shell {

// ${XDG_CACHE_HOME:-$HOME/.cache}/dev.trevalis.korvesta, for the web view's caches.
std::optional<std::filesystem::path> resolve_app_cache_dir();

}  // namespace korvesta::shell
