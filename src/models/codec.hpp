#pragma once

// Entry points of the record codec.
//
// Every record declares its field table once, next to its struct (see field_table.hpp);
// the generic readers and writers below are driven by it. A subsystem with a result
// record of its own (WorkspaceSnapshot, MockHitPayload) declares it the same way in its
// own header and gets write_json for free:
//
//   struct MockHitPayload { std::string rule_id; std::uint64_t hit_count = 0; };
//   template <> struct korvesta::RecordTraits<MockHitPayload> {
//     static constexpr std::string_view expecting = "struct MockHitPayload";
//     static constexpr auto fields = std::make_tuple(field("ruleId", &MockHitPayload::rule_id),
//                                                    field("hitCount", &MockHitPayload::hit_count));
//   };
//   std::string text = write_json(payload);   // {"ruleId":"…","hitCount":3}
//
// Member types a table may use: std::string, bool, unsigned and signed integers, double,
// std::optional, std::vector, std::map<std::string, X>, nlohmann::json, other records,
// enums with EnumTraits and unions with UnionTraits.
//
// Readers exist for the records that have them (and for lists of them, and plain
// std::string, bool, std::uint16_t, std::uint64_t); they throw ReadError with the
// reader's message.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "models/app_info.hpp"
#include "models/assertions.hpp"
#include "models/collection.hpp"
#include "models/environment.hpp"
#include "models/json_writer.hpp"
#include "models/key_value.hpp"
#include "models/read_error.hpp"
#include "models/request.hpp"
#include "models/response.hpp"
#include "models/run.hpp"
#include "models/settings.hpp"
#include "models/traffic.hpp"

namespace korvesta {

// Compact JSON text of any value with a JSON form.
template <class T>
std::string write_json(const T& value) {
  std::string out;
  out.reserve(json_out::size_hint(value));
  json_out::Writer writer{out};
  json_out::write_value(writer, value);
  return out;
}

// Indented JSON text (two blanks per level), no line break after the last bracket.
template <class T>
std::string write_json_pretty(const T& value) {
  std::string out;
  out.reserve(json_out::size_hint(value) * 2);
  json_out::Writer writer{out, 2};
  json_out::write_value(writer, value);
  return out;
}

// Reads a parsed JSON value (object or array form); throws ReadError.
template <class T>
T read_json(const nlohmann::json& value);

// Reads the one document of a YAML text (collection file, environments.yaml); throws ReadError.
template <class T>
T read_yaml_document(std::string_view yaml_text);

// The record as the single document of a YAML text; never fails.
template <class T>
std::string write_yaml_document(const T& value);

// The settings file: JSON text with nothing but white space after the object, a repeated
// key being an error; throws ReadError.
AppSettings read_settings_json_text(std::string_view text);
// The settings file's form: pretty JSON, keys in table order.
std::string write_settings_pretty(const AppSettings& settings);

}  // namespace korvesta
