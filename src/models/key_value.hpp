/*
 * Defines the name/value row with its field table, a leaf record made only of strings and a flag.
 */
#pragma once

#include <string>

#include "models/field_table.hpp"

namespace korvesta {

// One name/value row: query parameter, header or form field.
struct KeyValueItem {
  std::string key;
  std::string value;
  // The default for input without "enabled", so a row counts as on unless it says otherwise.
  bool enabled = true;

  bool operator==(const KeyValueItem&) const = default;
};

template <>
struct RecordTraits<KeyValueItem> {
  static constexpr std::string_view expecting = "struct KeyValueItem";
  // An empty value still has to be given: leaving out "value" is an error.
  static constexpr auto fields = std::make_tuple(required_field("key", &KeyValueItem::key),
                                                 required_field("value", &KeyValueItem::value),
                                                 default_field("enabled", &KeyValueItem::enabled));
};

}  // namespace korvesta
