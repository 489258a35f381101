#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/field_table.hpp"

namespace korvesta {

// Host patterns the capture proxy forwards without recording, by default; a fresh copy each call.
std::vector<std::string> default_proxy_exclude_hosts();

// The user's settings; the member initializers are the default settings.
struct AppSettings {
  std::string theme = "light";
  std::string locale = "zh-CN";
  std::string workspace_path;
  std::uint64_t default_timeout_ms = 15000;
  bool follow_redirects = true;
  std::uint16_t proxy_port = 8899;
  std::uint16_t mock_port = 9099;
  std::vector<std::string> proxy_exclude_hosts = default_proxy_exclude_hosts();

  bool operator==(const AppSettings&) const = default;
};

template <>
struct RecordTraits<AppSettings> {
  static constexpr std::string_view expecting = "struct AppSettings";
  static constexpr auto fields = std::make_tuple(
      required_field("theme", &AppSettings::theme), required_field("locale", &AppSettings::locale),
      required_field("workspacePath", &AppSettings::workspace_path),
      required_field("defaultTimeoutMs", &AppSettings::default_timeout_ms),
      required_field("followRedirects", &AppSettings::follow_redirects),
      required_field("proxyPort", &AppSettings::proxy_port),
      required_field("mockPort", &AppSettings::mock_port),
      default_field("proxyExcludeHosts", &AppSettings::proxy_exclude_hosts));
};

}  // namespace korvesta
