#pragma once

#include <filesystem>

namespace korvesta::workspace {

// Makes sure a per-user folder in a shared temporary area is this user's own: creates it
// with mode 0700 when missing (its parent must exist) and throws a workspace error for one
// that is a symbolic link, not a folder, or owned by another user.
void ensure_private_dir(const std::filesystem::path& dir);

}  // namespace korvesta::workspace
