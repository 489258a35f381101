#include "util/form_urlencoded.hpp"

#include <gtest/gtest.h>

namespace korvesta {
namespace {

struct EncodeCase {
  FormPairs pairs;
  std::string encoded;
};

TEST(FormUrlencoded, EncodesSpaceAsPlusAndKeepsOnlyTheUnreservedBytes) {
  const EncodeCase cases[] = {
      {{{"a b", "c d"}}, "a+b=c+d"},
      {{{"*-._~!'()", "azAZ09"}}, "*-._%7E%21%27%28%29=azAZ09"},
      {{{"k", "&=+%#?/"}}, "k=%26%3D%2B%25%23%3F%2F"},
      {{{"\xC3\xA9", "\xE2\x98\x83"}, {"", ""}}, "%C3%A9=%E2%98%83&="},
      {{{"x", std::string("\0\t\n\x7F", 4)}}, "x=%00%09%0A%7F"},
      {{{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a=1&b=2&a=3"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.pairs), c.encoded);
}

struct DecodeCase {
  std::string input;
  FormPairs pairs;
};

TEST(FormUrlencoded, DecodesPiecesPlusAndEscapes) {
  const DecodeCase cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      // Empty pieces are skipped; a piece without "=" is a name with an empty value.
      {"&&a&=x&b=", {{"a", ""}, {"", "x"}, {"b", ""}}},
      {"a=1=2", {{"a", "1=2"}}},
      {"=", {{"", ""}}},
      {"", {}},
      {"a%2Bb=c%26d", {{"a+b", "c&d"}}},
      // Broken escapes stay as written.
      {"%41%4", {{"A%4", ""}}},
      {"%zz", {{"%zz", ""}}},
      {"%C3%A9=%E2%98%83", {{"\xC3\xA9", "\xE2\x98\x83"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urldecode(c.input), c.pairs) << c.input;
}

TEST(FormUrlencoded, DecodesIllFormedUtf8LossilyOneReplacementPerBrokenSequence) {
  const std::string r = "\xEF\xBF\xBD";
  const DecodeCase cases[] = {
      {"%C3=%FF", {{r, r}}},
      {"%E2%98=%F0%9F%98", {{r, r}}},
      // Surrogates, code points above U+10FFFF and overlong forms are no scalar values.
      {"%ED%A0%80", {{r + r + r, ""}}},
      {"%F4%90%80%80", {{r + r + r + r, ""}}},
      {"%C0%AF", {{r + r, ""}}},
      // The byte that breaks a sequence starts the next one.
      {"%E2A", {{r + "A", ""}}},
      {"\xC3\xA9%C3", {{"\xC3\xA9" + r, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urldecode(c.input), c.pairs) << c.input;
}

TEST(FormUrlencoded, DecodingUndoesEncoding) {
  const FormPairs pairs = {{"q", "a b&c=d+e"}, {"\xE6\x97\xA5", "100%"}, {"", "~"}};
  EXPECT_EQ(form_urldecode(form_urlencode(pairs)), pairs);
}

}  // namespace
}  // namespace korvesta
