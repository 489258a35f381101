#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvesta {

using UuidBytes = std::array<std::uint8_t, 16>;

// 16 fresh random bytes with the version-4 and RFC 4122 variant bits set.
UuidBytes random_uuid_bytes();

// Lower-case hyphenated 8-4-4-4-12 form.
std::string format_uuid(const UuidBytes& bytes);

// The 32 lower-case hexadecimal digits, without hyphens.
std::string uuid_hex(const UuidBytes& bytes);

// A fresh UUID v4 in lower-case hyphenated form.
std::string new_uuid_v4();

// 32 fresh random bits.
std::uint32_t random_u32();

}  // namespace korvesta
