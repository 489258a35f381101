#pragma once

#include <filesystem>
#include <string_view>

namespace korvesta::update {

// Puts `bytes` in place of the program file `program`: a new file beside it, flushed to
// disk, given the old file's mode, then renamed over it, so a crash leaves either the old
// or the new program, never a mix. Throws UpdateError (nothing is changed then).
void replace_program(const std::filesystem::path& program, std::string_view bytes);

}  // namespace korvesta::update
