#pragma once

#include <filesystem>
#include <optional>

namespace korvesta::shell {

// ${XDG_DATA_HOME:-$HOME/.local/share}/dev.trevalis.korvesta (absolute values only); none when
// neither is usable. Kept here until the state layer offers the same resolution.
std::optional<std::filesystem::path> resolve_app_data_dir();

// ${XDG_CACHE_HOME:-$HOME/.cache}/dev.trevalis.korvesta, for the web view's caches.
std::optional<std::filesystem::path> resolve_app_cache_dir();

}  // namespace korvesta::shell
