#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "error/korvesta_error.hpp"

namespace korvesta::testing {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvesta-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // A test may have taken its own write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes, creating missing parent folders.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// GLib reads HOME and XDG_DATA_HOME once per process, so the trash of every test in this
// process lives in one temporary home, set before the first GIO call.
inline const std::filesystem::path& trash_home() {
  static const TempFolder* home = [] {
    auto* folder = new TempFolder();
    ::setenv("HOME", folder->path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder->path() / "data").c_str(), 1);
    return folder;
  }();
  return home->path();
}

// "CODE text" of what the call throws, or "ok".
template <typename Call>
std::string failure_of(Call&& call) {
  try {
    call();
  } catch (const KorvestaError& error) {
    return std::string(error.code()) + " " + error.text();
  }
  return "ok";
}

}  // namespace korvesta::testing
