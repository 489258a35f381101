/*
 * Appends records to a caller's string as YAML, choosing the form of each value at compile time.
 * write_entries handles a record or tagged union, write_record_entries walks the field table, and
 * write_entry_value writes what follows the colon, returning to write_entries for nested data. The
 * indent grows on the way down, and each value ends its own line.
 */
#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "models/field_table.hpp"
#include "models/json_writer.hpp"
#include "models_ext/yaml_scalar.hpp"

// The one YAML writer of the records that workspace files hold: a record is a block
// mapping with its keys in table order, a list a block sequence ("[]" when empty).

namespace korvesta::yaml_out {

// Declared early because write_entry_value and write_entries call each other.
template <class T>
void write_entries(std::string& out, const T& value, int indent, bool first_inline);

// The value of an entry, after "key:".
template <class T>
void write_entry_value(std::string& out, const T& value, int indent) {
  // Must come before the integral test, since bool is an integral type too.
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? " true\n" : " false\n";
  } else if constexpr (std::is_integral_v<T>) {
    out += ' ';
    json_out::append_unsigned(out, value);
    out += '\n';
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_text_value(out, value, indent);
  } else if constexpr (is_enum_record_v<T>) {
    out += ' ';
    out += enum_text(value);
    out += '\n';
  } else if constexpr (json_out::is_vector<T>::value) {
    if (value.empty()) {
      out += " []\n";
      return;
    }
    out += '\n';
    for (const auto& item : value) {
      out.append(static_cast<std::size_t>(indent), ' ');
      out += "- ";
      // The dash sits at the key's own indent, and "- " is two wide, so later keys of the item at
      // indent + 2 line up with the first.
      write_entries(out, item, indent + 2, true);
    }
  } else {
    out += '\n';
    write_entries(out, value, indent + 2, false);
  }
}

template <class Record>
void write_record_entries(std::string& out, const Record& record, int indent, bool first_inline,
                          std::string_view tag_key = {}, std::string_view tag = {}) {
  bool pending_inline = first_inline;
  // Skips the padding once when the first key follows a dash on the same line.
  const auto begin_entry = [&](std::string_view key) {
    if (!pending_inline) out.append(static_cast<std::size_t>(indent), ' ');
    pending_inline = false;
    out += key;
    out += ':';
  };
  if (!tag_key.empty()) {
    begin_entry(tag_key);
    out += ' ';
    out += tag;
    out += '\n';
  }
  std::apply(
      [&](const auto&... fields) {
        ((begin_entry(fields.key), write_entry_value(out, record.*(fields.member), indent)), ...);
      },
      RecordTraits<Record>::fields);
  // Still pending means no entry was written, so the dash gets an empty mapping.
  if (pending_inline) out += "{}\n";
}

template <class T>
void write_entries(std::string& out, const T& value, int indent, bool first_inline) {
  if constexpr (is_union_v<T>) {
    std::visit(
        [&](const auto& variant) {
          // The active alternative's index selects the tag, so tags must follow the variant's
          // order.
          write_record_entries(out, variant, indent, first_inline, UnionTraits<T>::tag_key,
                               UnionTraits<T>::tags[value.index()]);
        },
        value);
  } else {
    static_assert(is_record_v<T>, "no YAML form for this type");
    write_record_entries(out, value, indent, first_inline);
  }
}

}  // namespace korvesta::yaml_out
