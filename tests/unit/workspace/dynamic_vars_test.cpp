/*
 * Checks resolve_dynamic_var, which gives a value for a known $name and an empty optional
 * otherwise. Random values can't be predicted, so they are tested by pattern, range and
 * difference; time values are compared exactly by passing a fixed instant as the second argument.
 */
#include "workspace/dynamic_vars.hpp"

#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace korvesta::workspace {
namespace {

using Clock = std::chrono::system_clock;

Clock::time_point at_ms(long long ms) {
  return Clock::time_point{std::chrono::milliseconds(ms)};
}

TEST(DynamicVars, FreshValuesHaveTheirForms) {
  struct Case {
    const char* name;
    const char* pattern;
  };
  // The ten digits of $timestamp hold for clocks from 2001 to 2286. The 13th digit of $randomHex
  // is fixed at 4, as in a version 4 UUID without its hyphens.
  const Case cases[] = {
      {"$uuid", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"},
      {"$guid", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"},
      {"$timestamp", "[1-9][0-9]{9}"},
      {"$timestampMs", "[1-9][0-9]{12}"},
      {"$isoTimestamp", "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"},
      {"$randomInt", "[1-9][0-9]{3,5}"},
      {"$randomHex", "[0-9a-f]{12}4[0-9a-f]{3}"},
      {"$randomString", "[a-zA-Z0-9]{12}"},
      {"$randomEmail", "user_[a-z0-9]{8}@korvesta\\.test"},
  };
  for (const auto& c : cases) {
    const auto value = resolve_dynamic_var(c.name);
    // Must stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(value.has_value()) << c.name;
    EXPECT_TRUE(std::regex_match(*value, std::regex(c.pattern))) << c.name << " gave " << *value;
  }
}

TEST(DynamicVars, OnlyExactNamesAreDynamic) {
  for (const char* name : {"$UUID", "$Timestamp", "uuid", "$uuid ", " $uuid", "$", "", "$random"}) {
    EXPECT_FALSE(resolve_dynamic_var(name).has_value()) << name;
  }
}

TEST(DynamicVars, EachUseMakesANewValue) {
  // $randomInt is absent because 50 draws from 999000 numbers can repeat by chance.
  for (const char* name : {"$uuid", "$randomHex", "$randomString", "$randomEmail"}) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) seen.insert(*resolve_dynamic_var(name));
    EXPECT_EQ(seen.size(), 50u) << name;
  }
}

TEST(DynamicVars, RandomIntStaysWithinFourToSixDigits) {
  for (int i = 0; i < 20000; ++i) {
    const long value = std::stol(*resolve_dynamic_var("$randomInt"));
    ASSERT_GE(value, 1000);
    ASSERT_LE(value, 999999);
  }
}

TEST(DynamicVars, TimeValuesAtFixedInstants) {
  struct Case {
    long long ms;
    const char* seconds;
    const char* millis;
    const char* iso;
  };
  // Milliseconds are cut, not rounded: 1709210096789 gives 1709210096 seconds. Two rows fall on 29
  // February, one of them in 2000, a leap year although it ends a century, and the last lies
  // beyond 32-bit signed seconds.
  const Case cases[] = {
      {0, "0", "0", "1970-01-01T00:00:00Z"},
      {-1, "0", "0", "1970-01-01T00:00:00Z"},  // before the epoch reads as the epoch
      {-86'400'000LL * 400, "0", "0", "1970-01-01T00:00:00Z"},
      {999, "0", "999", "1970-01-01T00:00:00Z"},
      {1'709'210'096'789LL, "1709210096", "1709210096789", "2024-02-29T12:34:56Z"},
      {951'868'799'000LL, "951868799", "951868799000", "2000-02-29T23:59:59Z"},
      {7'258'118'399'000LL, "7258118399", "7258118399000", "2199-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    // An empty optional is unequal to the text, so a missing value fails here without being
    // dereferenced.
    EXPECT_EQ(resolve_dynamic_var("$timestamp", at_ms(c.ms)), c.seconds) << c.ms;
    EXPECT_EQ(resolve_dynamic_var("$timestampMs", at_ms(c.ms)), c.millis) << c.ms;
    EXPECT_EQ(resolve_dynamic_var("$isoTimestamp", at_ms(c.ms)), c.iso) << c.ms;
  }
}

}  // namespace
}  // namespace korvesta::workspace
