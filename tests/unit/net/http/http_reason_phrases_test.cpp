#include "net/http/reason_phrases.hpp"

#include <gtest/gtest.h>

namespace korvesta::net {
namespace {

TEST(HttpReasonPhrases, RegisteredCodesOnly) {
  struct Case {
    std::uint16_t status;
    const char* phrase;
  };
  const Case cases[] = {
      {100, "Continue"},
      {200, "OK"},
      {204, "No Content"},
      {302, "Found"},
      {308, "Permanent Redirect"},
      {404, "Not Found"},
      {413, "Content Too Large"},
      {422, "Unprocessable Content"},
      {500, "Internal Server Error"},
      {511, "Network Authentication Required"},
      {0, ""},
      {299, ""},
      {306, ""},
      {418, ""},
      {599, ""},
      {999, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(standard_reason_phrase(c.status), c.phrase) << c.status;
}

}  // namespace
}  // namespace korvesta::net
