#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The application/x-www-form-urlencoded codec of the URL Standard.
namespace korvesta {

using FormPair = std::pair<std::string, std::string>;
using FormPairs = std::vector<FormPair>;

// Appends one name or value: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte becomes "%XX".
void form_urlencode_append(std::string& out, std::string_view text);

// "name=value" pairs joined with "&".
std::string form_urlencode(const FormPairs& pairs);

// Splits at "&" (empty pieces skipped), then at the first "=" (a piece without one is a
// name with an empty value); "+" reads as a space, percent escapes are decoded and the
// bytes read as UTF-8, each ill-formed sequence becoming U+FFFD.
FormPairs form_urldecode(std::string_view input);

}  // namespace korvesta
