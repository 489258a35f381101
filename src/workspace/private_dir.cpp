/*
 * Creates a folder for the current user alone and verifies that what stands at the path is a real
 * folder of that user.
 */
#include "workspace/private_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "error/korvesta_error.hpp"

namespace korvesta::workspace {

void check_private_dir(const std::filesystem::path& dir) {
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and the test for links could not succeed.
  if (::lstat(dir.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    throw KorvestaError::io_errno(errno);
  }
  if (S_ISLNK(info.st_mode)) {
    throw KorvestaError::workspace("temporary workspace folder is a symbolic link: " + dir.string());
  }
  if (!S_ISDIR(info.st_mode)) {
    throw KorvestaError::workspace("temporary workspace folder is not a folder: " + dir.string());
  }
  if (info.st_uid != ::geteuid()) {
    throw KorvestaError::workspace("temporary workspace folder is owned by another user: " + dir.string());
  }
}

void ensure_private_dir(const std::filesystem::path& dir) {
  // An existing entry is accepted only provisionally, as the check that follows decides whether it
  // may be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw KorvestaError::io_errno(errno);
  check_private_dir(dir);
}

}  // namespace korvesta::workspace
