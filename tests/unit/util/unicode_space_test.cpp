/*
 * Runs a table of texts through the trimmer and compares what is left, covering ASCII and wider
 * Unicode spaces, malformed UTF-8 and empty input.
 */
#include "util/unicode_space.hpp"

#include <gtest/gtest.h>

namespace korvesta {
namespace {

TEST(UnicodeSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n\v\f\rhost\r\n", "host"},
      {"\u00a0\u3000name\u2028\u205f", "name"},
      {"\u0085a b\u202f", "a b"},
      {"\u1680\u2000\u200aok\u2029", "ok"},
      {"\u200bzero-width\u200b", "\u200bzero-width\u200b"},  // not White_Space
      {"  \xff\xfe  ", "\xff\xfe"},                          // invalid bytes count as text
      {"\xe3\x80", "\xe3\x80"},                              // truncated sequence
      {"é ", "é"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace korvesta
