#pragma once

#include <string>
#include <string_view>

#include "models/field_table.hpp"

namespace korvesta {

inline constexpr std::string_view kProductName = "Korvesta";
inline constexpr std::string_view kAppIdentifier = "dev.trevalis.korvesta";

// The running program's version, read from one place in its data at run time rather than folded
// into each use, so every report of it (log, get_app_info, the update check) agrees with the file.
std::string_view app_version();

// Result of get_app_info; the name, version and identifier above are the members' defaults.
struct AppInfo {
  std::string name{kProductName};
  std::string version{app_version()};
  std::string identifier{kAppIdentifier};
  std::string workspace_path;

  bool operator==(const AppInfo&) const = default;
};

// Keys are spelled out because they can differ from the members: workspace_path becomes
// "workspacePath".
template <>
struct RecordTraits<AppInfo> {
  static constexpr std::string_view expecting = "struct AppInfo";
  static constexpr auto fields = std::make_tuple(
      field("name", &AppInfo::name), field("version", &AppInfo::version),
      field("identifier", &AppInfo::identifier), field("workspacePath", &AppInfo::workspace_path));
};

}  // namespace korvesta
