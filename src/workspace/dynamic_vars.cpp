/*
 * Makes the text that a built-in "$" name stands for. A lookup runs down a fixed table that pairs
 * each name with a maker function, calls the maker of the matching entry and returns nothing when
 * no entry matches. Time-based makers format the moment they are handed, while the others ignore
 * it and draw new random bytes or numbers. Nothing is kept between calls, so looking up a random
 * name twice runs its maker twice.
 */
#include "workspace/dynamic_vars.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/random_uuid.hpp"

namespace korvesta::workspace {
namespace {

using Clock = std::chrono::system_clock;

constexpr std::uint32_t kRandomIntSpan = 999000;
// The base is added after the modulo, so results run from 1000 to 999999: a draw of 0 gives 1000
// and a draw of 998999 gives 999999.
constexpr std::uint32_t kRandomIntBase = 1000;
constexpr std::string_view kAlphanumeric = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kLowerAlphanumeric = "abcdefghijklmnopqrstuvwxyz0123456789";

// Time since the epoch, or zero for a clock that reads earlier.
Clock::duration since_epoch(Clock::time_point now) {
  const auto elapsed = now.time_since_epoch();
  return elapsed < Clock::duration::zero() ? Clock::duration::zero() : elapsed;
}

std::string seconds(Clock::time_point now) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(since_epoch(now)).count());
}

std::string milliseconds(Clock::time_point now) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch(now)).count());
}

std::string iso_timestamp(Clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(since_epoch(now));
  // Splits whole days from the rest of the day. 90061 seconds are 1 day and 3661 seconds, which
  // print as 1970-01-02T01:01:01Z.
  const auto days = std::chrono::floor<std::chrono::days>(elapsed);
  const std::chrono::year_month_day date{std::chrono::sys_days{days}};
  const std::chrono::hh_mm_ss time{elapsed - days};
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer.data();
}

std::string random_int() {
  return std::to_string(random_u32() % kRandomIntSpan + kRandomIntBase);
}

// The first 8 bytes of a fresh UUID as hexadecimal digits.
std::string random_hex() {
  return uuid_hex(random_uuid_bytes()).substr(0, 16);
}

// The first `count` bytes of a fresh UUID, each mapped into `alphabet`.
std::string uuid_chars(std::size_t count, std::string_view alphabet) {
  // One byte is used per character, so `count` must not exceed the 16 bytes of a UUID. With the
  // 62-character alphabet, byte 63 maps to index 1, "b".
  const UuidBytes bytes = random_uuid_bytes();
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.push_back(alphabet[bytes[i] % alphabet.size()]);
  return text;
}

}  // namespace

std::optional<std::string> resolve_dynamic_var(std::string_view name) {
  return resolve_dynamic_var(name, Clock::now());
}

std::optional<std::string> resolve_dynamic_var(std::string_view name, Clock::time_point now) {
  struct DynamicVar {
    std::string_view name;
    // A plain function pointer is enough because the lambdas below capture nothing, which also
    // lets the table be constexpr.
    std::string (*make)(Clock::time_point);
  };
  static constexpr DynamicVar kTable[] = {
      {"$uuid", [](Clock::time_point) { return new_uuid_v4(); }},
      {"$guid", [](Clock::time_point) { return new_uuid_v4(); }},
      {"$timestamp", seconds},
      {"$timestampMs", milliseconds},
      {"$isoTimestamp", iso_timestamp},
      {"$randomInt", [](Clock::time_point) { return random_int(); }},
      {"$randomHex", [](Clock::time_point) { return random_hex(); }},
      {"$randomString", [](Clock::time_point) { return uuid_chars(12, kAlphanumeric); }},
      {"$randomEmail",
       [](Clock::time_point) {
         return "user_" + uuid_chars(8, kLowerAlphanumeric) + "@" + std::string(kRandomEmailDomain);
       }},
  };
  for (const auto& entry : kTable) {
    // The maker runs only after its name matched, so a failed lookup draws no random data.
    if (entry.name == name) return entry.make(now);
  }
  return std::nullopt;
}

}  // namespace korvesta::workspace
