#include "models/app_info.hpp"

namespace korvesta {
namespace {

constexpr char kAppVersionText[] = KORVESTA_VERSION;

}  // namespace

std::string_view app_version() { return {kAppVersionText, sizeof kAppVersionText - 1}; }

}  // namespace korvesta
