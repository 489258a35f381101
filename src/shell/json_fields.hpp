#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace korvesta::shell {

// Options of the shell's own operations: a missing or mistyped field reads as empty or false.
std::string text_field(const nlohmann::json& object, const char* key);
bool flag_field(const nlohmann::json& object, const char* key);

// JSON text that never throws on invalid UTF-8.
std::string json_text(const nlohmann::json& value);

}  // namespace korvesta::shell
