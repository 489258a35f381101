/*
 * Reads settings from JSON text and writes them back as formatted JSON. Reading runs in two
 * stages: a parser callback checks nesting depth and repeated top-level keys while the text is
 * parsed, then read_json turns the finished value into AppSettings.
 */
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "models/codec.hpp"
#include "models/read_messages.hpp"
#include "models/read_source.hpp"
#include "models/record_reader.hpp"

namespace korvesta {

AppSettings read_settings_json_text(std::string_view text) {
  // The parsed object keeps only the last of repeated keys, so repeats are caught while parsing.
  static constexpr auto keys = codec_read::field_keys<AppSettings>();
  // One flag per known field, at the same index that find_field returns and keys uses.
  std::vector<bool> seen(keys.size(), false);
  std::uint32_t depth = 0;
  const auto callback = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      if (++depth > codec_read::kMaxNestingDepth) throw ReadError(read_messages::recursion_limit_exceeded());
    } else if (event == Event::object_end || event == Event::array_end) {
      --depth;
    } else if (event == Event::key && depth == 1) {
      const int index = codec_read::find_field<AppSettings>(parsed.get_ref<const std::string&>());
      if (index >= 0) {
        if (seen[static_cast<std::size_t>(index)]) {
          throw ReadError(read_messages::duplicate_field(keys[static_cast<std::size_t>(index)]));
        }
        seen[static_cast<std::size_t>(index)] = true;
      }
    }
    // Returning false would make the parser discard the element.
    return true;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text.begin(), text.end(), callback);
  } catch (const nlohmann::json::exception& error) {
    throw ReadError(read_messages::json_parser_message(error));
  }
  return read_json<AppSettings>(value);
}

std::string write_settings_pretty(const AppSettings& settings) {
  return write_json_pretty(settings);
}

}  // namespace korvesta
