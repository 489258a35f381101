/*
 * Checks which header values are hidden when shown, how header names and values are cleaned, and
 * how Basic credentials are encoded.
 */
#include "net/redact.hpp"

#include <gtest/gtest.h>

namespace korvesta::net {
namespace {

TEST(Redact, SensitiveNamesAndRedactedValues) {
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  };
  // Names match whole, ignoring case and outer white space, including the no-break space, so
  // "x-api-keys" is shown in full. An empty value stays empty.
  const Case cases[] = {
      {"Set-Cookie ", "a=1", "[REDACTED]"},
      {"authorization", "", ""},
      {"AUTHORIZATION", "Bearer x", "[REDACTED]"},
      {"\xC2\xA0proxy-authorization\t", "p", "[REDACTED]"},
      {"Cookie", "c", "[REDACTED]"},
      {"x-api-key", "k", "[REDACTED]"},
      {"X-Auth-Token", "t", "[REDACTED]"},
      {"x-api-keys", "k", "k"},
      {"content-type", "text/plain", "text/plain"},
      {"auth orization", "v", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_header_value(c.name, c.value), c.shown);
  }
  EXPECT_TRUE(is_sensitive_header(" set-cookie"));
  EXPECT_FALSE(is_sensitive_header("set_cookie"));
}

TEST(Redact, SanitizingAndBasicAuth) {
  EXPECT_EQ(sanitize_header_name(" x-na:me\r\n"), "x-name");
  EXPECT_EQ(sanitize_header_name(std::string("a\0b", 3)), "ab");
  // The explicit length keeps the embedded NUL, which would otherwise end the literal. Outer
  // blanks survive in values but not in names.
  EXPECT_EQ(sanitize_header_value(std::string(" v\r\nw\0 ", 7)), " vw ");
  // Empty credentials still encode the lone colon, giving Og==.
  EXPECT_EQ(encode_basic_auth("", ""), "Basic Og==");
  EXPECT_EQ(encode_basic_auth("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(encode_basic_auth(" u", "p\xC3\xA9"), "Basic IHU6cMOp");
  EXPECT_GT(now_ms(), 1'600'000'000'000u);
}

}  // namespace
}  // namespace korvesta::net
