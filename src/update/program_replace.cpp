#include "update/program_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "update/update_error.hpp"
#include "util/file_descriptor.hpp"

namespace korvesta::update {
namespace {

std::string system_error(int error) {
  return std::strerror(error);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw UpdateError("cannot write the new program: " + system_error(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void replace_program(const std::filesystem::path& program, std::string_view bytes) {
  struct stat old_file {};
  if (::stat(program.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode))
    throw UpdateError("cannot find the installed program at " + program.string());
  const auto folder = program.parent_path();
  std::string temporary = (folder / ("." + program.filename().string() + ".update-XXXXXX")).string();
  FileDescriptor fd(::mkstemp(temporary.data()));
  if (fd.get() < 0)
    throw UpdateError("cannot write to the program's folder " + folder.string() + ": " + system_error(errno) +
                      " (a program installed for all users is updated by the system's package tools)");
  try {
    write_all(fd.get(), bytes);
    if (::fchmod(fd.get(), old_file.st_mode & 07777) != 0)
      throw UpdateError("cannot set the new program's mode: " + system_error(errno));
    if (::fsync(fd.get()) != 0) throw UpdateError("cannot flush the new program: " + system_error(errno));
    if (fd.close_now() != 0) throw UpdateError("cannot close the new program: " + system_error(errno));
    if (::rename(temporary.c_str(), program.c_str()) != 0)
      throw UpdateError("cannot put the new program in place: " + system_error(errno));
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is done; a folder that cannot be flushed only weakens durability.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace korvesta::update
