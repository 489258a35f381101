#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "models/field_table.hpp"
#include "models/json_writer.hpp"
#include "models/read_messages.hpp"
#include "models/read_source.hpp"

// The one reader of every record, union, enumeration and value type, driven by the
// field tables and working on a Source (parsed JSON or YAML node alike).

namespace korvesta::codec_read {

namespace msg = read_messages;

struct ValueOptions {
  std::string_view number_expecting;  // overrides "u16"/"u64"
};

// Declared ahead because read_field and read_value call each other. The default for options may
// appear only here, not again on the definition.
template <class T>
void read_value(const Source& src, T& out, const ValueOptions& options = {});

// Bridges a runtime index to a tuple whose elements differ in type: the fold counts through all
// fields and calls visit for the one that matches. An index past the end calls nothing.
template <class Record, class Visit>
void visit_field(std::size_t index, Visit&& visit) {
  std::apply(
      [&](const auto&... fields) {
        std::size_t i = 0;
        ((i++ == index ? (visit(fields), 0) : 0), ...);
      },
      RecordTraits<Record>::fields);
}

// Keeps table order, so a position found by find_field is also valid for field_required,
// visit_field and the seen arrays.
template <class Record>
constexpr std::array<std::string_view, field_count_v<Record>> field_keys() {
  return std::apply(
      [](const auto&... fields) { return std::array<std::string_view, sizeof...(fields)>{fields.key...}; },
      RecordTraits<Record>::fields);
}

template <class Record>
constexpr std::array<bool, field_count_v<Record>> field_required() {
  return std::apply(
      [](const auto&... fields) {
        return std::array<bool, sizeof...(fields)>{(fields.presence == Presence::Required)...};
      },
      RecordTraits<Record>::fields);
}

// Returns -1 for an unknown key, which callers must test before casting the result to an unsigned
// index.
template <class Record>
int find_field(std::string_view key) {
  static constexpr auto keys = field_keys<Record>();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

template <class Record>
void read_field(std::size_t index, const Source& value, Record& out) {
  visit_field<Record>(index, [&](const auto& field) {
    read_value(value, out.*(field.member), ValueOptions{field.number_expecting});
  });
}

// Fields from elements first..end of a sequence, in field order.
template <class Record>
void read_record_elements(const Source& seq, std::size_t first, Record& out, const Source& place) {
  constexpr std::size_t count = field_count_v<Record>;
  static constexpr auto required = field_required<Record>();
  // first must not exceed the size or this wraps; read_union rejects an empty sequence before
  // passing 1.
  const std::size_t present = seq.size() - first;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < present) {
      read_field(i, seq.element(first + i), out);
    } else if (required[i]) {
      // Reports the number of elements present, without the tag. For ["api_key", "k"], present is
      // 1, the key is read, and the missing second field gives a length of 1.
      place.fail(msg::invalid_length(i, msg::array_form_expecting(RecordTraits<Record>::expecting, count)));
    }
  }
  // Checked after the known fields are read, so a bad element is reported before a surplus one.
  if (present > count) {
    place.fail(msg::invalid_length(present, seq.in_union() ? msg::in_sequence_expecting(count)
                                                           : std::string(msg::kExpectFewerElements)));
  }
}

// The key is a view into the document. The copied Source stays usable after the visit because its
// parent is the union's Source, not the short-lived object passed to the visitor.
struct AsideEntry {
  std::string_view key;
  Source value;
};

// Entries of a union's mapping up to this many wait on the stack, more on the heap.
inline constexpr std::size_t kAsideOnStack = 8;

// Fields by key from entries already taken in; failures are placed at `place`.
template <class Record>
void read_record_entries(std::span<const AsideEntry> entries, Record& out, const Source& place) {
  static constexpr auto keys = field_keys<Record>();
  static constexpr auto required = field_required<Record>();
  std::array<bool, keys.size()> seen{};
  for (const AsideEntry& entry : entries) {
    const int index = find_field<Record>(entry.key);
    if (index < 0) {
      entry.value.check_skipped();
      continue;
    }
    if (seen[static_cast<std::size_t>(index)]) place.fail(msg::duplicate_field(entry.key));
    seen[static_cast<std::size_t>(index)] = true;
    read_field(static_cast<std::size_t>(index), entry.value, out);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!seen[i] && required[i]) place.fail(msg::missing_field(keys[i]));
  }
}

