#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_folder.hpp"

namespace korvesta::update::testing {

// A throwaway minisign key made by the minisign tool, and signatures made with it.
class MinisignKey {
 public:
  MinisignKey() { run("minisign -G -W -p " + quoted(pub()) + " -s " + quoted(sec())); }
  // The public key in its configured form: the base64 text of the key file.
  std::string configured() const { return base64(korvesta::testing::read_file(pub())); }
  // The .minisig text over `data`, pre-hashed (minisign's default) or not (-l).
  std::string sign(const std::string& data, bool prehashed, const std::string& trusted = "release") const {
    const auto file = folder_.path() / "data";
    korvesta::testing::write_file(file, data);
    run("minisign -S " + std::string(prehashed ? "" : "-l ") + "-s " + quoted(sec()) + " -m " + quoted(file) +
        " -t " + quoted(trusted));
    return korvesta::testing::read_file(file.string() + ".minisig");
  }

 private:
  std::filesystem::path pub() const { return folder_.path() / "key.pub"; }
  std::filesystem::path sec() const { return folder_.path() / "key.sec"; }
  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
  static void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0)
      throw std::runtime_error("failed: " + command + " (is minisign installed?)");
  }
  static std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
      out += kAlphabet[group >> 18 & 63];
      out += kAlphabet[group >> 12 & 63];
      out += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
      out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
  }

  korvesta::testing::TempFolder folder_;
};

// A gzip-compressed tar archive made by the system's tar, holding `files` (name → bytes).
inline std::string make_tar_gz(const std::vector<std::pair<std::string, std::string>>& files) {
  korvesta::testing::TempFolder folder;
  std::string names;
  for (const auto& [name, bytes] : files) {
    korvesta::testing::write_file(folder.path() / "in" / name, bytes);
    names += " '" + name + "'";
  }
  const auto archive = folder.path() / "out.tar.gz";
  const std::string command =
      "tar -C '" + (folder.path() / "in").string() + "' -czf '" + archive.string() + "'" + names;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return korvesta::testing::read_file(archive);
}

}  // namespace korvesta::update::testing
