#include "util/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "error/korvesta_error.hpp"
#include "util/file_descriptor.hpp"
#include "util/utf8.hpp"

namespace korvesta {
namespace {

// Bytes asked of the system per read call beyond the size the file states.
constexpr std::size_t kReadChunk = 64 * 1024;

KorvestaError path_error(const std::filesystem::path& path, const std::string& reason) {
  return KorvestaError::io_message(utf8_lossy(path.string()) + ": " + reason);
}

KorvestaError path_errno(const std::filesystem::path& path, int errno_value) {
  return path_error(path, os_error_text(errno_value));
}

KorvestaError too_large(const std::filesystem::path& path, std::uint64_t limit) {
  return path_error(path, "file is larger than " + std::to_string(limit) + " bytes");
}

}  // namespace

std::string read_file_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  // Looked at before opening: opening a device or a pipe can block or act on it.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) throw path_errno(path, errno);
  if (!S_ISREG(before.st_mode)) throw path_error(path, "not a regular file");
  if (static_cast<std::uint64_t>(before.st_size) > limit) throw too_large(path, limit);

  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) throw path_errno(path, errno);
  // The path may have been swapped for something else since it was looked at.
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) throw path_errno(path, errno);
  if (!S_ISREG(opened.st_mode)) throw path_error(path, "not a regular file");

  std::string bytes;
  try {
    // Room for the whole file and one byte more, so that its end is seen without growing the text.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(opened.st_size, limit)) + 1);
    // Sizes can lie (files under /proc say 0, a file may grow): the limit holds for what is read.
    for (;;) {
      const std::size_t had = bytes.size();
      // One byte past the limit is asked for, to see that it is passed; `had` never exceeds it here.
      const std::uint64_t room = limit - had;
      const std::size_t spare = bytes.capacity() - had;
      const std::size_t chunk = spare > 0 ? spare : kReadChunk;
      const std::size_t want = room >= chunk ? chunk : static_cast<std::size_t>(room + 1);
      bytes.resize(had + want);
      const ssize_t got = ::read(file.get(), bytes.data() + had, want);
      if (got < 0) {
        bytes.resize(had);
        if (errno == EINTR) continue;
        throw path_errno(path, errno);
      }
      bytes.resize(had + static_cast<std::size_t>(got));
      if (got == 0) break;
      if (bytes.size() > limit) throw too_large(path, limit);
    }
  } catch (const std::bad_alloc&) {
    throw path_errno(path, ENOMEM);
  }
  return bytes;
}

}  // namespace korvesta