// Accepts a map, a positional sequence where the Source allows it, or a YAML node without content.
// A plain YAML sequence outside a union variant falls through to the type error.
template <class Record>
void read_record(const Source& src, Record& out) {
  static constexpr auto keys = field_keys<Record>();
  static constexpr auto required = field_required<Record>();
  if (src.is_map()) {
    src.enter_container();
    std::array<bool, keys.size()> seen{};
    src.for_each_entry(
        [&](std::optional<std::string_view> key, const Source& key_source, const Source& value) {
          if (!key) key_source.fail(msg::invalid_type(key_source.found(), "field identifier"));
          const int index = find_field<Record>(*key);
          if (index < 0) {
            // Unknown keys are ignored, but their nesting still counts towards the depth limit.
            value.check_skipped();
            return;
          }
          // A parsed JSON object holds each key once, so in practice repeats come from YAML.
          if (seen[static_cast<std::size_t>(index)]) src.fail(msg::duplicate_field(*key));
          seen[static_cast<std::size_t>(index)] = true;
          read_field(static_cast<std::size_t>(index), value, out);
        });
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!seen[i] && required[i]) src.fail(msg::missing_field(keys[i]));
    }
    return;
  }
  if (src.is_seq() && src.allows_array_form()) {
    src.enter_container();
    read_record_elements(src, 0, out, src);
    return;
  }
  // An empty YAML node acts as a record with no keys: it keeps the defaults, or fails on the first
  // required field.
  if (src.is_empty_node()) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (required[i]) src.fail(msg::missing_field(keys[i]));
    }
    return;
  }
  src.fail(msg::invalid_type(src.found(), RecordTraits<Record>::expecting));
}

// The position in the names table becomes the enumerator's value, so both must be in the same
// order, starting at 0.
template <class Enum>
Enum enum_from_text(const Source& at, std::string_view text) {
  static constexpr auto& values = EnumTraits<Enum>::values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == text) return static_cast<Enum>(i);
  }
  at.fail(msg::unknown_variant(text, values));
}

template <class Enum>
void read_enum(const Source& src, Enum& out) {
  if (src.is_json()) {
    if (const auto text = src.text()) {
      out = enum_from_text<Enum>(src, *text);
      return;
    }
    if (src.is_map()) {
      // JSON may also spell a value as an object with the name as its single key and null as its
      // content.
      if (src.size() != 1) src.fail(msg::invalid_value(msg::kFoundMap, "map with a single key"));
      src.for_each_entry([&](std::optional<std::string_view> key, const Source&, const Source& value) {
        out = enum_from_text<Enum>(src, *key);
        if (value.resolve().kind != Scalar::Kind::Null) value.fail(msg::invalid_type(value.found(), "unit"));
      });
      return;
    }
    src.fail(msg::invalid_type(src.found(), "string or map"));
  }
  if (src.is_map() || src.is_seq()) src.fail(msg::invalid_type(src.found(), "a YAML tag starting with '!'"));
  // In YAML a local tag names the value, and the node itself must then resolve to null: "!name"
  // alone works, "!name 5" fails.
  if (const auto tag = src.local_tag()) {
    out = enum_from_text<Enum>(src, *tag);
    if (src.resolve().kind != Scalar::Kind::Null) src.fail(msg::invalid_type(src.found(), "unit"));
    return;
  }
  // Maps and sequences were turned away above, so there are characters to read.
  out = enum_from_text<Enum>(src, *src.characters());
}

// Returns the index of the variant alternative, which requires the tags to be listed in the order
// of the variant's types. Raw characters are compared, so a YAML tag need not resolve to a string.
template <class Union>
std::size_t read_union_tag(const Source& tag) {
  const std::optional<std::string_view> text = tag.characters();
  if (!text) tag.fail(msg::invalid_type(tag.found(), "variant identifier"));
  static constexpr auto& tags = UnionTraits<Union>::tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == *text) return i;
  }
  tag.fail(msg::unknown_variant(*text, tags));
}

// Selects a compile-time alternative by runtime index and default-constructs it, so nothing from
// the previous content survives and member defaults apply.
template <class Union, std::size_t... I>
void emplace_alternative(Union& out, std::size_t index, std::index_sequence<I...>) {
  ((index == I ? (out.template emplace<I>(), 0) : 0), ...);
}

