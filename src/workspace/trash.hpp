#pragma once

#include <filesystem>

namespace korvesta::workspace {

// Moves the file to the user's trash through GIO. Throws a workspace error
// "trash delete failed: {reason}" when the trash cannot take it; the file then stays.
void move_to_trash(const std::filesystem::path& path);

}  // namespace korvesta::workspace
