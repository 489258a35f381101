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

// The quick check must agree with the step-by-step decoder on every lead and second byte,
// wherever the sequence falls in a block of the vectorised scan.
TEST(Utf8Valid, AgreesWithTheDecoderOnEverySequenceStart) {
  const auto decodes = [](std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
      const Utf8Step step = utf8_step(bytes, pos);
      if (!step.valid) return false;
      pos += step.length;
    }
    return true;
  };
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      for (const char* tail : {"", "\x80", "\x80\xBF", "\xBF\xBF\x80"}) {
        std::string sequence{static_cast<char>(lead), static_cast<char>(second)};
        sequence += tail;
        for (std::size_t offset : {0, 61, 63}) {
          const std::string text = std::string(offset, 'a') + sequence + "bc";
          ASSERT_EQ(is_valid_utf8(text), decodes(text)) << lead << " " << second << " " << tail << " @" << offset;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvesta
