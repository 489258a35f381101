#pragma once

#include <string_view>

namespace korvesta {

// Unicode White_Space: the characters that names and keys are trimmed of.
bool is_unicode_space(char32_t code_point);

// The text without Unicode white space at either end; bytes that are not UTF-8 count as text.
std::string_view trim_unicode_space(std::string_view text);

// Decodes the UTF-8 sequence at text[pos]; sets `length` to its byte count. An invalid
// sequence decodes as U+FFFD with length 1, so a scan always moves forward.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length);

}  // namespace korvesta
