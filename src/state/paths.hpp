#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvesta {

// Reads one environment variable; none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_env();

// The per-app data folder: ${XDG_DATA_HOME:-$HOME/.local/share}/dev.trevalis.korvesta, where only an
// absolute XDG_DATA_HOME or HOME counts; none when neither is usable.
std::optional<std::filesystem::path> resolve_data_dir();
std::optional<std::filesystem::path> resolve_data_dir(const EnvLookup& env);

// Per-user temporary workspace for a run without a data folder: $XDG_RUNTIME_DIR/korvesta-workspace,
// else <system temporary folder>/korvesta-workspace-<uid>.
std::filesystem::path fallback_workspace_dir();
std::filesystem::path fallback_workspace_dir(const EnvLookup& env, uid_t uid,
                                             const std::filesystem::path& system_temp);

// The workspace folder for a stored workspacePath: the path untrimmed when it holds more than
// white space, else the data folder's "workspace", else the per-user temporary workspace.
std::filesystem::path workspace_root_for(std::string_view workspace_path,
                                         const std::optional<std::filesystem::path>& data_dir,
                                         const std::function<std::filesystem::path()>& fallback);

// Whether the text is empty or only Unicode white space.
bool is_blank(std::string_view text);

}  // namespace korvesta
