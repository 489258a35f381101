#include <gtest/gtest.h>

#include "workspace/interpolation.hpp"

namespace korvesta::workspace {
namespace {

TEST(TextHasDynamicVar, ClosedReferencesToDollarNames) {
  struct Case {
    const char* text;
    bool dynamic;
  };
  const Case cases[] = {
      {"{{$uuid}}", true},
      {"{{$notKnown}}", true},  // any name beginning with "$"
      {"a {{ \t$timestamp }} b", true},
      {"{{host}}/{{$uuid}}", true},
      {"{{$uuid", false},  // unclosed
      {"{{host}}/{{$uuid", false},
      {"{{$}}", true},
      {"{{ }}", false},
      {"{{}}", false},
      {"{{host}}", false},
      {"$uuid", false},
      {"", false},
      {"{{x$uuid}}", false},
      {"{{{{$uuid}}", false},  // the raw name is "{{$uuid", which does not begin with "$"
  };
  for (const auto& c : cases) EXPECT_EQ(text_has_dynamic_var(c.text), c.dynamic) << c.text;
}

}  // namespace
}  // namespace korvesta::workspace
