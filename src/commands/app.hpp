#pragma once

#include "models/app_info.hpp"
#include "models/settings.hpp"

namespace korvesta {

class AppState;

// Saves the settings and hands the saved exclusion list to the capture proxy, which applies
// it from its next decision on. Throws KorvestaError (JSON_ERROR, IO_ERROR); after a failure
// neither the settings in memory nor the proxy's list change.
AppSettings save_settings(AppState& state, const AppSettings& settings);

// Product name, version, identifier and the workspace folder in use. Cannot fail.
AppInfo get_app_info(AppState& state);

}  // namespace korvesta
