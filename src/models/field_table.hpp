#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

// The one description of a record that every reader and writer is driven by.
//
// A record type R gets a specialisation of RecordTraits<R> next to its struct:
//
//   template <> struct RecordTraits<KeyValueItem> {
//     static constexpr std::string_view expecting = "struct KeyValueItem";
//     static constexpr auto fields = std::make_tuple(
//         required_field("key", &KeyValueItem::key),
//         required_field("value", &KeyValueItem::value),
//         default_field("enabled", &KeyValueItem::enabled));
//   };
//
// Fields are listed in writing order, which is also the order of the array form.
// A defaulted field that is absent keeps the value of the struct's default member
// initializer, so the struct itself is the table's Default column.

namespace korvesta {

enum class Presence : unsigned char { Required, Defaulted };

template <class Record, class Member>
struct Field {
  using record_type = Record;
  using member_type = Member;

  std::string_view key;
  Member Record::*member;
  Presence presence = Presence::Required;
  // Expecting text of integer messages when it is not the member type's own ("size_t").
  std::string_view number_expecting = {};

  constexpr Field expecting(std::string_view text) const {
    Field copy = *this;
    copy.number_expecting = text;
    return copy;
  }
};

template <class Record, class Member>
constexpr Field<Record, Member> required_field(std::string_view key, Member Record::*member) {
  return {key, member, Presence::Required, {}};
}

template <class Record, class Member>
constexpr Field<Record, Member> default_field(std::string_view key, Member Record::*member) {
  return {key, member, Presence::Defaulted, {}};
}

// A field of a record that is only written: presence does not matter there.
template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
  return required_field(key, member);
}

// Specialise for every record: `expecting` and `fields` as shown above.
template <class Record>
struct RecordTraits;

// Specialise for plain enumerations whose values are 0..N-1:
//   static constexpr std::array<std::string_view, N> values = {"status_equals", ...};
template <class Enum>
struct EnumTraits;

// Specialise for a tagged union (a std::variant of variant records):
//   static constexpr std::string_view expecting = "internally tagged enum AuthConfig";
//   static constexpr std::string_view tag_key = "type";
//   static constexpr std::array<std::string_view, N> tags = {...};  // alternative order
template <class Union>
struct UnionTraits;

template <class T, class = void>
inline constexpr bool is_record_v = false;
template <class T>
inline constexpr bool is_record_v<T, std::void_t<decltype(RecordTraits<T>::fields)>> = true;

template <class T, class = void>
inline constexpr bool is_enum_record_v = false;
template <class T>
inline constexpr bool is_enum_record_v<T, std::void_t<decltype(EnumTraits<T>::values)>> = true;

template <class T, class = void>
inline constexpr bool is_union_v = false;
template <class T>
inline constexpr bool is_union_v<T, std::void_t<decltype(UnionTraits<T>::tags)>> = true;

template <class Record>
inline constexpr std::size_t field_count_v =
    std::tuple_size_v<std::decay_t<decltype(RecordTraits<Record>::fields)>>;

// The wire text of an enumeration value.
template <class Enum>
constexpr std::string_view enum_text(Enum value) {
  return EnumTraits<Enum>::values[static_cast<std::size_t>(value)];
}

}  // namespace korvesta