template <class Union>
void read_union(const Source& src, Union& out) {
  using Traits = UnionTraits<Union>;
  const Source& place = src.parent() != nullptr ? *src.parent() : src;
  const auto alternatives = std::make_index_sequence<std::variant_size_v<Union>>();
  if (src.is_map()) {
    src.enter_container();
    std::optional<std::size_t> tag;
    // The entries wait on the stack where they fit; a variant has few fields.
    std::array<AsideEntry, kAsideOnStack> on_stack;
    std::vector<AsideEntry> on_heap;
    const bool fits = src.size() <= kAsideOnStack;
    if (!fits) on_heap.reserve(src.size());
    std::size_t aside = 0;
    src.for_each_entry(
        [&](std::optional<std::string_view> key, const Source& key_source, const Source& value) {
          if (!key) key_source.fail(msg::invalid_type(key_source.found(), "field identifier"));
          if (*key == Traits::tag_key) {
            if (tag) src.fail(msg::duplicate_field(Traits::tag_key));
            tag = read_union_tag<Union>(value);
            return;
          }
          const AsideEntry entry{*key, value.variant_content(place)};
          if (fits) {
            on_stack[aside++] = entry;
          } else {
            on_heap.push_back(entry);
          }
        });
    if (!tag) src.fail(msg::missing_field(Traits::tag_key));
    emplace_alternative(out, *tag, alternatives);
    const std::span<const AsideEntry> entries =
        fits ? std::span<const AsideEntry>(on_stack.data(), aside) : std::span<const AsideEntry>(on_heap);
    std::visit([&](auto& variant) { read_record_entries(entries, variant, place); }, out);
    return;
  }
  if (src.is_seq()) {
    src.enter_container();
    if (src.size() == 0) src.fail(msg::missing_field(Traits::tag_key));
    const std::size_t tag = read_union_tag<Union>(src.element(0));
    emplace_alternative(out, tag, alternatives);
    const Source content = src.variant_content(place);
    std::visit([&](auto& variant) { read_record_elements(content, 1, variant, place); }, out);
    return;
  }
  src.fail(msg::invalid_type(src.found(), Traits::expecting));
}

template <class Integer>
void read_integer(const Source& src, Integer& out, std::string_view expecting) {
  const Scalar s = src.resolve();
  if (s.kind == Scalar::Kind::Unsigned) {
    if (s.unsigned_value > std::numeric_limits<Integer>::max())
      src.fail(msg::invalid_value(src.found(), expecting));
    out = static_cast<Integer>(s.unsigned_value);
    return;
  }
  // A negative number has the right type but a bad value, just like 70000 for a 16-bit field.
  // Floats, including YAML decimals too large for 64 bits, are type errors instead.
  if (s.kind == Scalar::Kind::Negative) src.fail(msg::invalid_value(src.found(), expecting));
  src.fail(msg::invalid_type(src.found(), expecting));
}

template <class T>
void read_value(const Source& src, T& out, const ValueOptions& options) {
  if constexpr (std::is_same_v<T, std::string>) {
    const auto text = src.text();
    if (!text) src.fail(msg::invalid_type(src.found(), "a string"));
    out.assign(text->data(), text->size());
  } else if constexpr (std::is_same_v<T, bool>) {
    const Scalar s = src.resolve();
    if (s.kind != Scalar::Kind::Bool) src.fail(msg::invalid_type(src.found(), "a boolean"));
    out = s.boolean;
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    read_integer(src, out, options.number_expecting.empty() ? "u16" : options.number_expecting);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    read_integer(src, out, options.number_expecting.empty() ? "u64" : options.number_expecting);
  } else if constexpr (json_out::is_optional<T>::value) {
    // Null clears the optional, but an empty YAML node outside a variant counts as a present,
    // empty value: an optional string becomes "", not absent.
    if (src.resolve().kind == Scalar::Kind::Null && !src.is_empty_node()) {
      out.reset();
    } else {
      read_value(src, out.emplace(), options);
    }
  } else if constexpr (json_out::is_vector<T>::value) {
    if (src.is_seq()) {
      src.enter_container();
      const std::size_t size = src.size();
      // Clearing first makes resize build fresh elements; otherwise fields absent from the input
      // would keep values of earlier elements.
      out.clear();
      out.resize(size);
      // Options are not passed on, so a field's own number text does not apply to its list
      // elements.
      for (std::size_t i = 0; i < size; ++i) read_value(src.element(i), out[i]);
      return;
    }
    if (src.is_empty_node()) {
      out.clear();
      return;
    }
    src.fail(msg::invalid_type(src.found(), "a sequence"));
  } else if constexpr (is_enum_record_v<T>) {
    read_enum(src, out);
  } else if constexpr (is_union_v<T>) {
    read_union(src, out);
  } else {
    // Makes a type without a table fail at compile time rather than at run time.
    static_assert(is_record_v<T>, "no reader for this type");
    read_record(src, out);
  }
}

}  // namespace korvesta::codec_read
