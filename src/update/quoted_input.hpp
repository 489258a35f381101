#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvesta::update {

// Most characters of outside input (manifest texts, addresses, server and parser texts) an error quotes.
inline constexpr std::size_t kMaxQuotedCharacters = 200;

// Characters of UTF-8 text; an ill-formed sequence counts as one.
std::size_t character_count(std::string_view text);

// The text as an error quotes it: its first kMaxQuotedCharacters characters, "…" marking a cut.
std::string quoted_input(std::string_view text);

}  // namespace korvesta::update
