/*
 * Checks that utf8_lossy puts one U+FFFD in place of each maximal ill-formed part: one for the
 * cut-off E2 82, three for the surrogate ED A0 80.
 */
#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace korvesta {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"中文😀", "中文😀"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xC3", r},
      {"\xE2\x82", r},
      {"\xE2\x82\x41", r + "A"},
      {"\xF0\x9F\x98", r},
      {"\xC0\xAF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF5", r},
      {"\xFF\xFE", r + r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
    // Input counts as valid exactly when the replacement left it unchanged.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
}

}  // namespace
}  // namespace korvesta
