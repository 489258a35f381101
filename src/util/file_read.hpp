#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvesta {

// Largest settings or workspace file read whole.
inline constexpr std::uint64_t kMaxReadFileBytes = 64ull * 1024 * 1024;

// The bytes of the regular file at `path` (links followed). Anything else (a folder, a
// device, a pipe) and a file above `limit` bytes are refused before reading. Throws
// KorvestaError (IO_ERROR) naming the path, and nothing else.
std::string read_file_bounded(const std::filesystem::path& path, std::uint64_t limit = kMaxReadFileBytes);

}  // namespace korvesta
