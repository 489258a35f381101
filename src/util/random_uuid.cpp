#include "util/random_uuid.hpp"

#include <stdlib.h>

#include <array>
#include <cstring>

namespace korvesta {

namespace {

// Random bytes drawn from the kernel at once for this many ids: a busy stream or a run of
// sends makes thousands of ids a second, and each draw is a system call.
constexpr std::size_t kIdsPerDraw = 16;

}  // namespace

UuidBytes random_uuid_bytes() {
  thread_local std::array<std::uint8_t, kIdsPerDraw * sizeof(UuidBytes)> stock;
  thread_local std::size_t used = stock.size();
  if (used == stock.size()) {
    // glibc's arc4random draws from the kernel's generator and cannot fail.
    arc4random_buf(stock.data(), stock.size());
    used = 0;
  }
  UuidBytes bytes;
  std::memcpy(bytes.data(), stock.data() + used, bytes.size());
  used += bytes.size();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

std::string format_uuid(const UuidBytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A byte gives two digits, so these hyphens follow digits 8, 12, 16 and 20.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

std::string uuid_hex(const UuidBytes& bytes) {
  std::string text = format_uuid(bytes);
  std::erase(text, '-');
  return text;
}

std::string new_uuid_v4() {
  return format_uuid(random_uuid_bytes());
}

std::uint32_t random_u32() {
  return arc4random();
}

}  // namespace korvesta
