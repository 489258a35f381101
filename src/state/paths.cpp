/*
 * Works out the data folder and the workspace folder from environment variables, the user id and a
 * stored path. Overloads without arguments read the real process and hand over to ones that take
 * their inputs, so the rules themselves do not touch the environment. No folder is created here.
 */
#include "state/paths.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "models/app_info.hpp"
#include "util/unicode_space.hpp"

namespace korvesta {
namespace {

namespace fs = std::filesystem;

// Unset, empty and relative values all count as missing, so callers need a single test before they
// fall back.
std::optional<fs::path> absolute_var(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

EnvLookup process_env() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<fs::path> resolve_data_dir() {
  return resolve_data_dir(process_env());
}

std::optional<fs::path> resolve_data_dir(const EnvLookup& env) {
  auto base = absolute_var(env, "XDG_DATA_HOME");
  if (!base) {
    auto home = absolute_var(env, "HOME");
    if (!home) return std::nullopt;
    base = *home / ".local" / "share";
  }
  return *base / std::string(kAppIdentifier);
}

fs::path fallback_workspace_dir() {
  std::error_code ec;
  // Without the error code argument this call would throw, for example when TMPDIR names a folder
  // that does not exist.
  fs::path system_temp = fs::temp_directory_path(ec);
  if (ec) system_temp = "/tmp";
  return fallback_workspace_dir(process_env(), ::getuid(), system_temp);
}

fs::path fallback_workspace_dir(const EnvLookup& env, uid_t uid, const fs::path& system_temp) {
  if (auto runtime = absolute_var(env, "XDG_RUNTIME_DIR")) return *runtime / "korvesta-workspace";
  return system_temp / ("korvesta-workspace-" + std::to_string(uid));
}

fs::path workspace_root_for(std::string_view workspace_path, const std::optional<fs::path>& data_dir,
                            const std::function<fs::path()>& fallback) {
  // The blank test only decides; the path keeps its spaces, so " /work" stays a relative path that
  // starts with a space.
  if (!is_blank(workspace_path)) return fs::path(std::string(workspace_path));
  if (data_dir) return *data_dir / "workspace";
  return fallback();
}

bool is_blank(std::string_view text) { return trim_unicode_space(text).empty(); }

}  // namespace korvesta
