#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <zlib.h>

#include "support/temp_folder.hpp"

namespace korvesta::update::testing {

// A throwaway minisign key made by the minisign tool, and signatures made with it.
class MinisignKey {
 public:
  MinisignKey() { run("minisign -G -W -p " + quoted(pub()) + " -s " + quoted(sec())); }
  // The public key in its configured form: the base64 text of the key file.
  std::string configured() const { return base64(korvesta::testing::read_file(pub())); }
  // The .minisig text over `data`, pre-hashed (minisign's default) or not (-l).
  std::string sign(const std::string& data, bool prehashed,
                   const std::string& trusted = "korvesta 0.3.0") const {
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

// One tar member as tar lays it out: a ustar header (size field `declared`, the data's size
// unless given), the data, zero padding to the 512-byte block.
inline std::string tar_member(const std::string& name, char type, const std::string& data,
                              std::optional<std::uint64_t> declared = std::nullopt) {
  std::string header(512, '\0');
  const auto put = [&](std::size_t at, const std::string& text) { header.replace(at, text.size(), text); };
  const auto octal = [](std::uint64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 3)
      text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (value & 7));
    return text;
  };
  put(0, name.substr(0, 100));
  put(100, octal(0755, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  put(124, octal(declared.value_or(data.size()), 11));
  put(136, octal(0, 11));
  put(148, std::string(8, ' '));
  header[156] = type;
  put(257, std::string("ustar\0"
                       "00",
                       8));
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  put(148, octal(sum, 6) + std::string(1, '\0'));
  return header + data + std::string((512 - data.size() % 512) % 512, '\0');
}

// The two zero blocks that end a tar stream.
inline std::string tar_end() {
  return std::string(1024, '\0');
}

// `bytes` followed by `zeros` zero bytes, gzip-compressed as they stream through, so a bomb of
// hundreds of MiB never sits in memory.
inline std::string gzip_with_zeros(const std::string& bytes, std::uint64_t zeros = 0) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out;
  std::string buffer(1 << 16, '\0');
  const std::string block(1 << 20, '\0');
  const auto pump = [&](const char* data, std::size_t size, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  pump(bytes.data(), bytes.size(), Z_NO_FLUSH);
  for (std::uint64_t left = zeros; left > 0;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    pump(block.data(), size, Z_NO_FLUSH);
    left -= size;
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);
  return out;
}

}  // namespace korvesta::update::testing
