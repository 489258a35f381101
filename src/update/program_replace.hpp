#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/file_descriptor.hpp"

namespace korvesta::update {

// A new program written beside the installed one and, once whole, flushed to disk, given the
// old file's mode and renamed over it, so a crash leaves either the old or the new program,
// never a mix. Until commit() the installed program is untouched; a replacement dropped
// before that removes its file. Throws UpdateError.
class ProgramReplacement {
 public:
  explicit ProgramReplacement(std::filesystem::path program);
  ~ProgramReplacement();
  ProgramReplacement(const ProgramReplacement&) = delete;
  ProgramReplacement& operator=(const ProgramReplacement&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  std::filesystem::path program_;
  unsigned mode_ = 0;
  std::string temporary_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// Puts `bytes` in place of the program file `program` (nothing is changed when it throws).
void replace_program(const std::filesystem::path& program, std::string_view bytes);

}  // namespace korvesta::update
