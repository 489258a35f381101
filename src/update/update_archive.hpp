#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvesta::update {

// The file inside an update archive that is the new program.
inline constexpr std::string_view kProgramMember = "korvesta";
// Upper bound of the unpacked program.
inline constexpr std::size_t kMaxProgramBytes = 512u << 20;

// Receives the program's bytes in order, as they are unpacked.
using ProgramSink = std::function<void(std::string_view bytes)>;

// Takes the program out of a gzip-compressed tar archive (the one member `korvesta`, at the
// top of the archive), handing it to `sink` piece by piece as it inflates; the whole archive
// is read, so a refusal may come after some of the program was handed over. Nothing is
// written anywhere: no name inside the archive becomes a path. Throws UpdateError.
void extract_program(std::string_view archive, const ProgramSink& sink);

// The same, the program collected in memory.
std::string extract_program(std::string_view archive);

}  // namespace korvesta::update
