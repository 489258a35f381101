/*
 * Checks two decisions about addresses: whether one belongs to the app's own page, and whether a
 * click on a link counts as external. Both work on plain values, so no window is needed. Each
 * refused click differs from an accepted one in a single input, which shows what causes the
 * refusal.
 */
#include "shell/link_policy.hpp"

#include <gtest/gtest.h>

namespace korvesta::shell {
namespace {

TEST(LinkPolicyTest, OnlyTheAppsOwnPageIsTheApp) {
  EXPECT_TRUE(is_app_uri("korvesta://localhost/index.html"));
  EXPECT_TRUE(is_app_uri("korvesta://localhost/"));
  // The slash after localhost ends the host name; a bare prefix test would let localhost.evil
  // through.
  EXPECT_FALSE(is_app_uri("korvesta://localhost.evil/index.html"));
  EXPECT_FALSE(is_app_uri("korvesta://localhost"));
  EXPECT_FALSE(is_app_uri("http://localhost/"));
  EXPECT_FALSE(is_app_uri(""));
}

TEST(LinkPolicyTest, LinkClicksFollowTheOpenerRule) {
  struct Case {
    LinkClick click;
    bool external;
  };
  // After the address come target, modifier, Alt or Super, and button. The address 1http is
  // refused because a URI scheme starts with a letter.
  const Case cases[] = {
      {{"https://example.com/", true, false, false, 1}, true},
      {{"http://example.com/", false, true, false, 1}, true},
      {{"HTTPS://example.com/", true, false, false, 1}, true},
      {{"mailto:team@example.com", true, false, false, 1}, true},
      {{"tel:+123", false, true, false, 1}, true},
      {{"https://example.com/", false, false, false, 1}, false},  // no target, no modifier
      {{"https://example.com/", true, false, true, 1}, false},    // Alt or Super held
      {{"https://example.com/", true, false, false, 2}, false},   // middle button
      {{"file:///etc/passwd", true, false, false, 1}, false},
      {{"javascript:alert(1)", true, false, false, 1}, false},
      {{"korvesta://localhost/x", true, false, false, 1}, false},
      {{"1http://x", true, false, false, 1}, false},
      {{"no scheme here", true, false, false, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(opens_externally(c.click), c.external) << c.click.uri;
}

}  // namespace
}  // namespace korvesta::shell
