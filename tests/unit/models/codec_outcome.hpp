/*
 * Reduces a read of JSON or YAML text to one string, so that a table row can state success and
 * failure in the same expected column.
 */
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "models/codec.hpp"

namespace korvesta::testing {

// "ok " and the record written back as JSON, or the reader's message.
template <class T>
std::string json_outcome(std::string_view json_text) {
  // Only ReadError becomes text; the parse_error thrown for malformed JSON passes through.
  try {
    return "ok " + write_json(read_json<T>(nlohmann::json::parse(json_text)));
  } catch (const ReadError& error) {
    return error.message();
  }
}

template <class T>
std::string yaml_outcome(std::string_view yaml_text) {
  try {
    return "ok " + write_json(read_yaml_document<T>(yaml_text));
  } catch (const ReadError& error) {
    return error.message();
  }
}

struct OutcomeCase {
  std::string (*read)(std::string_view);
  std::string input;
  std::string expected;
};

}  // namespace korvesta::testing
