/*
 * Writes any supported value by choosing its JSON form from its type at compile time. write_value
 * handles scalars and containers and passes records to write_record, which walks the field table
 * and calls write_value for each member, so nesting is plain recursion. One Writer is shared by
 * reference throughout and carries the output and the current depth; each container raises the
 * level before its entries and lowers it before its closing bracket. size_hint follows the same
 * type cases to estimate the length beforehand.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/field_table.hpp"

// The one JSON writer of every record: fields in table order, every field always,
// absent optionals as null. It never fails: text that is not UTF-8 is written with
// U+FFFD, non-finite floats as null.

namespace korvesta::json_out {

// A JSON string literal of the text, quotes included.
void append_string(std::string& out, std::string_view text);
// Shortest text that reads back as the same double; null when not finite.
void append_double(std::string& out, double value);

// The largest 64-bit value has 20 digits, so the buffer can't overflow and the error code needs no
// check.
inline void append_unsigned(std::string& out, std::uint64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// At most a sign and 19 digits.
inline void append_signed(std::string& out, std::int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
// Matches only maps keyed by std::string, since JSON object keys are strings; a map with another
// key type fails the static_assert in write_value.
template <class T>
struct is_string_map : std::false_type {};
template <class V, class C, class A>
struct is_string_map<std::map<std::string, V, C, A>> : std::true_type {};

// Compact when indent is 0; otherwise one entry per line, `indent` blanks per level.
struct Writer {
  // A reference: the string must outlive the Writer.
  std::string& out;
  int indent = 0;
  int level = 0;

  // Call it before each entry, with level already raised for the container, or the entry lands one
  // step too far left.
  void open_entry(bool first) {
    if (!first) out.push_back(',');
    if (indent > 0) {
      out.push_back('\n');
      out.append(static_cast<std::size_t>(indent * level), ' ');
    }
  }
  // Expects level already lowered, so the bracket lines up with the line that opened the
  // container. An empty container stays on one line, as {} or [].
  void close_container(char bracket, bool empty) {
    if (indent > 0 && !empty) {
      out.push_back('\n');
      out.append(static_cast<std::size_t>(indent * level), ' ');
    }
    out.push_back(bracket);
  }
  void key(std::string_view name) {
    append_string(out, name);
    out.push_back(':');
    if (indent > 0) out.push_back(' ');
  }
};

// Declared ahead because write_record and write_value call each other.
template <class T>
void write_value(Writer& w, const T& value);

// With a tag key, the tag is written as the first entry, before the table's fields; this is how
// union alternatives carry their type.
template <class Record>
void write_record(Writer& w, const Record& record, std::string_view tag_key = {}, std::string_view tag = {}) {
  w.out.push_back('{');
  ++w.level;
  bool first = true;
  if (!tag_key.empty()) {
    w.open_entry(first);
    first = false;
    w.key(tag_key);
    append_string(w.out, tag);
  }
  // The comma fold runs strictly left to right, which gives table order and lets first turn false
  // after the first field.
  std::apply(
      [&](const auto&... fields) {
        ((w.open_entry(first), first = false, w.key(fields.key), write_value(w, record.*(fields.member))),
         ...);
      },
      RecordTraits<Record>::fields);
  --w.level;
  // first is still true only if nothing was written, so it doubles as the "empty" flag.
  w.close_container('}', first);
}

// The order of the branches matters, as the first match wins. A raw nlohmann::json value is dumped
// on one line even in indented output, and its invalid UTF-8 is replaced instead of throwing.
template <class T>
void write_value(Writer& w, const T& value) {
  // Has to come before the integer branches: bool counts as an unsigned integral type and would be
  // written as 1 or 0.
  if constexpr (std::is_same_v<T, bool>) {
    w.out.append(value ? "true" : "false");
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    append_unsigned(w.out, value);
  } else if constexpr (std::is_integral_v<T>) {
    append_signed(w.out, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_double(w.out, static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    // Checked before text: a JSON value converts to string_view implicitly.
    w.out.append(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append_string(w.out, value);
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      write_value(w, *value);
    } else {
      w.out.append("null");
    }
  } else if constexpr (is_vector<T>::value) {
    w.out.push_back('[');
    ++w.level;
    bool first = true;
    for (const auto& element : value) {
      w.open_entry(first);
      first = false;
      write_value(w, element);
    }
    --w.level;
    w.close_container(']', first);
  } else if constexpr (is_string_map<T>::value) {
    w.out.push_back('{');
    ++w.level;
    bool first = true;
    // std::map iterates in key order, so equal maps give equal text.
    for (const auto& [name, element] : value) {
      w.open_entry(first);
      first = false;
      w.key(name);
      write_value(w, element);
    }
    --w.level;
    w.close_container('}', first);
  } else if constexpr (is_enum_record_v<T>) {
    append_string(w.out, enum_text(value));
  } else if constexpr (is_union_v<T>) {
    std::visit(
        [&](const auto& variant) {
          // index() picks the tag, so tags must follow the order of the variant's alternatives.
          write_record(w, variant, UnionTraits<T>::tag_key, UnionTraits<T>::tags[value.index()]);
        },
        value);
  } else {
    static_assert(is_record_v<T>, "no JSON form for this type: give it a RecordTraits specialisation");
    write_record(w, value);
  }
}

// Bytes the compact text will take, near enough to reserve the output once.
template <class T>
std::size_t size_hint(const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    // A flat guess, as measuring a JSON tree would cost about as much as writing it.
    return 64;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string_view(value).size() + 2;
  } else if constexpr (is_optional<T>::value) {
    return value ? size_hint(*value) : 4;
  } else if constexpr (is_vector<T>::value) {
    // Two for the brackets, then one per element for its comma.
    std::size_t total = 2;
    for (const auto& element : value) total += size_hint(element) + 1;
    return total;
  } else if constexpr (is_string_map<T>::value) {
    std::size_t total = 2;
    // Four covers two quotes, colon and comma.
    for (const auto& [name, element] : value) total += name.size() + 4 + size_hint(element);
    return total;
  } else if constexpr (is_union_v<T>) {
    // Sixteen is an allowance for the tag entry.
    return std::visit([](const auto& variant) { return size_hint(variant) + 16; }, value);
  } else if constexpr (is_record_v<T>) {
    // For a KeyValueItem with key "a" and value "b": 2 + (3+4+3) + (5+4+3) + (7+4+24) = 59, while
    // the compact text takes 38 bytes. Escapes aren't counted, so text full of them can exceed the
    // hint.
    std::size_t total = 2;
    std::apply(
        [&](const auto&... fields) {
          ((total += fields.key.size() + 4 + size_hint(value.*(fields.member))), ...);
        },
        RecordTraits<T>::fields);
    return total;
  } else {
    // Flat allowance for numbers, booleans and enumerations.
    return 24;
  }
}

}  // namespace korvesta::json_out
