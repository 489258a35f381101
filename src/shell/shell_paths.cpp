/*
 * Finds the per-user cache folder from the environment, without creating it.
 */
#include "shell/shell_paths.hpp"

#include <cstdlib>
#include <string>

#include "shell/shell_identity.hpp"

namespace korvesta::shell {
namespace {

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_relative) {
  const char* value = std::getenv(variable);
  // An empty or relative value is skipped: XDG_CACHE_HOME=cache with HOME=/home/u gives
  // /home/u/.cache plus the application id. With neither usable the result is nullopt.
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value) / std::string(kApplicationId);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / home_relative / std::string(kApplicationId);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> resolve_app_cache_dir() {
  return xdg_folder("XDG_CACHE_HOME", ".cache");
}

}  // namespace korvesta::shell
