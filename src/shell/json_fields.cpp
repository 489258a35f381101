/*
 * Lenient readers and a writer for JSON that may have the wrong shape.
 */
#include "shell/json_fields.hpp"

namespace korvesta::shell {

std::string text_field(const nlohmann::json& object, const char* key) {
  // Null or an array takes the end() branch, so the next line falls through to the default.
  const auto found = object.is_object() ? object.find(key) : object.end();
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag_field(const nlohmann::json& object, const char* key) {
  const auto found = object.is_object() ? object.find(key) : object.end();
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::string json_text(const nlohmann::json& value) {
  // The default handler throws on bad UTF-8; this one writes U+FFFD instead.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvesta::shell
