#pragma once

#include <filesystem>
#include <string_view>

namespace korvesta {

// Puts `bytes` into place as `folder/name`: creates the folder with its missing parents,
// writes a temporary file of a fresh name beside it ("<name>.<random>.tmp", created
// exclusively, links not followed), flushes it to disk, renames it over the target and
// flushes the folder. Writers of one path are serialized. An existing
// target keeps its permission bits; a new settings or environments file is created 0600
// because it holds secrets in the clear. Throws KorvestaError (IO_ERROR) at the first
// failing step; a temporary file left by a failed rename stays.
void write_atomic(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// Puts `bytes` into place as `folder/name` only when no entry of that name exists: written
// and flushed under a temporary name as above, then claimed with link(), which no other
// writer, in this process or another, can win as well (on a file system without hard links,
// by an exclusive create renamed over). False, with nothing left behind,
// when the name is taken. Throws KorvestaError (IO_ERROR) at the first failing step.
bool write_new_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

}  // namespace korvesta
