#pragma once

#include <string>
#include <string_view>

namespace korvesta::update {

// The file inside an update archive that is the new program.
inline constexpr std::string_view kProgramMember = "korvesta";
// Upper bound of the unpacked program.
inline constexpr std::size_t kMaxProgramBytes = 512u << 20;

// Takes the program out of a gzip-compressed tar archive (the member `korvesta`, at the
// top of the archive). Nothing is written anywhere: no name inside the archive becomes a
// path. Throws UpdateError.
std::string extract_program(std::string_view archive);

}  // namespace korvesta::update
