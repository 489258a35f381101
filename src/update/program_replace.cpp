#include "update/program_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/update_error.hpp"

namespace korvesta::update {
namespace {

std::string system_error(int error) {
  return std::strerror(error);
}

unsigned installed_mode(const std::filesystem::path& program) {
  struct stat old_file {};
  if (::stat(program.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode))
    throw UpdateError("cannot find the installed program at " + program.string());
  return old_file.st_mode & 07777;
}

std::string temporary_template(const std::filesystem::path& program) {
  return (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
}

}  // namespace

ProgramReplacement::ProgramReplacement(std::filesystem::path program)
    : program_(std::move(program)),
      mode_(installed_mode(program_)),
      temporary_(temporary_template(program_)),
      fd_(::mkstemp(temporary_.data())) {
  if (fd_.get() < 0)
    throw UpdateError("cannot write to the program's folder " + program_.parent_path().string() + ": " +
                      system_error(errno) +
                      " (a program installed for all users is updated by the system's package tools)");
}

ProgramReplacement::~ProgramReplacement() {
  if (!committed_) ::unlink(temporary_.c_str());
}

void ProgramReplacement::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw UpdateError("cannot write the new program: " + system_error(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ProgramReplacement::commit() {
  if (::fchmod(fd_.get(), mode_) != 0)
    throw UpdateError("cannot set the new program's mode: " + system_error(errno));
  if (::fsync(fd_.get()) != 0) throw UpdateError("cannot flush the new program: " + system_error(errno));
  if (fd_.close_now() != 0) throw UpdateError("cannot close the new program: " + system_error(errno));
  if (::rename(temporary_.c_str(), program_.c_str()) != 0)
    throw UpdateError("cannot put the new program in place: " + system_error(errno));
  committed_ = true;
  // The rename is done; a folder that cannot be flushed only weakens durability.
  FileDescriptor dir(::open(program_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

void replace_program(const std::filesystem::path& program, std::string_view bytes) {
  ProgramReplacement replacement(program);
  replacement.write(bytes);
  replacement.commit();
}

}  // namespace korvesta::update
