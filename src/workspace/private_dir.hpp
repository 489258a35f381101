#pragma once

#include <filesystem>

namespace korvesta::workspace {

// Throws a workspace error when the folder exists but is a symbolic link, not a folder, or
// owned by another user: a per-user folder in a shared temporary area must be this user's own.
void check_private_dir(const std::filesystem::path& dir);

// Creates the folder with mode 0700 when missing (its parent must exist), then checks it.
void ensure_private_dir(const std::filesystem::path& dir);

}  // namespace korvesta::workspace
