#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error/korvesta_error.hpp"
#include "workspace/curl.hpp"

namespace korvesta::workspace {
namespace {

using Words = std::vector<std::string>;

TEST(ShellTokenize, CutsWordsByTheQuotingRules) {
  struct Case {
    std::string command;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"curl  -H\tx\ny", {"curl", "-H", "x", "y"}},
      {"a'b c'd", {"ab cd"}},  // quotes do not end a word
      {"''", {""}},
      {"'' \"\"", {"", ""}},
      {"a\"\"b", {"ab"}},
      {"'a\\b\"c'", {"a\\b\"c"}},    // nothing is special inside single quotes
      {"\"a\\\"b\"", {"a\"b"}},      // backslash escapes inside double quotes
      {"\"\\n\\$\\\\\"", {"n$\\"}},  // ... any character, not only the POSIX few
      {"\"it's $HOME `x`\"", {"it's $HOME `x`"}},
      {"a\\ b \\'c", {"a b", "'c"}},
      {"'it'\\''s'", {"it's"}},
      {"'a\\'", {"a\\"}},  // a backslash is plain inside single quotes
      {"a\\", {"a"}},      // a lone backslash at the end is dropped
      {"\\", {}},
      {"-H x \\\n  -d y", {"-H", "x", "-d", "y"}},
      {"-H x \\\r\n  -d y", {"-H", "x", "-d", "y"}},
      {"'one\\\ntwo'", {"one two"}},  // continuations are joined inside quotes too
      {"\"one\\\r\ntwo\"", {"one two"}},
      {"a\\\\\nb", {"a b"}},                             // continuations are joined before escapes are read
      {"a\u3000b\u00a0c\u2028d", {"a", "b", "c", "d"}},  // Unicode white space separates
      {"\\\u3000x", {"\u3000x"}},                        // an escape takes a whole character
      {"'\u4e2d\u6587' \u00e9", {"\u4e2d\u6587", "\u00e9"}},
      {"\xff\xfe a", {"\xff\xfe", "a"}},  // bytes that are not UTF-8 stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(shell_tokenize(c.command), c.words) << c.command;
}

TEST(ShellTokenize, DecodesAnsiCQuotingAsBashDoes) {
  struct Case {
    std::string command;
    Words words;
  };
  const Case cases[] = {
      {R"($'a\nb')", {"a\nb"}},
      {R"(--data-raw $'{"note":"it\'s"}')", {"--data-raw", R"({"note":"it's"})"}},
      {R"($'\a\b\e\E\f\r\t\v\\\"\?')", {"\a\b\x1b\x1b\f\r\t\v\\\"?"}},
      {R"($'\101\0101\x41\x4g\u00e9\U0001F600')", {"A\b1A\x04g\u00e9\U0001F600"}},
      {R"($'\cA\c?\ca')", {"\x01\x7f\x01"}},
      {R"($'\q\x\u' $'\c')", {"\\q\\x\\u", "\\c"}},  // unknown escapes keep their backslash
      {R"($'a\0b' $'x\x00y'z)", {"a", "xz"}},        // a NUL ends the string
      {R"($'\uD800')", {"\uFFFD"}},
      {R"(a$'b'c $x '$'b)", {"abc", "$x", "$b"}},  // $ is plain unless a quote follows
      {R"("$'x'")", {"$'x'"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_tokenize(c.command), c.words) << c.command;
}

TEST(ShellTokenize, RejectsUnclosedQuotes) {
  const std::string commands[] = {"'abc",  "\"abc", "a'b\"c", "\"a\\\"", "curl \"10.0.0.5/a",
                                  "'a'\"", "$'a\\'"};
  for (const auto& command : commands) {
    try {
      shell_tokenize(command);
      ADD_FAILURE() << "accepted: " << command;
    } catch (const KorvestaError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::InvalidInput) << command;
      EXPECT_EQ(error.text(), "unclosed quote in cURL command") << command;
    }
  }
}

TEST(ShellTokenize, LongHostileInputIsCutInOnePass) {
  std::string command;
  for (int i = 0; i < 100000; ++i) command += "\"\\\"\"'\\'\\ ";
  const Words words = shell_tokenize(command);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].size(), 100000u * 3);
}

}  // namespace
}  // namespace korvesta::workspace
