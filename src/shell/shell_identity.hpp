#pragma once

#include <string_view>

#include "models/app_info.hpp"

// The product name and identifier come from the core's app info, so the shell, the log and
// get_app_info cannot disagree.
namespace korvesta::shell {

using korvesta::kProductName;
// Names the session-bus uniqueness, the data folder and the log folder.
inline constexpr std::string_view kApplicationId = kAppIdentifier;
inline constexpr std::string_view kWindowTitle = "Korvesta — Trevalis";
inline constexpr std::string_view kAppScheme = "korvesta";
inline constexpr std::string_view kAppOrigin = "korvesta://localhost";
// Everything the app's own page may load or navigate to starts with this.
inline constexpr std::string_view kAppUriPrefix = "korvesta://localhost/";
inline constexpr std::string_view kStartPage = "korvesta://localhost/index.html";
inline constexpr std::string_view kLogTarget = "korvesta_lib";

inline constexpr int kWindowWidth = 1360;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 1024;
inline constexpr int kWindowMinHeight = 680;

}  // namespace korvesta::shell
