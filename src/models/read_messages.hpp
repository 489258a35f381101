#pragma once

#include <cstddef>
#include <exception>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Every message a record reader gives is built here.

namespace korvesta::read_messages {

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string unknown_variant(std::string_view found, std::span<const std::string_view> expected);
std::string recursion_limit_exceeded();
std::string repetition_limit_exceeded();
// The JSON parser's own text of a failure, without its "[json.exception.…] " tag.
std::string json_parser_message(const std::exception& error);
std::string more_than_one_document();
std::string unknown_anchor();

// What was found, as the type and value messages tell it.
inline constexpr std::string_view kFoundJsonNull = "null";
inline constexpr std::string_view kFoundYamlNull = "unit value";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
std::string found_bool(bool value);
std::string found_unsigned(std::uint64_t value);
std::string found_signed(std::int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);

// Expecting texts that carry a count.
std::string array_form_expecting(std::string_view record_expecting, std::size_t field_count);
std::string in_sequence_expecting(std::size_t field_count);
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";

// The YAML place around a message: "path: message at line L column C".
std::string with_place(std::string_view path, std::string_view message, std::size_t line, std::size_t column);

}  // namespace korvesta::read_messages
