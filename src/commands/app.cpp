/*
 * Carries out the application-level commands on the shared state: storing settings and reporting
 * application details.
 */
#include "commands/app.hpp"

#include "state/app_state.hpp"
#include "util/utf8.hpp"

namespace korvesta {

AppSettings save_settings(AppState& state, const AppSettings& settings) {
  AppSettings saved = state.settings().save(settings);
  // Uses the list that save returned, not the caller's.
  state.proxy().set_exclude_hosts(saved.proxy_exclude_hosts);
  return saved;
}

AppInfo get_app_info(AppState& state) {
  AppInfo info;
  info.workspace_path = utf8_lossy(state.workspace_root().string());
  return info;
}

}  // namespace korvesta
