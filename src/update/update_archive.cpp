#include "update/update_archive.hpp"

#include <cstdint>

#include <zlib.h>

#include "update/update_error.hpp"

namespace korvesta::update {
namespace {

constexpr std::size_t kBlock = 512;
// Upper bound of the whole unpacked archive, headers and other members included.
constexpr std::size_t kMaxUnpackedBytes = kMaxProgramBytes + (16u << 20);

std::string gunzip(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw UpdateError("cannot unpack the update archive");
  std::string out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (out.size() >= kMaxUnpackedBytes) {
      inflateEnd(&stream);
      throw UpdateError("the update archive unpacks to more than the size allowed");
    }
    const std::size_t offset = out.size();
    out.resize(std::min(kMaxUnpackedBytes, offset + (1u << 20)));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + offset);
    stream.avail_out = static_cast<uInt>(out.size() - offset);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      throw UpdateError("the update archive is not a valid gzip file");
    }
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      throw UpdateError("the update archive is cut short");
    }
  }
  inflateEnd(&stream);
  return out;
}

// Size fields are octal text, or base-256 when the top bit of the first byte is set.
std::uint64_t header_size(std::string_view field) {
  std::uint64_t value = 0;
  if (!field.empty() && (static_cast<unsigned char>(field[0]) & 0x80) != 0) {
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value >> 56 != 0) throw UpdateError("the update archive has a member of impossible size");
      value = value << 8 | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  for (char c : field) {
    if (c == '\0' || c == ' ') {
      if (value != 0) break;
      continue;
    }
    if (c < '0' || c > '7' || value >> 60 != 0) throw UpdateError("the update archive has a damaged header");
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string_view c_field(std::string_view field) {
  return field.substr(0, field.find('\0'));
}

}  // namespace

std::string extract_program(std::string_view archive) {
  const std::string tar = gunzip(archive);
  std::size_t at = 0;
  while (at + kBlock <= tar.size()) {
    const std::string_view header(tar.data() + at, kBlock);
    if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end-of-archive blocks
    const std::uint64_t size = header_size(header.substr(124, 12));
    const char type = header[156];
    std::string name(c_field(header.substr(0, 100)));
    if (header.substr(257, 5) == "ustar") {
      const auto prefix = c_field(header.substr(345, 155));
      if (!prefix.empty()) name = std::string(prefix) + "/" + name;
    }
    if (name.starts_with("./")) name.erase(0, 2);
    const std::size_t data = at + kBlock;
    if (size > tar.size() - data) throw UpdateError("the update archive is cut short");
    if ((type == '0' || type == '\0') && name == kProgramMember) {
      if (size > kMaxProgramBytes) throw UpdateError("the program in the update archive is too large");
      if (size == 0) throw UpdateError("the program in the update archive is empty");
      return tar.substr(data, size);
    }
    at = data + (size + kBlock - 1) / kBlock * kBlock;
  }
  throw UpdateError("the update archive holds no program named \"" + std::string(kProgramMember) + "\"");
}

}  // namespace korvesta::update
