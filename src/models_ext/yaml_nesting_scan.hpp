#pragma once

#include <cstdint>
#include <string_view>

namespace korvesta {

// Refuses, before libyaml reads it, a text whose collections nest deeper than `limit`
// (ReadError "recursion limit exceeded at line L column C"): libyaml's scanner takes
// quadratic time over deep flow nesting. Flow collections are counted by their brackets
// outside scalars and comments, block collections by indentation as libyaml opens them.
// The count never exceeds the real depth, so whatever is refused here the record readers
// would refuse as well, only much later. One pass over the text.
void check_yaml_nesting(std::string_view text, std::uint32_t limit);

}  // namespace korvesta
